/*
 * Builds the page that lists the tip sheets and the page that shows one sheet, found by skill and
 * part. Each puts a fixed top bar above body_, and its render() empties and refills body_ from the
 * provider's state: error first, then loading, then content. A tap on a tile pushes the route of
 * one sheet, and a button on the sheet's bar pushes the list. view_ records which state is on
 * screen, and the list page also uses it to decide whether a resize matters.
 */
#include "app/features/home/presentation/prep_tips_pages.h"

#include "app/foundation/constants/app_assets.h"
#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/network/network_error_l10n.h"
#include "app/ui/router/app_router.h"
#include "app/foundation/providers/prep_tips_providers.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_layout.h"
#include "app/ui/widgets/zr_module_card.h"
#include "app/ui/widgets/zr_module_pages.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

namespace {

// get_children() returns its own vector, so removing during the loop is fine. The removed widgets
// are managed and go away with their container's reference, so no pointer to old content may be
// used after this.
void clearBox(Gtk::Box& box) {
  for (auto* child : box.get_children()) box.remove(*child);
}

// Cuts white space at both ends and keeps it inside: " a b \n" has b = 1 and e = 3, so three
// characters, "a b", remain.
std::string trimmed(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n\f\v");
  // Text of white space alone has no first character to keep; without this return substr() would
  // throw on npos.
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n\f\v");
  return s.substr(b, e - b + 1);
}

Gtk::Label* wrapped(const std::string& text, std::initializer_list<const char*> classes) {
  auto* l = zrLabel(text, classes);
  l->set_xalign(0);
  l->set_line_wrap(true);
  // Breaks inside a word only when the word is too long for a line. A long compound would
  // otherwise widen the page, which cannot scroll sideways.
  l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  l->set_selectable(false);
  return l;
}

// A semi-bold title and, when there is one, the detail below it.
Gtk::Widget* messageBlock(const std::string& title, const std::string& detail, int pad) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  box->set_name("prep-tips-message");
  box->set_margin_start(pad);
  box->set_margin_end(pad);
  box->set_margin_top(24);
  box->set_margin_bottom(24);
  box->pack_start(*wrapped(title, {"zr-title-medium", "zr-semibold"}), Gtk::PACK_SHRINK);
  // An empty detail adds no label, so the box's spacing of 16 leaves no gap under the title.
  if (!detail.empty()) box->pack_start(*wrapped(detail, {"zr-body-medium", "zr-muted"}), Gtk::PACK_SHRINK);
  return box;
}

// Centres itself in the room it is given, so the callers pack it with expand and fill; packed
// shrunk, it would sit at the top.
Gtk::Widget* spinner() {
  auto* s = Gtk::make_managed<Gtk::Spinner>();
  s->set_name("prep-tips-loading");
  s->set_size_request(32, 32);
  s->set_halign(Gtk::ALIGN_CENTER);
  s->set_valign(Gtk::ALIGN_CENTER);
  s->set_vexpand(true);
  // A Gtk::Spinner stands still until it is started.
  s->start();
  return s;
}

// A page opened directly has nothing below it to pop, so the way back then leads to "home".
// Without a router the tap does nothing.
void back() {
  auto* r = rootRouter();
  if (!r) return;
  if (r->canPop()) r->pop();
  else r->goNamed("home");
}

void openSheet(const PrepTipSummary& tip) {
  // The same test as in the PrepTipDetailPage constructor, so that a tile does not open a page
  // that can only say there is no sheet.
  if (tip.skill.empty() || tip.teil <= 0) return;
  if (auto* r = rootRouter())
    (void)r->pushNamed("prepTips", {{"skill", tip.skill}, {"teil", std::to_string(tip.teil)}});
}

}  // namespace

// ---- list ----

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
    // 0 stands for the list, 2 and 4 are grid columns. render() must store the same numbers in
    // columns_, or every resize would look like a change of layout.
    int cols = isMobileWidth(width) ? 0 : isTabletWidth(width) ? 2 : 4;
    // The loading, failed and empty views look alike at any column count, so a resize does not
    // rebuild them.
    if ((view_ == View::list || view_ == View::grid) && cols != columns_) render();
  });
  show_all_children();
}

void PrepTipsListPage::render() {
  clearBox(*body_);
  const auto& v = c_.read(prepTipsListProvider);
  double width = zrWindowWidth(*this);
  int pad = static_cast<int>(responsiveHorizontalPaddingFor(width));
  // The order matters: an error also wins over a value held beside it, and the empty() call below
  // is reached only once a value is known to exist.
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
    // Refers to the provider's own list, so it is used only within this call; the tap handlers
    // take copies.
    const auto& tips = *v.valueOrNull();
    // An untitled tip is named by its skill: skill "lesen" with teil 2 gives the title "lesen"
    // over "lesen · Teil 2".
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
        // By value, since the handler lives as long as the tile and the loop's reference does not.
        t.onTap = [tip] { openSheet(tip); };
        auto* tile = Gtk::make_managed<ZrModuleListTile>(t);
        tile->set_name("prep-tip-" + std::to_string(i));
        zrAccessible(tile, t.title);
        list->pack_start(*tile, Gtk::PACK_SHRINK);
      }
      content->pack_start(*list, Gtk::PACK_SHRINK);
    } else {
      view_ = View::grid;
      // Wide enough for a grid here, so this is the resize handler's choice without its 0 case.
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
        // Cards carry the same names as the list's tiles, so an entry is found by its index in
        // either layout.
        w->set_name("prep-tip-" + std::to_string(i));
        zrAccessible(w, card.title);
        grid->append(*w);
      }
      content->pack_start(*grid, Gtk::PACK_SHRINK);
    }
    scroll->add(*content);
    body_->pack_start(*scroll, true, true);
  }
  // GTK 3 widgets start hidden, and the constructor's call reaches only what existed then, so each
  // render() shows its new content.
  body_->show_all_children();
}

