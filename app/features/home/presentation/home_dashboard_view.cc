/*
 * Draws the dashboard into three entrance bins and builds their contents anew when something they
 * depend on changes. The constructor makes the bins, fills them through render() and then starts
 * the animation that drives their progress. New data, a width that crosses the desktop limit, a
 * changed primary colour and a toggled card end in render(), which works from the stored fields
 * alone. The expanded flags and the attempt row count live in the view for that reason, since the
 * cards themselves do not outlast a rebuild.
 */
#include "app/features/home/presentation/home_dashboard_view.h"

#include <algorithm>

#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/l10n/app_localizations.h"
#include "app/foundation/utils/shown_text.h"
#include "app/features/home/presentation/home_dashboard_attempts_card.h"
#include "app/features/home/presentation/home_dashboard_cards.h"
#include "app/features/home/presentation/home_dashboard_goal_card.h"
#include "app/features/home/presentation/home_dashboard_session_card.h"
#include "app/features/home/presentation/home_dashboard_skills_card.h"
#include "app/features/home/presentation/home_ratio_row.h"
#include "app/foundation/providers/product_tour.h"
#include "app/ui/widgets/product_tour_overlay.h"
#include "app/ui/widgets/zr_tertiary_button.h"
#include "app/ui/widgets/zr_icon.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {

constexpr int kEntranceMs = 520;

// Removing without a child to remove is an error in GTK, and the bins are empty on the first
// render. A managed child is destroyed once the bin lets go of it.
void clear(Gtk::Bin& bin) {
  if (bin.get_child()) bin.remove();
}

Gtk::Widget* stacked(Gtk::Widget& a, Gtk::Widget& b) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  box->pack_start(a, Gtk::PACK_SHRINK);
  box->pack_start(b, Gtk::PACK_SHRINK);
  return box;
}

}  // namespace

// ---- dashboard ----

HomeDashboardView::HomeDashboardView(std::string displayName, HomeData data, std::string language,
                                     HomeDashboardActions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16),
      name_(std::move(displayName)),
      data_(std::move(data)),
      language_(std::move(language)),
      actions_(std::move(actions)) {
  ensureHomeStyles();
  set_name("home_dashboard_entrance");
  desktop_ = isDesktopWidth(zrWindowWidth(*this));
  skillsExpanded_ = attemptsExpanded_ = desktop_;
  // The bins are made once and stay; render() only swaps what is inside them, so a rebuild leaves
  // the entrance progress alone.
  header_ = Gtk::make_managed<EntranceBin>(0.04);
  primary_ = Gtk::make_managed<EntranceBin>(0.035);
  secondary_ = Gtk::make_managed<EntranceBin>(0.03);
  pack_start(*header_, Gtk::PACK_SHRINK);
  pack_start(*primary_, Gtk::PACK_SHRINK);
  pack_start(*secondary_, Gtk::PACK_SHRINK);
  render();
  entrance_ = std::make_unique<EntranceAnimation>(*this, kEntranceMs, [this](double t) {
    // The spans overlap: at t = 0.4 the header is still inside 0 to 0.42, while the primary group
    // (from 0.18) and the secondary one (from 0.36) have already started.
    header_->setProgress(entranceInterval(t, 0.0, 0.42));
    primary_->setProgress(entranceInterval(t, 0.18, 0.68));
    secondary_->setProgress(entranceInterval(t, 0.36, 1.0));
    if (t >= 1 && !entranceReported_) {
      entranceReported_ = true;
      // After this frame: the hook may start work that needs the finished layout.
      auto done = actions_.onEntranceCompleted;
      // The idle callback holds its own copy of the hook and not this view, which may be gone by
      // the time it runs.
      if (done) Glib::signal_idle().connect_once(done);
    }
  });
  auto follow = [this](double width) {
    bool desktop = isDesktopWidth(width);
    // A resize that stays on the same side of the limit ends here, so dragging the window edge
    // does not rebuild the cards at every step.
    if (desktop == desktop_) return;
    desktop_ = desktop;
    // Crossing the desktop width resets both cards: expanded on desktop, collapsed below.
    skillsExpanded_ = attemptsExpanded_ = desktop_;
    render();
  };
  zrOnWindowWidthChanged(*this, follow);
  // The buttons take their colours when they are built: a theme switch builds them again.
  signal_style_updated().connect([this] {
    auto primary = zrColorsOf(*this).primary;
    // The style signal also fires for reasons other than a theme switch; without a new primary
    // colour there is nothing to rebuild.
    if (shownPrimary_ && *shownPrimary_ == primary) return;
    // The first signal only records the colour, because the constructor has already built the
    // contents by then.
    bool first = !shownPrimary_;
    shownPrimary_ = primary;
    if (!first) {
      // render() destroys widgets, so it waits until the style signal has been delivered. The weak
      // pointer expires with alive_, which turns the callback into a no-op if the view goes first.
      Glib::signal_idle().connect_once([this, alive = std::weak_ptr<int>(alive_)] {
        if (!alive.expired()) render();
      });
    }
  });
  // Built before it is in a window, the view guessed the screen's width: once it is in one,
  // the window's own width decides, before the first layout (a desktop layout in a narrow
  // window would push the window wider).
  signal_hierarchy_changed().connect([this, follow](Gtk::Widget*) {
    // get_toplevel() returns the topmost ancestor even when that is no window, and the signal also
    // fires when the view is taken out of one, hence the second check.
    if (auto* top = get_toplevel(); top && top->get_is_toplevel()) follow(zrWindowWidth(*this));
  });
}

