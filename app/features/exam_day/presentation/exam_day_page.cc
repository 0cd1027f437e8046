/*
 * Shows the learner's exam sessions as cards and starts, resumes or opens the result of one. Lists
 * arrive by two routes: the sessions provider through onSessions(), and an explicit refresh that
 * asks the repository directly; both end in render(), which keeps the list in shown_ and rebuilds
 * the body. refreshing_ silences the first route while the second runs, and opening_ names the
 * session being opened so that further presses are dropped. Layout values such as columns_ and
 * cellHeight_ are set by render() before addCards() uses them.
 */
#include "app/features/exam_day/presentation/exam_day_page.h"

#include <algorithm>

#include "app/foundation/utils/shown_text.h"
#include "app/foundation/extensions/context_ext.h"
#include "app/models/logging/log.h"
#include "app/ui/shell/zr_window_commands.h"
#include "app/storage/session/app_container.h"
#include "app/storage/process_stores.h"
#include "app/features/exam_day/domain/exam_day_labels.h"
#include "app/features/exam_day/domain/exam_day_providers.h"
#include "app/ui/widgets/zr_button_base.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_secondary_button.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/async/completer.h"
#include "sorvani/prefs/preference_store.h"
#include "app/features/exam_day/presentation/exam_day_page_parts.h"
#include "app/ui/widgets/zr_more_button.h"