// ---- one sheet ----

PrepTipDetailPage::PrepTipDetailPage(container::Container& c, std::string skill, int teil)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), c_(c), skill_(std::move(skill)), teil_(teil) {
  ensureZrStyles();
  set_name("prep-tip-detail");
  zrAddClasses(*this, {"zr-page"});
  auto* bar = buildZrBackTopBar(back, zrText("prepTipsDetailTitle"));
  auto* all = Gtk::make_managed<Gtk::Button>(zrText("prepTipsAllTipsAction"));
  all->set_name("prep-tips-all");
  all->set_relief(Gtk::RELIEF_NONE);
  all->set_valign(Gtk::ALIGN_CENTER);
  all->set_margin_end(8);
  // Pushed rather than gone to, so that back from the list returns to this sheet.
  all->signal_clicked().connect([] {
    if (auto* r = rootRouter()) (void)r->pushNamed("prepTipsList");
  });
  // Only a Gtk::Box has pack_end(), and the bar's type here does not promise one, hence the
  // checked cast.
  if (auto* box = dynamic_cast<Gtk::Box*>(bar)) box->pack_end(*all, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);
  body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  pack_start(*body_, true, true);
  if (skill_.empty() || teil_ <= 0) {
    // A route without a skill or a part names no sheet: nothing to ask the server for.
    view_ = View::notFound;
    body_->pack_start(*messageBlock(zrText("prepTipsNoSheet"), "",
                                    static_cast<int>(responsiveHorizontalPaddingFor(zrWindowWidth(*this)))),
                      Gtk::PACK_SHRINK);
  } else {
    container::gtk::listenWhileAlive(
        *this, c_, prepTipProvider({skill_, teil_}), [this](const auto*, const auto&) { render(); }, true);
  }
  show_all_children();
}

// Works like the list's render(), but for one sheet and without a layout that depends on columns,
// so the constructor registers no resize handler.
void PrepTipDetailPage::render() {
  clearBox(*body_);
  // Must use the pair the constructor listens on; another key would read the state of a different
  // sheet.
  const auto& v = c_.read(prepTipProvider({skill_, teil_}));
  int pad = static_cast<int>(responsiveHorizontalPaddingFor(zrWindowWidth(*this)));
  if (v.hasError()) {
    // A sheet the server does not have gets the same view and title as a route that names none,
    // while other errors say the tips are unavailable. Both add the error's own text as detail.
    bool notFound = isPrepTipNotFound(v.error());
    view_ = notFound ? View::notFound : View::failed;
    body_->pack_start(*messageBlock(zrText(notFound ? "prepTipsNoSheet" : "prepTipsUnavailable"),
                                    networkErrorToL10n(v.error(), zrL10n()), pad),
                      Gtk::PACK_SHRINK);
  } else if (!v.hasValue()) {
    view_ = View::loading;
    body_->pack_start(*spinner(), true, true);
  } else {
    view_ = View::sheet;
    const auto& tip = *v.valueOrNull();
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->set_vexpand(true);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->set_name("prep-tip-sheet");
    column->set_margin_start(pad);
    column->set_margin_end(pad);
    column->set_margin_top(16);
    column->set_margin_bottom(24);
    auto* title = wrapped(tip.title, {"zr-headline-small", "zr-bold"});
    title->set_name("prep-tip-title");
    column->pack_start(*title, Gtk::PACK_SHRINK);
    // Trimmed first, so an objective of blanks alone leaves no empty label with its margin of 16.
    if (auto objective = trimmed(tip.objective); !objective.empty()) {
      auto* o = wrapped(objective, {"zr-body-large"});
      o->set_margin_top(16);
      column->pack_start(*o, Gtk::PACK_SHRINK);
    }
    // Called only once its content is known to exist, so no heading stands alone. It captures
    // column by reference and must not outlive this call.
    auto section = [&](const char* headingKey, const char* name) {
      auto* h = wrapped(zrText(headingKey), {"zr-title-medium", "zr-bold", "zr-primary-text"});
      h->set_name(name);
      h->set_margin_top(24);
      h->set_margin_bottom(8);
      column->pack_start(*h, Gtk::PACK_SHRINK);
    };
    // Gives each line a label of its own, so that it wraps separately and keeps the gap of 6 to
    // the next one.
    auto bullets = [&](const std::vector<std::string>& lines) {
      for (const auto& line : lines) {
        auto* l = wrapped("• " + line, {"zr-body-medium"});
        l->set_margin_bottom(6);
        column->pack_start(*l, Gtk::PACK_SHRINK);
      }
    };
    if (!tip.strategy.empty()) {
      section("prepTipsStrategy", "prep-tip-strategy");
      bullets(tip.strategy);
    }
    if (!tip.traps.empty()) {
      section("prepTipsTraps", "prep-tip-traps");
      bullets(tip.traps);
    }
    // A hint is plain text rather than a list, so it goes through trimmed() and gets no bullet.
    if (auto hint = trimmed(tip.practiceHint); !hint.empty()) {
      section("prepTipsNext", "prep-tip-next");
      column->pack_start(*wrapped(hint, {"zr-body-medium"}), Gtk::PACK_SHRINK);
    }
    auto* limit = Gtk::make_managed<ZrConstrainedBox>(840, Gtk::ALIGN_START);
    limit->add(*column);
    scroll->add(*limit);
    body_->pack_start(*scroll, true, true);
  }
  body_->show_all_children();
}

}  // namespace sorvani::app