// The animation's callback uses the bins and actions_, so it is dropped first, while they still
// exist.
HomeDashboardView::~HomeDashboardView() { entrance_.reset(); }

// The three values are replaced before the one render(), so the header and the cards never mix old
// and new ones.
void HomeDashboardView::setData(std::string displayName, HomeData data, std::string language) {
  name_ = std::move(displayName);
  data_ = std::move(data);
  language_ = std::move(language);
  render();
}

// The returned box is managed: header_ owns it once render() has added it. The layout depends on
// desktop_, so crossing the limit needs a new header as well as new cards.
Gtk::Widget* HomeDashboardView::buildHeader() {
  const auto& t = lookupAppLocalizations(language_);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  auto* eyebrowRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  eyebrowRow->pack_start(*homeSmallCaps(t.text("homeEyebrow"), {"zr-muted"}), true, true);
  // The desktop has no pull gesture: a refresh button (and F5, handled by the page).
  auto* refresh = Gtk::make_managed<Gtk::Button>();
  refresh->set_name("home-refresh");
  zrAddClasses(*refresh, {"zr-flat", "zr-icon-button"});
  refresh->set_relief(Gtk::RELIEF_NONE);
  ZrIconProps icon;
  icon.icon = "zr-refresh-symbolic";
  icon.size = 20;
  refresh->add(*Gtk::make_managed<ZrIcon>(icon));
  refresh->set_tooltip_text(t.text("homeRefresh"));
  // The button shows only an icon, so a screen reader needs the name set by hand.
  refresh->get_accessible()->set_name(t.text("homeRefresh"));
  refresh->set_valign(Gtk::ALIGN_CENTER);
  auto onRefresh = actions_.onRefresh;
  refresh->signal_clicked().connect([onRefresh] {
    if (onRefresh) onRefresh();
  });
  eyebrowRow->pack_start(*refresh, Gtk::PACK_SHRINK);
  column->pack_start(*eyebrowRow, Gtk::PACK_SHRINK);

  auto* greeting = zrLabel(t.format("homeGreeting", {{"name", shownText(name_)}}), {"zr-headline-medium", "zr-bold"});
  greeting->set_name("home_dashboard_greeting");
  greeting->set_xalign(0);
  greeting->set_line_wrap(true);
  // Lets a long name without spaces break inside the word; otherwise its full length would become
  // the label's minimum width.
  greeting->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);

  auto colors = zrDefaultColors();
  ZrTertiaryButtonProps exam;
  exam.label = t.text("homeTakeExam");
  // The secondary colour itself is too light on a light page to read; its dark tone keeps the hue.
  exam.color = colors.brightness == Brightness::light ? colors.onSecondaryContainer : colors.secondary;
  // An unset action becomes an empty function, so the button has something to call either way.
  exam.onPressed = actions_.onTakeExam ? actions_.onTakeExam : [] {};
  auto* examButton = Gtk::make_managed<ZrTertiaryButton>(exam);
  examButton->button().set_name("home-take-exam");

  if (desktop_) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    row->pack_start(*greeting, true, true);
    examButton->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*examButton, Gtk::PACK_SHRINK);
    column->pack_start(*row, Gtk::PACK_SHRINK);
  } else {
    column->pack_start(*greeting, Gtk::PACK_SHRINK);
    examButton->set_halign(Gtk::ALIGN_START);
    column->pack_start(*examButton, Gtk::PACK_SHRINK);
  }
  return column;
}

