/*
 * Builds the page of one tip sheet, found by its skill and teil. The constructor lays down the top
 * bar and an empty body, and with a usable address it listens to that sheet's provider. Each
 * notification runs render(), which clears the body and fills it with an error, a spinner or the
 * sheet, and sets view_ to match. The points of a section appear in pages, through a local helper
 * whose state is shared with the button that adds more.
 */
#include "app/features/home/presentation/prep_tip_detail_page.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/models/trimmed_text.h"

#include "app/foundation/constants/app_assets.h"
#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/network/network_error_l10n.h"
#include "app/ui/router/app_router.h"
#include "app/foundation/providers/prep_tips_providers.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_constrained_box.h"
#include "app/ui/widgets/zr_child_helpers.h"
#include "app/ui/widgets/zr_module_parts.h"
#include "app/ui/widgets/zr_more_button.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/container/gtk.h"
#include "app/features/home/presentation/prep_tips_widgets.h"

namespace sorvani::app {

using namespace prep_tips;

namespace {

// Points of a section built at once; a press on "more" adds as many again.
constexpr std::size_t kPointsPerPage = 5;

// Returns a managed label that the caller has to pack. Breaking inside words keeps one long word
// from widening the page, which cannot scroll sideways.
Gtk::Label* wrapped(const std::string& text, std::initializer_list<const char*> classes) {
  auto* l = zrLabel(text, classes);
  l->set_xalign(0);
  l->set_line_wrap(true);
  l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  l->set_selectable(false);
  return l;
}

}  // namespace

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
  all->signal_clicked().connect([] {
    if (auto* r = rootRouter()) (void)r->pushNamed("prepTipsList");
  });
  if (auto* box = dynamic_cast<Gtk::Box*>(bar)) box->pack_end(*all, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);
  body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  pack_start(*body_, true, true);
  // This branch never listens, so render() does not run and the message stays as long as the page
  // does.
  if (skill_.empty() || teil_ <= 0) {
    // A route without a skill or a part names no sheet: nothing to ask the server for.
    view_ = View::notFound;
    body_->pack_start(*messageBlock(zrText("prepTipsNoSheet"), "",
                                    static_cast<int>(responsiveHorizontalPaddingFor(zrWindowWidth(*this)))),
                      Gtk::PACK_SHRINK);
  } else {
    // The callback ignores its arguments, because render() reads the provider again; both places
    // must build the same key from skill_ and teil_.
    container::gtk::listenWhileAlive(
        *this, c_, prepTipProvider({skill_, teil_}), [this](const auto*, const auto&) { render(); }, true);
  }
  show_all_children();
}

// The body is built from nothing each time, so the paged sections start again at their first page.
void PrepTipDetailPage::render() {
  clearBox(*body_);
  const auto& v = c_.read(prepTipProvider({skill_, teil_}));
  int pad = static_cast<int>(responsiveHorizontalPaddingFor(zrWindowWidth(*this)));
  // The error is tested first, so it is shown even if the provider still holds an earlier value.
  if (v.hasError()) {
    // The kind of error picks both the state and the heading; the text under the heading comes
    // from the error in either case.
    bool notFound = isPrepTipNotFound(v.error());
    view_ = notFound ? View::notFound : View::failed;
    body_->pack_start(*messageBlock(zrText(notFound ? "prepTipsNoSheet" : "prepTipsUnavailable"),
                                    networkErrorToL10n(v.error(), zrL10n()), pad),
                      Gtk::PACK_SHRINK);
  } else if (!v.hasValue()) {
    // Reached only with neither an error nor a value; a reload that still holds the old sheet goes
    // on to the branch below.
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
    auto* title = wrapped(shownText(tip.title), {"zr-headline-small", "zr-bold"});
    title->set_name("prep-tip-title");
    column->pack_start(*title, Gtk::PACK_SHRINK);
    // Trimmed before the test, so an objective of nothing but spaces adds no empty label.
    if (auto objective = trimmed(tip.objective); !objective.empty()) {
      auto* o = wrapped(shownText(objective, kShownParagraphMaxChars), {"zr-body-large"});
      o->set_margin_top(16);
      column->pack_start(*o, Gtk::PACK_SHRINK);
    }
    // This helper and the next capture by reference, which holds because they are called only
    // within this render().
    auto section = [&](const char* headingKey, const char* name) {
      auto* h = wrapped(zrText(headingKey), {"zr-title-medium", "zr-bold", "zr-primary-text"});
      h->set_name(name);
      h->set_margin_top(24);
      h->set_margin_bottom(8);
      column->pack_start(*h, Gtk::PACK_SHRINK);
    };
    // A section's points a page at a time: each is a wrapped label shaped on the main loop, and
    // a grown answer lists thousands.
    auto bullets = [&](const std::vector<std::string>& lines, const std::string& name) {
      auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
      column->pack_start(*list, Gtk::PACK_SHRINK);
      // Shared by the copies of addPage, so the button can go on building after render() has
      // returned. The points are copied for the same reason: the provider may replace its value in
      // the meantime.
      struct Paged {
        std::vector<std::string> points;
        std::size_t built = 0;
        ZrMoreButton* more = nullptr;
      };
      auto paged = std::make_shared<Paged>(Paged{lines});
      auto addPage = [list, paged] {
        // With 12 points the calls stop at 5, 10 and 12; the minimum keeps the last page within
        // the list.
        const std::size_t end = std::min(paged->points.size(), paged->built + kPointsPerPage);
        for (std::size_t i = paged->built; i < end; ++i) {
          auto* l = wrapped("• " + shownText(paged->points[i], kShownParagraphMaxChars), {"zr-body-medium"});
          l->set_margin_bottom(6);
          list->pack_start(*l, Gtk::PACK_SHRINK);
          // Pages added by a press come after the show_all_children() at the end of render(), so
          // each label has to show itself.
          l->show_all();
        }
        paged->built = end;
        if (paged->more) paged->more->follow(paged->built, paged->points.size());
      };
      // Exactly five points fit on the first page and get no button, which leaves more null for
      // addPage to check.
      if (lines.size() > kPointsPerPage) {
        paged->more = Gtk::make_managed<ZrMoreButton>(zrText("prepTipsMorePoints"), name + "-more", addPage);
        paged->more->set_halign(Gtk::ALIGN_START);
        column->pack_start(*paged->more, Gtk::PACK_SHRINK);
      }
      // Called after the button exists, so that the first page reports its count to it too.
      addPage();
    };
    // An empty list leaves out its heading as well.
    if (!tip.strategy.empty()) {
      section("prepTipsStrategy", "prep-tip-strategy");
      bullets(tip.strategy, "prep-tip-strategy");
    }
    if (!tip.traps.empty()) {
      section("prepTipsTraps", "prep-tip-traps");
      bullets(tip.traps, "prep-tip-traps");
    }
    if (auto hint = trimmed(tip.practiceHint); !hint.empty()) {
      section("prepTipsNext", "prep-tip-next");
      column->pack_start(*wrapped(shownText(hint, kShownParagraphMaxChars), {"zr-body-medium"}), Gtk::PACK_SHRINK);
    }
    auto* limit = Gtk::make_managed<ZrConstrainedBox>(840, Gtk::ALIGN_START);
    limit->add(*column);
    scroll->add(*limit);
    body_->pack_start(*scroll, true, true);
  }
  body_->show_all_children();
}

}  // namespace sorvani::app
