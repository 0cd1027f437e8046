#include "app/features/home/presentation/prep_tips_list_page.h"

#include "app/foundation/constants/app_assets.h"
#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/network/network_error_l10n.h"
#include "app/ui/router/app_router.h"
#include "app/foundation/providers/prep_tips_providers.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_aspect_grid.h"
#include "app/ui/widgets/zr_module_card.h"
#include "app/ui/widgets/zr_module_list_tile.h"
#include "app/ui/widgets/zr_child_helpers.h"
#include "app/ui/widgets/zr_module_pages.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/container/gtk.h"
#include "app/features/home/presentation/prep_tips_widgets.h"

namespace sorvani::app {

using namespace prep_tips;

namespace {

void openSheet(const PrepTipSummary& tip) {
  if (tip.skill.empty() || tip.teil <= 0) return;
  if (auto* r = rootRouter())
    (void)r->pushNamed("prepTips", {{"skill", tip.skill}, {"teil", std::to_string(tip.teil)}});
}

}  // namespace

PrepTipsListPage::PrepTipsListPage(container::Container& c) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), c_(c) {
  ensureZrStyles();
  set_name("prep-tips-list");
  zrAddClasses(*this, {"zr-page"});
  pack_start(*buildZrBackTopBar(back, zrText("prepTipsListTitle")), Gtk::PACK_SHRINK);
  body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  pack_start(*body_, true, true);
  container::gtk::listenWhileAlive(
      *this, c_, prepTipsListProvider, [this](const auto*, const auto&) { render(); }, true);
  zrOnWindowWidthChanged(*this, [this](double width) {
    int cols = isMobileWidth(width) ? 0 : isTabletWidth(width) ? 2 : 4;
    if ((view_ == View::list || view_ == View::grid) && cols != columns_) render();
  });
  show_all_children();
}

void PrepTipsListPage::render() {
  clearBox(*body_);
  const auto& v = c_.read(prepTipsListProvider);
  double width = zrWindowWidth(*this);
  int pad = static_cast<int>(responsiveHorizontalPaddingFor(width));
  if (v.hasError()) {
    view_ = View::failed;
    body_->pack_start(*messageBlock(zrText("prepTipsUnavailable"), networkErrorToL10n(v.error(), zrL10n()), pad),
                      Gtk::PACK_SHRINK);
  } else if (!v.hasValue()) {
    view_ = View::loading;
    body_->pack_start(*spinner(), true, true);
  } else if (v.valueOrNull()->empty()) {
    view_ = View::empty;
    body_->pack_start(*messageBlock(zrText("prepTipsEmpty"), "", pad), Gtk::PACK_SHRINK);
  } else {
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->set_vexpand(true);
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    content->set_margin_start(pad);
    content->set_margin_end(pad);
    content->set_margin_top(16);
    content->set_margin_bottom(24);
    const auto& tips = *v.valueOrNull();
    auto titleOf = [](const PrepTipSummary& t) { return t.title.empty() ? t.skill : t.title; };
    auto subtitleOf = [](const PrepTipSummary& t) { return t.skill + " · Teil " + std::to_string(t.teil); };
    if (isMobileWidth(width)) {
      view_ = View::list;
      columns_ = 0;
      auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
      list->set_name("prep-tips-tiles");
      for (std::size_t i = 0; i < tips.size(); ++i) {
        const auto& tip = tips[i];
        ZrModuleListTileProps t;
        t.title = titleOf(tip);
        t.subtitle = subtitleOf(tip);
        t.imagePath = AppAssets::prepTipImage(tip.skill, tip.teil).value_or("");
        t.showProgress = false;
        t.onTap = [tip] { openSheet(tip); };
        auto* tile = Gtk::make_managed<ZrModuleListTile>(t);
        tile->set_name("prep-tip-" + std::to_string(i));
        zrAccessible(tile, shownText(t.title));
        list->pack_start(*tile, Gtk::PACK_SHRINK);
      }
      content->pack_start(*list, Gtk::PACK_SHRINK);
    } else {
      view_ = View::grid;
      columns_ = isTabletWidth(width) ? 2 : 4;
      auto* grid = Gtk::make_managed<ZrAspectGrid>(columns_, 16, 0.85);
      grid->set_name("prep-tips-grid");
      for (std::size_t i = 0; i < tips.size(); ++i) {
        const auto& tip = tips[i];
        ZrModuleCardProps card;
        card.moduleKey = tip.skill;
        card.title = titleOf(tip);
        card.subtitle = subtitleOf(tip);
        card.icon = "zr-target-symbolic";
        card.imagePath = AppAssets::prepTipImage(tip.skill, tip.teil).value_or("");
        card.showProgress = false;
        card.onTap = [tip] { openSheet(tip); };
        auto* w = Gtk::make_managed<ZrModuleCard>(card);
        w->set_name("prep-tip-" + std::to_string(i));
        zrAccessible(w, shownText(card.title));
        grid->append(*w);
      }
      content->pack_start(*grid, Gtk::PACK_SHRINK);
    }
    scroll->add(*content);
    body_->pack_start(*scroll, true, true);
  }
  body_->show_all_children();
}

}  // namespace sorvani::app