// Whatever has to survive a rebuild must be a field, because the old widgets are destroyed before
// the new ones are made from the fields.
void HomeDashboardView::render() {
  clear(*header_);
  clear(*primary_);
  clear(*secondary_);
  header_->add(*buildHeader());

  HomeSessionCardProps session;
  session.language = language_;
  session.details = desktop_;
  session.secondButton = desktop_;
  session.onStart = actions_.onStartSession;
  session.onSecond = actions_.onChooseOther;
  auto* sessionCard = Gtk::make_managed<HomeDashboardSessionCard>(data_, session);
  auto* goalCard = Gtk::make_managed<HomeDashboardGoalCard>(data_, language_, desktop_);

  HomeCollapsibleProps skills;
  skills.language = language_;
  skills.collapsible = !desktop_;
  // On the desktop the card is open whatever the flag says; the flag decides only in the narrow
  // layout, where the card can be collapsed.
  skills.expanded = desktop_ || skillsExpanded_;
  skills.onToggle = [this] {
    skillsExpanded_ = !skillsExpanded_;
    // The toggle is called from inside the card that render() destroys, so the rebuild waits until
    // that handler has returned.
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<int>(alive_)] {
      if (!alive.expired()) render();
    });
  };
  // The copy brings the language and the collapsible flag along. Both expanded and onToggle must
  // then be replaced, or the attempts card would drive the skills flag.
  HomeCollapsibleProps attempts = skills;
  attempts.expanded = desktop_ || attemptsExpanded_;
  attempts.onToggle = [this] {
    attemptsExpanded_ = !attemptsExpanded_;
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<int>(alive_)] {
      if (!alive.expired()) render();
    });
  };
  auto* skillsCard = Gtk::make_managed<HomeDashboardSkillsCard>(data_, skills);
  // The callback only stores the row count and does not render; the next rebuild hands the count
  // to the new card.
  auto* attemptsCard = Gtk::make_managed<HomeDashboardAttemptsCard>(
      data_, attempts, actions_.onOpenModule, attemptRows_, [this](std::size_t rows) { attemptRows_ = rows; });
  productTourShowcaseTarget(*goalCard, product_tour_keys::homeGoalCard);
  // The skills card lists every exam module with its level: the tour's "modules" step.
  productTourShowcaseTarget(*skillsCard, product_tour_keys::homeModulesCard);

  if (desktop_) {
    // With 1016 of width, 1000 remain after the gap: 155 to 100 gives 607 and 393, and 140 to 100
    // in the row below gives 583 and 417.
    primary_->add(*Gtk::make_managed<HomeRatioRow>(*sessionCard, 155, *goalCard, 100, 16));
    secondary_->add(*Gtk::make_managed<HomeRatioRow>(*skillsCard, 140, *attemptsCard, 100, 16));
  } else {
    primary_->add(*stacked(*sessionCard, *goalCard));
    secondary_->add(*stacked(*skillsCard, *attemptsCard));
  }
  // GTK 3 widgets start hidden, so each rebuild has to show the new ones.
  show_all_children();
}

}  // namespace sorvani::app
