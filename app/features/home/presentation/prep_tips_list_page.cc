/*
 * Shows the tip sheets as a column of tiles in narrow windows and as a grid of cards in wider
 * ones, built a page at a time. The constructor sets up the top bar and an empty body; render()
 * refills that body when the provider notifies or a resize changes the column count. render()
 * first copies the tips and resets the pointers and counter that addTiles() works from, then calls
 * it for the first batch; the more button calls it for the later ones. tilesShown_ outlives a
 * render, so a new layout brings back as many tiles as the user had opened.
 */
#include "app/features/home/presentation/prep_tips_list_page.h"

#include <algorithm>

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
#include "app/ui/widgets/zr_module_parts.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/container/gtk.h"
#include "app/features/home/presentation/prep_tips_widgets.h"
#include "app/ui/widgets/zr_more_button.h"

namespace sorvani::app {

using namespace prep_tips;

namespace {

void openSheet(const PrepTipSummary& tip) {
  // The route needs a skill and a part from 1 up, so a tap on a tip with teil 0 does nothing.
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
  // render() fills this box, so it must exist before the listeners below can call it.
  body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  pack_start(*body_, true, true);
  container::gtk::listenWhileAlive(
      *this, c_, prepTipsListProvider, [this](const auto*, const auto&) { render(); }, true);
  zrOnWindowWidthChanged(*this, [this](double width) {
    int cols = isMobileWidth(width) ? 0 : isTabletWidth(width) ? 2 : 4;
    // Rebuilds only when the layout changes: going from 4 columns to 2 does, a resize that stays
    // at 4 does not. The other views have no columns to compare.
    if ((view_ == View::list || view_ == View::grid) && cols != columns_) render();
  });
  show_all_children();
}

void PrepTipsListPage::render() {
  clearBox(*body_);
  const auto& v = c_.read(prepTipsListProvider);
  double width = zrWindowWidth(*this);
  int pad = static_cast<int>(responsiveHorizontalPaddingFor(width));
  // The error is tested first, so it wins over a value held beside it.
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
    // A copy, because the more button builds tiles from it long after this call has returned.
    tips_ = *v.valueOrNull();
    // These pointed into the layout just cleared. addTiles() picks tile or card by which of list_
    // and grid_ is set, so only one may be.
    list_ = nullptr;
    grid_ = nullptr;
    more_ = nullptr;
    built_ = 0;
    if (isMobileWidth(width)) {
      view_ = View::list;
      columns_ = 0;
      list_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
      list_->set_name("prep-tips-tiles");
      content->pack_start(*list_, Gtk::PACK_SHRINK);
    } else {
      view_ = View::grid;
      columns_ = isTabletWidth(width) ? 2 : 4;
      auto* grid = Gtk::make_managed<ZrAspectGrid>(columns_, 16, 0.85);
      grid->set_name("prep-tips-grid");
      grid_ = grid;
      content->pack_start(*grid, Gtk::PACK_SHRINK);
    }
    // With 20 tiles shown, 20 tips need no button and 21 do.
    if (tips_.size() > tilesShown_) {
      auto* button = Gtk::make_managed<ZrMoreButton>(zrText("prepTipsMore"), "prep-tips-more", [this] {
        addTiles(kTilesPerPage);
        // Stores what was really built: with 45 tips two taps give 40, then 45, not 60.
        tilesShown_ = built_;
      });
      button->set_halign(Gtk::ALIGN_CENTER);
      button->set_margin_top(16);
      content->pack_start(*button, Gtk::PACK_SHRINK);
      more_ = button;
    }
    // Runs after more_ is set, so that the button hears the counts of the first batch too.
    addTiles(tilesShown_);
    scroll->add(*content);
    body_->pack_start(*scroll, true, true);
  }
  body_->show_all_children();
}

void PrepTipsListPage::addTiles(std::size_t count) {
  auto titleOf = [](const PrepTipSummary& t) { return t.title.empty() ? t.skill : t.title; };
  auto subtitleOf = [](const PrepTipSummary& t) { return t.skill + " · Teil " + std::to_string(t.teil); };
  // Stops at the end of the list: with 45 tips, 40 built and a count of 20, end is 45 and five
  // tiles follow.
  const std::size_t end = std::min(tips_.size(), built_ + count);
  for (std::size_t i = built_; i < end; ++i) {
    const auto& tip = tips_[i];
    Gtk::Widget* w = nullptr;
    if (list_) {
      ZrModuleListTileProps t;
      t.title = titleOf(tip);
      t.subtitle = subtitleOf(tip);
      t.imagePath = AppAssets::prepTipImage(tip.skill, tip.teil).value_or("");
      t.showProgress = false;
      // Captures the tip by value, since the next render() replaces tips_ while handlers may still
      // hold it.
      t.onTap = [tip] { openSheet(tip); };
      w = Gtk::make_managed<ZrModuleListTile>(t);
      zrAccessible(w, shownText(t.title));
      list_->pack_start(*w, Gtk::PACK_SHRINK);
    } else if (grid_) {
      ZrModuleCardProps card;
      card.moduleKey = tip.skill;
      card.title = titleOf(tip);
      card.subtitle = subtitleOf(tip);
      card.icon = "zr-target-symbolic";
      card.imagePath = AppAssets::prepTipImage(tip.skill, tip.teil).value_or("");
      card.showProgress = false;
      card.onTap = [tip] { openSheet(tip); };
      w = Gtk::make_managed<ZrModuleCard>(card);
      zrAccessible(w, shownText(card.title));
      grid_->add(*w);
    }
    if (!w) break;
    // The index runs over the whole list, so the second page starts at prep-tip-20 and names stay
    // unique.
    w->set_name("prep-tip-" + std::to_string(i));
    // Tiles added by the more button come after render() has shown its children, so each must be
    // shown here.
    w->show_all();
  }
  built_ = end;
  if (more_) more_->follow(built_, tips_.size());
}

}  // namespace sorvani::app