namespace sorvani::app {

using namespace exam_day_parts;

// A submitted attempt offers its result whether the session is open or not. An open, unsubmitted
// session offers resume when there is an attempt and start when there is none. The rest, such as a
// closed session that was not handed in, offers nothing. sessionCard() reads attemptId for the
// result action, so that action must stay tied to hasAttempt().
ExamSessionAction examSessionAction(const ExamSessionSummary& s) {
  const bool isOpen = s.status == ExamSessionStatus::open;
  const bool submitted = s.submittedAt.has_value();
  if (s.hasAttempt() && submitted) return ExamSessionAction::result;
  if (isOpen && !submitted) return s.hasAttempt() ? ExamSessionAction::resume : ExamSessionAction::start;
  return ExamSessionAction::none;
}

ExamDayPage::ExamDayPage(container::Container& c)
    : ExamDayFrame("exam-day-page", examL10n().text("examDayTitle"), false), c_(c) {
  const auto& t = examL10n();
  auto* refreshButton = Gtk::make_managed<Gtk::Button>();
  refreshButton->set_name("exam-day-refresh");
  refreshButton->set_image_from_icon_name("view-refresh-symbolic", Gtk::ICON_SIZE_BUTTON);
  refreshButton->set_relief(Gtk::RELIEF_NONE);
  refreshButton->set_tooltip_text(t.text("examDayRefresh"));
  refreshButton->get_accessible()->set_name(t.text("examDayRefresh"));
  refreshButton->signal_clicked().connect([this] { refresh(); });
  // The bar is outside the body, so this button survives each render and stays usable over the
  // error view.
  actions().pack_end(*refreshButton, Gtk::PACK_SHRINK);
  actions().show_all();
  setBody(examSpinner());
  // F5 refreshes wherever the focus is in the window, while this page is shown.
  zrOnCommand(*this, ZrCommand::refresh, [this] { refresh(); });
  // A fresh read each time the page is created, after its first frame.
  Glib::signal_idle().connect_once([this, alive = alive_.token()] {
    if (!alive) return;
    c_.invalidate(examSessionsProvider);
    sessionsSub_ = c_.listen(
        examSessionsProvider,
        [this](const container::AsyncValue<std::vector<ExamSessionSummary>>*,
               const container::AsyncValue<std::vector<ExamSessionSummary>>& v) { onSessions(v); },
        true);
    notesSub_ = c_.listen(
        examNotificationsProvider,
        [this](const container::AsyncValue<ExamNotifications>*, const container::AsyncValue<ExamNotifications>& v) {
          updateBadge(v.valueOrNull() ? v.valueOrNull()->unread : 0);
        },
        true);
  });
  // A new width class lays the cards out again.
  zrOnWindowWidthChanged(*this, [this](double) {
    const int cols = WindowResponsiveExt::isMobile(*this) ? 1 : (WindowResponsiveExt::isDesktop(*this) ? 3 : 2);
    // Only a change in the number of columns rebuilds: 1 on mobile, 3 on desktop, 2 between.
    // Resizing within one class keeps the cards and their computed height.
    if (cols == columns_ || !shown_) return;
    auto list = *shown_;
    render(list);
  });
}

// Makes the tokens held by the idle callback and the coroutines read false, so that they leave the
// page alone from here on.
ExamDayPage::~ExamDayPage() { alive_.kill(); }

void ExamDayPage::onSessions(const container::AsyncValue<std::vector<ExamSessionSummary>>& v) {
  // The running refresh will show its own answer, so the provider's values are passed over until
  // then.
  if (refreshing_) return;
  if (v.isLoading() && shown_) return;  // a reload keeps the list on view
  if (const auto* list = v.valueOrNull(); list && !v.isLoading()) {
    // The same list again keeps the page as it is (and the learner's pointer on its buttons).
    if (!shown_ || *shown_ != *list) render(*list);
    return;
  }
  if (v.hasError() && !v.isLoading()) {
    // Forgetting the list matters: the error view replaces the cards, and with shown_ still set an
    // equal list arriving next would be skipped as unchanged.
    shown_.reset();
    setBody(examErrorView(
        ExamDayLabels::error(examL10n(), v.error()), [c = &c_] { c->invalidate(examSessionsProvider); },
        "exam-day-error"));
    return;
  }
  if (!shown_) setBody(examSpinner());
}

void ExamDayPage::refresh() {
  if (refreshing_) return;
  async::spawn(runRefresh(), "exam sessions refresh");
}

async::Task<void> ExamDayPage::runRefresh() {
  // Taken before the wait, because alive_ itself can't be read once the page is gone.
  auto alive = alive_.token();
  auto repository = c_.read(examDayRepositoryProvider);
  refreshing_ = true;
  std::optional<std::vector<ExamSessionSummary>> list;
  std::exception_ptr failure;
  try {
    list = co_await repository->fetchSessions();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive) co_return;
  refreshing_ = false;
  // With a list on view a failed refresh costs only a notice and the cards stay; the error view is
  // for a page that has nothing to show.
  if (list) {
    render(*list);
  } else if (shown_) {
    ZrSnackBar::showError(this, ExamDayLabels::error(examL10n(), failure));
  } else {
    setBody(examErrorView(
        ExamDayLabels::error(examL10n(), failure), [this] { refresh(); }, "exam-day-error"));
  }
}

void ExamDayPage::updateBadge(std::int64_t unread) {
  if (!badge_) return;
  badge_->set_text(std::to_string(unread));
  badge_->set_visible(unread > 0);
}

Gtk::Widget* ExamDayPage::header() {
  const auto& t = examL10n();
  auto* box = vbox(0);
  auto* row = hbox(8);
  auto* eyebrow = label(Glib::ustring(t.text("examDayEyebrow")).uppercase(), {"exam-eyebrow"});
  row->pack_start(*eyebrow, Gtk::PACK_EXPAND_WIDGET);
  auto* bell = Gtk::make_managed<Gtk::Button>();
  bell->set_name("exam-day-notifications");
  bell->set_image_from_icon_name("preferences-system-notifications-symbolic", Gtk::ICON_SIZE_BUTTON);
  bell->set_relief(Gtk::RELIEF_NONE);
  bell->set_tooltip_text(t.text("examDayNotifications"));
  bell->get_accessible()->set_name(t.text("examDayNotifications"));
  bell->signal_clicked().connect([c = &c_, alive = alive_.token()] {
    auto job1 = [](container::Container* c, async::LivenessToken a) -> async::Task<void> {
      co_await examPush("examDayNotifications");
      if (a) c->invalidate(examNotificationsProvider);
    };
    async::spawn(job1(c, alive), "exam notifications");
  });
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  overlay->add(*bell);
  badge_ = zrLabel("0", {"exam-badge"});
  badge_->set_name("exam-day-badge");
  badge_->set_halign(Gtk::ALIGN_END);
  badge_->set_valign(Gtk::ALIGN_START);
  // setBody() calls show_all() on the whole body, which would otherwise reveal the badge at zero.
  // Its visibility is left to updateBadge().
  badge_->set_no_show_all(true);
  overlay->add_overlay(*badge_);
  row->pack_end(*overlay, Gtk::PACK_SHRINK);
  box->pack_start(*row, Gtk::PACK_SHRINK);
  auto* title = label(t.text("examDayTitle"), {"exam-title"}, "exam-day-heading");
  title->set_margin_top(4);
  box->pack_start(*title, Gtk::PACK_SHRINK);
  auto* sub = label(t.text("examDaySubtitle"), {"exam-body-text"});
  sub->set_margin_top(8);
  box->pack_start(*sub, Gtk::PACK_SHRINK);
  // The badge was just rebuilt at 0 and hidden; the provider may already hold a count that was
  // delivered before this header existed.
  if (const auto* v = c_.read(examNotificationsProvider).valueOrNull()) updateBadge(v->unread);
  return box;
}

Gtk::Widget* ExamDayPage::sessionCard(const ExamSessionSummary& s, bool grid) {
  const auto& t = examL10n();
  const bool isOpen = s.status == ExamSessionStatus::open;
  const bool submitted = s.submittedAt.has_value();
  const bool highlighted = isOpen && !submitted;
  auto* col = vbox(0);
  auto* pills = hbox(8);
  pills->pack_start(*examPill(submitted ? t.text("examDaySubmittedPill") : ExamDayLabels::sessionStatus(t, s.status),
                              highlighted ? "exam-pill-primary" : "exam-pill"),
                    Gtk::PACK_SHRINK);
  if (!s.level.empty()) pills->pack_start(*examPill(shownText(s.level, 40)), Gtk::PACK_SHRINK);
  col->pack_start(*pills, Gtk::PACK_SHRINK);
  auto* name = label(shownText(s.name, 120), {"exam-dialog-title"});
  name->set_lines(2);
  name->set_ellipsize(Pango::ELLIPSIZE_END);
  name->set_margin_top(8);
  col->pack_start(*name, Gtk::PACK_SHRINK);
  std::string dateLine;
  if ((s.status == ExamSessionStatus::scheduled || s.status == ExamSessionStatus::draft) && s.opensAt)
    dateLine = t.text("examDayOpensPrefix") + ExamDayLabels::dateTime(examLanguageCode(), *s.opensAt);
  else if (isOpen && s.closesAt)
    dateLine = t.text("examDayOpenUntilPrefix") + ExamDayLabels::dateTime(examLanguageCode(), *s.closesAt);
  if (!dateLine.empty()) {
    auto* d = label(dateLine, {"exam-small", "exam-muted"});
    d->set_margin_top(4);
    col->pack_start(*d, Gtk::PACK_SHRINK);
  }
  const auto action = examSessionAction(s);
  // Cards in a grid have a set height, so the spacer takes the slack and lines the buttons up
  // along the bottom. In a single column a card is as tall as its content.
  if (grid) {
    auto* spacer = Gtk::make_managed<Gtk::Box>();
    col->pack_start(*spacer, Gtk::PACK_EXPAND_WIDGET);
  }
  if (action != ExamSessionAction::none) {
    ZrButtonBase* button = nullptr;
    // The handlers below copy the ids they need: s belongs to shown_, which a later render
    // replaces.
    const std::string sid = s.sessionId;
    if (action == ExamSessionAction::result) {
      ZrSecondaryButtonProps p;
      p.label = t.text("examDayViewResult");
      p.width = std::numeric_limits<double>::infinity();
      const std::string attempt = *s.attemptId;
      p.onPressed = [attempt] { pushLater("examDayResult", {{"attemptId", attempt}}); };
      button = Gtk::make_managed<ZrSecondaryButton>(p);
    } else {
      ZrPrimaryButtonProps p;
      p.label = t.text(action == ExamSessionAction::resume ? "examDayContinue" : "examDayStart");
      p.width = std::numeric_limits<double>::infinity();
      p.isLoading = opening_ && *opening_ == sid;
      p.onPressed = [this, sid] { open(sid); };
      button = Gtk::make_managed<ZrPrimaryButton>(p);
    }
    examName(*button, "exam-session-action-" + sid);
    button->set_margin_top(16);
    col->pack_start(*button, Gtk::PACK_SHRINK);
  }
  return examCard(col, {}, "exam-session-" + s.sessionId);
}

void ExamDayPage::render(const std::vector<ExamSessionSummary>& list) {
  // Stored first, because addCards() reads shown_. The argument may be *shown_ itself, as when
  // open() redraws, and the assignment then leaves it as it was.
  shown_ = list;
  // The old widgets go away in setBody() below; the pointers and the count start over so that
  // addCards() fills the new grid from its first cell.
  grid_ = nullptr;
  more_ = nullptr;
  built_ = 0;
  const double pad = WindowResponsiveExt::responsiveHorizontalPadding(*this);
  const bool mobile = WindowResponsiveExt::isMobile(*this);
  const bool desktop = WindowResponsiveExt::isDesktop(*this);
  columns_ = mobile ? 1 : (desktop ? 3 : 2);
  auto* col = vbox(0);
  auto* head = header();
  head->set_margin_start(static_cast<int>(pad));
  head->set_margin_end(static_cast<int>(pad));
  head->set_margin_top(16);
  head->set_margin_bottom(16);
  col->pack_start(*head, Gtk::PACK_SHRINK);
  if (list.empty()) {
    col->pack_start(*examSessionsEmptyState(), Gtk::PACK_EXPAND_WIDGET);
  } else {
    grid_ = Gtk::make_managed<Gtk::Grid>();
    grid_->set_name("exam-day-grid");
    grid_->set_column_spacing(16);
    grid_->set_row_spacing(16);
    grid_->set_column_homogeneous(true);
    grid_->set_margin_start(static_cast<int>(pad));
    grid_->set_margin_end(static_cast<int>(pad));
    grid_->set_margin_bottom(24);
    // With a width of 1000, padding 24 and 3 columns, avail is 952, a cell is (952 - 32) / 3 = 306
    // and its height 291. The floor of 200 keeps the sizes positive when the page has no real
    // width yet.
    const int avail = std::max(200, get_allocated_width() - static_cast<int>(2 * pad));
    const int cell = (avail - 16 * (columns_ - 1)) / columns_;
    cellHeight_ = static_cast<int>(cell / 1.05);
    col->pack_start(*grid_, Gtk::PACK_SHRINK);
    if (list.size() > cardsShown_) {
      auto* button = Gtk::make_managed<ZrMoreButton>(examL10n().text("examDayMoreSessions"), "exam-day-more", [this] {
        addCards(kCardsPerPage);
        // Remembered for the next rebuild: with 30 sessions, presses take the count from 12 to 24
        // to 30, and a redraw then builds 30 at once.
        cardsShown_ = built_;
      });
      button->set_name("exam-day-more");
      button->set_halign(Gtk::ALIGN_CENTER);
      button->set_margin_bottom(24);
      col->pack_start(*button, Gtk::PACK_SHRINK);
      more_ = button;
    }
    // Comes after the button is made, since addCards() also tells it how many cards are built.
    addCards(cardsShown_);
  }
  auto* scroll = scroller(*col, "exam-day-scroll");
  setBody(scroll);
}

void ExamDayPage::addCards(std::size_t count) {
  if (!grid_ || !shown_) return;
  const auto& list = *shown_;
  const std::size_t end = std::min(list.size(), built_ + count);
  for (std::size_t i = built_; i < end; ++i) {
    auto* card = sessionCard(list[i], columns_ > 1);
    if (columns_ > 1) card->set_size_request(-1, cellHeight_);
    const int at = static_cast<int>(i);
    // Cells fill row by row: with 3 columns, index 7 lands in column 1 of row 2, both counted from
    // 0.
    grid_->attach(*card, at % columns_, at / columns_);
    // Cards added by the more button come after setBody() has shown the body, so they must be
    // shown here.
    card->show_all();
  }
  built_ = end;
  if (more_) more_->follow(built_, list.size());
}

// One session is opened at a time. opening_ stays set through the start call and the push and is
// cleared after success and failure alike; the redraws before and after put the card into its
// loading state and take it out again.
void ExamDayPage::open(std::string sessionId) {
  if (opening_) return;
  opening_ = sessionId;
  if (shown_) render(*shown_);
  auto job2 = [](ExamDayPage* self, container::Container* c, async::LivenessToken alive,
                 std::string sid) -> async::Task<void> {
    std::exception_ptr failure;
    try {
      auto attempt = co_await c->read(examDayRepositoryProvider)->startSession(sid);
      // If the page was left while the session was starting, nothing is opened over the place the
      // learner has moved to.
      if (!alive) co_return;
      c->invalidate(examSessionsProvider);
      router::Params params1{{"attemptId", attempt.attemptId}};

      co_await examPush("examDayAttempt", params1);
      // The attempt may have been worked on or handed in meanwhile, so the sessions are read
      // again.
      if (alive) c->invalidate(examSessionsProvider);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!alive) co_return;
    if (failure) ZrSnackBar::showError(self, ExamDayLabels::error(examL10n(), failure));
    self->opening_.reset();
    // Needed even if a fresh list has come in: onSessions() doesn't render an unchanged one, and
    // the button would keep its loading look.
    if (self->shown_) self->render(*self->shown_);
  };
  async::spawn(job2(this, &c_, alive_.token(), sessionId), "exam session open");
}

}  // namespace sorvani::app
