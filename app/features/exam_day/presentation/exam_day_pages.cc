/*
 * Runs the exam-day screens: the session list, an attempt with its blocks, its result, the
 * notifications and the oral part. The first four listen to a provider and turn its loading, error
 * and data states into a page body; invalidating the provider makes it read again. The oral part
 * keeps its own state instead, moving from speech or typed text through a confirmation to sending,
 * and redraws after each step. Work that outlives a click runs in spawned coroutines. These take a
 * token from alive_, which each page's destructor kills, and test it after a wait before they
 * touch the page.
 */
#include "app/foundation/utils/shown_text.h"
#include "app/features/exam_day/presentation/exam_day_pages.h"

#include <algorithm>

#include "app/foundation/extensions/context_ext.h"
#include "app/models/logging/log.h"
#include "app/ui/shell/zr_window_commands.h"
#include "app/storage/session/app_container.h"
#include "app/storage/process_stores.h"
#include "app/features/exam_day/domain/exam_day_labels.h"
#include "app/features/exam_day/domain/exam_day_providers.h"
#include "app/ui/widgets/zr_buttons.h"
#include "app/ui/widgets/zr_colors.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/async/completer.h"
#include "sorvani/prefs/preference_store.h"

namespace sorvani::app {

namespace {

container::Container& C() { return appContainer(); }
// In a call such as co_await repo()->fetchSessions() the returned pointer lives until the whole
// expression is done, so the repository stays alive during the wait.
std::shared_ptr<ExamDayRepository> repo() { return C().read(examDayRepositoryProvider); }

Gtk::Box* vbox(int spacing) { return Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, spacing); }
Gtk::Box* hbox(int spacing) { return Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, spacing); }

Gtk::Label* label(const std::string& text, std::initializer_list<const char*> classes, const std::string& name = {}) {
  auto* l = zrLabel(text, classes);
  l->set_xalign(0);
  l->set_line_wrap(true);
  if (!name.empty()) l->set_name(name);
  return l;
}

Gtk::ScrolledWindow* scroller(Gtk::Widget& content, const std::string& name) {
  auto* s = Gtk::make_managed<Gtk::ScrolledWindow>();
  s->set_name(name);
  // With no sideways scrolling the content has to fit the width of the window, which is what makes
  // the wrapped labels break their lines.
  s->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  s->add(content);
  return s;
}

// The arguments are taken by value because the caller has long returned when the page closes.
async::Task<void> pushTask(std::string name, router::Params params) {
  co_await examPush(std::move(name), std::move(params));
}
// Opens a page without waiting for it to close.
void pushLater(std::string name, router::Params params) {
  async::spawn(pushTask(std::move(name), std::move(params)), "exam page");
}

}  // namespace

// ---------------------------------------------------------------- session list

ExamSessionAction examSessionAction(const ExamSessionSummary& s) {
  // Submission decides first: an attempt already handed in leads to its result whatever the
  // session's status. Otherwise only an open session offers an action, so an unfinished attempt in
  // a session that is not open gives none, and so does a submitted session without an attempt.
  const bool isOpen = s.status == ExamSessionStatus::open;
  const bool submitted = s.submittedAt.has_value();
  if (s.hasAttempt() && submitted) return ExamSessionAction::result;
  if (isOpen && !submitted) return s.hasAttempt() ? ExamSessionAction::resume : ExamSessionAction::start;
  return ExamSessionAction::none;
}

ExamDayPage::ExamDayPage() : ExamDayFrame("exam-day-page", examL10n().text("examDayTitle"), false) {
  const auto& t = examL10n();
  auto* refreshButton = Gtk::make_managed<Gtk::Button>();
  refreshButton->set_name("exam-day-refresh");
  refreshButton->set_image_from_icon_name("view-refresh-symbolic", Gtk::ICON_SIZE_BUTTON);
  refreshButton->set_relief(Gtk::RELIEF_NONE);
  refreshButton->set_tooltip_text(t.text("examDayRefresh"));
  // The button shows only an icon, so a screen reader needs the tooltip's wording as its name.
  refreshButton->get_accessible()->set_name(t.text("examDayRefresh"));
  refreshButton->signal_clicked().connect([this] { refresh(); });
  actions().pack_end(*refreshButton, Gtk::PACK_SHRINK);
  actions().show_all();
  setBody(examSpinner());
  // F5 refreshes wherever the focus is in the window, while this page is shown.
  zrOnCommand(*this, ZrCommand::refresh, [this] { refresh(); });
  // A fresh read each time the page is created, after its first frame.
  Glib::signal_idle().connect_once([this, alive = alive_.token()] {
    // The idle call can come after the page was destroyed, so the token is tested before any
    // member is used.
    if (!alive) return;
    // Invalidating comes before listening, so that the subscription starts on a new read and not
    // on the value an earlier visit left behind.
    C().invalidate(examSessionsProvider);
    sessionsSub_ = C().listen(
        examSessionsProvider,
        [this](const container::AsyncValue<std::vector<ExamSessionSummary>>*,
               const container::AsyncValue<std::vector<ExamSessionSummary>>& v) { onSessions(v); },
        true);
    notesSub_ = C().listen(
        examNotificationsProvider,
        [this](const container::AsyncValue<ExamNotifications>*, const container::AsyncValue<ExamNotifications>& v) {
          // No value, as during a first load, counts as 0 unread and hides the badge.
          updateBadge(v.valueOrNull() ? v.valueOrNull()->unread : 0);
        },
        true);
  });
  // A new width class lays the cards out again.
  zrOnWindowWidthChanged(*this, [this](double) {
    // render() picks the column count by the same rule, and the two have to agree: if they
    // differed, columns_ would not match and every width change would rebuild the page.
    const int cols = WindowResponsiveExt::isMobile(*this) ? 1 : (WindowResponsiveExt::isDesktop(*this) ? 3 : 2);
    if (cols == columns_ || !shown_) return;
    // render() assigns its argument to shown_, so it gets a copy and not a reference into shown_
    // itself.
    auto list = *shown_;
    render(list);
  });
}

// Pending idle calls and coroutines hold this token, and killing it tells them that the page is
// gone.
ExamDayPage::~ExamDayPage() { alive_.kill(); }

void ExamDayPage::onSessions(const container::AsyncValue<std::vector<ExamSessionSummary>>& v) {
  // runRefresh() draws its own outcome, so what the provider reports in the meantime is dropped.
  if (refreshing_) return;
  if (v.isLoading() && shown_) return;  // a reload keeps the list on view
  // A value can be present while a reload still runs, so having one is not enough: the list must
  // also be settled before it is drawn.
  if (const auto* list = v.valueOrNull(); list && !v.isLoading()) {
    // The same list again keeps the page as it is (and the learner's pointer on its buttons).
    if (!shown_ || *shown_ != *list) render(*list);
    return;
  }
  if (v.hasError() && !v.isLoading()) {
    // With shown_ empty, the next load shows the spinner, and the next list is drawn even if it
    // equals the one from before the error.
    shown_.reset();
    setBody(examErrorView(
        ExamDayLabels::error(examL10n(), v.error()), [] { C().invalidate(examSessionsProvider); }, "exam-day-error"));
    return;
  }
  if (!shown_) setBody(examSpinner());
}

void ExamDayPage::refresh() {
  // One refresh runs at a time: a second click or F5 before it ends does nothing.
  if (refreshing_) return;
  async::spawn(runRefresh(), "exam sessions refresh");
}

// Fetches straight from the repository and not through the provider. The outcome is kept in list
// or failure until the page is known to be alive, since both of them lead to drawing.
async::Task<void> ExamDayPage::runRefresh() {
  auto alive = alive_.token();
  refreshing_ = true;
  std::optional<std::vector<ExamSessionSummary>> list;
  std::exception_ptr failure;
  try {
    list = co_await repo()->fetchSessions();
  } catch (...) {
    failure = std::current_exception();
  }
  // The flag belongs to the page too, so not even refreshing_ may be written before this test.
  if (!alive) co_return;
  refreshing_ = false;
  // There are three endings. A new list replaces the page; a failure with a list on view leaves
  // the list and adds a snack bar; a failure with nothing on view fills the page with an error
  // whose retry calls refresh().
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
  // The unread count can arrive before the first list is drawn, when no badge exists yet. It isn't
  // lost, because header() reads it again when it builds the badge.
  if (!badge_) return;
  badge_->set_text(std::to_string(unread));
  badge_->set_visible(unread > 0);
}

// Builds the header anew for each render(). The badge is part of it, so badge_ is pointed at the
// new label each time.
Gtk::Widget* ExamDayPage::header() {
  const auto& t = examL10n();
  auto* box = vbox(0);
  auto* row = hbox(8);
  // Glib::ustring changes case by character and not by byte, so an umlaut in the text is raised as
  // well.
  auto* eyebrow = label(Glib::ustring(t.text("examDayEyebrow")).uppercase(), {"exam-eyebrow"});
  row->pack_start(*eyebrow, Gtk::PACK_EXPAND_WIDGET);
  auto* bell = Gtk::make_managed<Gtk::Button>();
  bell->set_name("exam-day-notifications");
  bell->set_image_from_icon_name("preferences-system-notifications-symbolic", Gtk::ICON_SIZE_BUTTON);
  bell->set_relief(Gtk::RELIEF_NONE);
  bell->set_tooltip_text(t.text("examDayNotifications"));
  bell->get_accessible()->set_name(t.text("examDayNotifications"));
  // The page itself is not captured, only its token. The coroutine receives the token as a
  // parameter, since parameters are kept in its frame while captures would go with the lambda
  // object. Notifications may have been read on the page that just closed, so the count is fetched
  // again afterwards.
  bell->signal_clicked().connect([alive = alive_.token()] {
    auto job1 = [](async::LivenessToken a) -> async::Task<void> {
      co_await examPush("examDayNotifications");
      if (a) C().invalidate(examNotificationsProvider);
    };
    async::spawn(job1(alive), "exam notifications");
  });
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  overlay->add(*bell);
  badge_ = zrLabel("0", {"exam-badge"});
  badge_->set_name("exam-day-badge");
  badge_->set_halign(Gtk::ALIGN_END);
  badge_->set_valign(Gtk::ALIGN_START);
  // A show_all() on a parent skips this label, which leaves updateBadge() to decide whether it is
  // seen. Otherwise a badge reading 0 would appear with the rest of the page.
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
  // The new label starts at 0, and the listener reports changes only, so a redraw without this
  // line would lose the count until the next change.
  if (const auto* v = C().read(examNotificationsProvider).valueOrNull()) updateBadge(v->unread);
  return box;
}

Gtk::Widget* ExamDayPage::sessionCard(const ExamSessionSummary& s, bool grid) {
  const auto& t = examL10n();
  const bool isOpen = s.status == ExamSessionStatus::open;
  const bool submitted = s.submittedAt.has_value();
  // The same condition under which examSessionAction() offers to start or resume, so the pill in
  // the primary style goes with a session the learner can work on.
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
  // The line gives the opening time before a session opens and the closing time while it is open.
  // In other states, or when the date is missing, it stays empty and no label is added, so a date
  // is read only where it is set.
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
  // Cards in a grid have a common height, and the expanding spacer pushes the button to the bottom
  // edge so that the buttons of a row line up. In a single column the card keeps its natural
  // height.
  if (grid) {
    auto* spacer = Gtk::make_managed<Gtk::Box>();
    col->pack_start(*spacer, Gtk::PACK_EXPAND_WIDGET);
  }
  if (action != ExamSessionAction::none) {
    ZrButtonBase* button = nullptr;
    // The handlers get copies of the ids, because a button can still be pressed after the list
    // that s belongs to has been replaced.
    const std::string sid = s.sessionId;
    if (action == ExamSessionAction::result) {
      ZrSecondaryButtonProps p;
      p.label = t.text("examDayViewResult");
      p.width = std::numeric_limits<double>::infinity();
      // The attempt id is read without a test. This relies on examSessionAction() returning result
      // only when hasAttempt() holds.
      const std::string attempt = *s.attemptId;
      p.onPressed = [attempt] { pushLater("examDayResult", {{"attemptId", attempt}}); };
      button = Gtk::make_managed<ZrSecondaryButton>(p);
    } else {
      ZrPrimaryButtonProps p;
      p.label = t.text(action == ExamSessionAction::resume ? "examDayContinue" : "examDayStart");
      p.width = std::numeric_limits<double>::infinity();
      // Only the button of the session being opened shows the loading state; the other cards keep
      // theirs.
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
  // The list is remembered because onSessions() compares later ones with it, and because a width
  // change or open() redraws from it without a new read.
  shown_ = list;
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
    auto* grid = Gtk::make_managed<Gtk::Grid>();
    grid->set_name("exam-day-grid");
    grid->set_column_spacing(16);
    grid->set_row_spacing(16);
    grid->set_column_homogeneous(true);
    grid->set_margin_start(static_cast<int>(pad));
    grid->set_margin_end(static_cast<int>(pad));
    grid->set_margin_bottom(24);
    // Works out the card height from the column width. At a width of 1000 with a padding of 24 and
    // 3 columns, 952 is available, a cell is (952 - 32) / 3 = 306 wide and its card at least 291
    // high. Before the page has been given a width, the floor of 200 keeps the numbers positive.
    const int avail = std::max(200, get_allocated_width() - static_cast<int>(2 * pad));
    const int cell = (avail - 16 * (columns_ - 1)) / columns_;
    int i = 0;
    for (const auto& s : list) {
      auto* card = sessionCard(s, columns_ > 1);
      if (columns_ > 1) card->set_size_request(-1, static_cast<int>(cell / 1.05));
      // Fills the grid row by row: with 3 columns the fifth card, i = 4, goes to column 1 of row
      // 1, both counted from 0.
      grid->attach(*card, i % columns_, i / columns_);
      ++i;
    }
    col->pack_start(*grid, Gtk::PACK_SHRINK);
  }
  auto* scroll = scroller(*col, "exam-day-scroll");
  setBody(scroll);
}

void ExamDayPage::open(std::string sessionId) {
  // opening_ holds the session's id from the press until the attempt page has closed or the start
  // has failed, and in that time a press on any card is ignored. The redraw below puts the loading
  // state on the pressed button.
  if (opening_) return;
  opening_ = sessionId;
  if (shown_) render(*shown_);
  // Page, token and id are passed as parameters and so stay in the coroutine's frame. The lambda
  // object itself is gone as soon as open() returns.
  auto job2 = [](ExamDayPage* self, async::LivenessToken alive, std::string sid) -> async::Task<void> {
    std::exception_ptr failure;
    try {
      auto attempt = co_await repo()->startSession(sid);
      if (!alive) co_return;
      // The session now has an attempt, so the list is read again behind the attempt page. The
      // second invalidation picks up what changed while that page was open, such as a submission.
      C().invalidate(examSessionsProvider);
      router::Params params1{{"attemptId", attempt.attemptId}};

      co_await examPush("examDayAttempt", params1);
      if (alive) C().invalidate(examSessionsProvider);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!alive) co_return;
    if (failure) ZrSnackBar::showError(self, ExamDayLabels::error(examL10n(), failure));
    // Success and failure both end here. The id is cleared before the redraw because render()
    // reads it to choose the loading button.
    self->opening_.reset();
    if (self->shown_) self->render(*self->shown_);
  };
  async::spawn(job2(this, alive_.token(), sessionId), "exam session open");
}

// ---------------------------------------------------------------- attempt overview

ExamDayAttemptPage::ExamDayAttemptPage(std::string attemptId)
    : ExamDayFrame("exam-attempt-page", examL10n().text("examDayTitle")), attemptId_(std::move(attemptId)) {
  setBody(examSpinner());
  sub_ = C().listen(
      examAttemptProvider(attemptId_),
      [this](const container::AsyncValue<ExamAttempt>*, const container::AsyncValue<ExamAttempt>& v) { onAttempt(v); },
      true);
  tick_.periodic(std::chrono::seconds(1), [this] { tick(); });
}

ExamDayAttemptPage::~ExamDayAttemptPage() {
  alive_.kill();
  // The timer's callback holds a bare pointer to the page and tests no token, so it has to be
  // cancelled before the page goes.
  tick_.cancel();
}

void ExamDayAttemptPage::onAttempt(const container::AsyncValue<ExamAttempt>& v) {
  // A reload leaves the blocks and their countdowns on view until the new attempt has come.
  if (v.isLoading() && attempt_) return;
  if (const auto* a = v.valueOrNull(); a && !v.isLoading()) {
    attempt_ = *a;
    // Pairs the server's time with the monotonic clock at the moment of arrival. From then on
    // render() and tick() pass in only a monotonic reading to learn the time left. The device's
    // own time stands in when the server sent none.
    clock_ = ExamServerClock::fromServerNow(a->serverNow.value_or(nowMicros()), examMonotonicNow());
    render();
    return;
  }
  if (v.hasError() && !v.isLoading()) {
    attempt_.reset();
    // The retry needs only the id, so it takes a copy of it and does not hold on to the page.
    const auto id = attemptId_;
    setBody(examErrorView(
        ExamDayLabels::error(examL10n(), v.error()), [id] { C().invalidate(examAttemptProvider(id)); },
        "exam-attempt-error"));
    return;
  }
  if (!attempt_) setBody(examSpinner());
}

void ExamDayAttemptPage::tick() {
  // A hidden page is skipped. Nothing is counted down step by step, so the first tick after it is
  // shown again sets the right time at once.
  if (!get_mapped()) return;
  // Without a server time the clock rests on the device's time, and setting it anew each second
  // lets it follow a change to that time.
  if (attempt_ && !attempt_->serverNow) clock_ = ExamServerClock::fromServerNow(nowMicros(), examMonotonicNow());
  // One reading serves the whole pass, so all countdowns are measured from the same instant.
  const auto mono = examMonotonicNow();
  for (auto& [l, deadline] : countdowns_)
    l->set_text(examL10n().text("examDayTimeLeft") + " " + ExamDayLabels::countdown(clock_.remaining(deadline, mono)));
  // This has to come after the loop, because render() clears the very list the loop walks through.
  // The page is rebuilt only when the window crosses the mobile width, not on each tick.
  if (attempt_ && WindowResponsiveExt::isMobile(*this) != mobile_) render();
}

void ExamDayAttemptPage::render() {
  if (!attempt_) return;
  const auto& t = examL10n();
  mobile_ = WindowResponsiveExt::isMobile(*this);
  // The pairs point at labels of the previous body. They are collected anew below, so that tick()
  // writes to the labels this call creates.
  countdowns_.clear();
  const double pad = WindowResponsiveExt::responsiveHorizontalPadding(*this);
  auto* col = vbox(16);
  col->set_margin_start(static_cast<int>(pad));
  col->set_margin_end(static_cast<int>(pad));
  col->set_margin_top(16);
  col->set_margin_bottom(16);
  col->pack_start(*label(t.text("examDayOrderNote"), {"exam-small"}, "exam-attempt-note"), Gtk::PACK_SHRINK);
  // A null result gives no block a button and adds the result button at the end of the page.
  const auto* next = attempt_->nextBlock();
  const auto mono = examMonotonicNow();
  for (const auto& b : attempt_->blocks) {
    const std::string wire = examBlockWire(b.block);
    auto* row = hbox(12);
    const bool submitted = b.state == ExamBlockState::submitted;
    auto* badge = zrLabel(submitted ? "\u2713" : std::to_string(b.position), {"exam-badge-round"});
    if (submitted) badge->get_style_context()->add_class("done");
    badge->set_valign(Gtk::ALIGN_START);
    row->pack_start(*badge, Gtk::PACK_SHRINK);
    auto* texts = vbox(6);
    texts->pack_start(*label(ExamDayLabels::blockName(b.block), {"exam-bar-title"}), Gtk::PACK_SHRINK);
    auto* facts = hbox(8);
    facts->pack_start(*label(std::to_string(b.minutes) + t.text("examDayMinutesSuffix"), {"exam-small"}),
                      Gtk::PACK_SHRINK);
    facts->pack_start(*examPill(ExamDayLabels::blockState(t, b.state)), Gtk::PACK_SHRINK);
    // Only a running block with a deadline gets a countdown. Its label is stored with the
    // deadline, which is all tick() needs to update it in place.
    if (b.state == ExamBlockState::running && b.deadlineAt) {
      auto* cd =
          label(t.text("examDayTimeLeft") + " " + ExamDayLabels::countdown(clock_.remaining(*b.deadlineAt, mono)),
                {"exam-countdown", "exam-small"}, "exam-block-countdown-" + wire);
      countdowns_.emplace_back(cd, *b.deadlineAt);
      facts->pack_start(*cd, Gtk::PACK_SHRINK);
    }
    texts->pack_start(*facts, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto* card = vbox(16);
    card->pack_start(*row, Gtk::PACK_SHRINK);
    // The blocks are worked through in order, so only the next one can be opened. It is matched by
    // its block value and not by its address.
    const bool isNext = next && next->block == b.block;
    if (isNext && b.state != ExamBlockState::submitted) {
      ZrPrimaryButtonProps p;
      p.label = t.text(b.state == ExamBlockState::running ? "examDayResume" : "examDayStartBlock");
      // On a mobile width the button fills a line of its own below the texts; on a wider window it
      // keeps its natural size at the end of the row.
      if (mobile_) p.width = std::numeric_limits<double>::infinity();
      else p.shrinkWrap = true;
      // The block is captured by value, since a newly read attempt replaces the list that b refers
      // to.
      p.onPressed = [this, b] { openBlock(b); };
      auto* button = Gtk::make_managed<ZrPrimaryButton>(p);
      examName(*button, "exam-block-open-" + wire);
      if (mobile_) card->pack_start(*button, Gtk::PACK_SHRINK);
      else {
        button->set_valign(Gtk::ALIGN_CENTER);
        row->pack_end(*button, Gtk::PACK_SHRINK);
      }
    }
    col->pack_start(*examCard(card, {}, "exam-block-card-" + wire), Gtk::PACK_SHRINK);
  }
  // Only the ai tier offers the oral part as a card to open; for other tiers a note takes its
  // place.
  if (attempt_->gradingTier == ExamGradingTier::ai) {
    auto* row = hbox(12);
    auto* mic = Gtk::make_managed<Gtk::Image>();
    mic->set_from_icon_name("audio-input-microphone-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    row->pack_start(*mic, Gtk::PACK_SHRINK);
    auto* texts = vbox(4);
    texts->pack_start(*label("Sprechen", {"exam-bar-title"}), Gtk::PACK_SHRINK);
    texts->pack_start(*label(t.text("examDayOralLineAi"), {"exam-small", "exam-muted"}), Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto* chevron = Gtk::make_managed<Gtk::Image>();
    chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
    row->pack_end(*chevron, Gtk::PACK_SHRINK);
    const auto id = attemptId_;
    col->pack_start(*examCard(
                        row,
                        [id] {
                          pushLater("examDaySpeaking", {{"attemptId", id}});
                        },
                        "exam-attempt-speaking"),
                    Gtk::PACK_SHRINK);
  } else {
    col->pack_start(*label(t.text("examDayOralNoteManual"), {"exam-small"}, "exam-attempt-oral-note"),
                    Gtk::PACK_SHRINK);
  }
  if (!next) {
    ZrPrimaryButtonProps p;
    p.label = t.text("examDayViewResult");
    const auto id = attemptId_;
    p.onPressed = [id] { pushLater("examDayResult", {{"attemptId", id}}); };
    auto* button = Gtk::make_managed<ZrPrimaryButton>(p);
    examName(*button, "exam-attempt-result");
    button->set_margin_top(8);
    col->pack_start(*button, Gtk::PACK_SHRINK);
  }
  setBody(scroller(*col, "exam-attempt-scroll"));
}

void ExamDayAttemptPage::openBlock(ExamBlockView block) {
  auto job3 = [](ExamDayAttemptPage* self, async::LivenessToken alive, ExamBlockView b) -> async::Task<void> {
    const auto& t = examL10n();
    // Only a block that has not been started asks first. A running one goes straight to its page.
    if (b.state == ExamBlockState::notStarted) {
      ExamDayFrame::DialogSpec spec;
      spec.icon = "alarm-symbolic";
      spec.title = t.text("examDayStartBlockTitle");
      spec.message = t.format("examDayStartBlockMessage", {{"minutes", std::to_string(b.minutes)}});
      spec.primary = t.text("examDayStartBlock");
      spec.secondary = t.text("examDayCancel");
      auto chosen = co_await self->showDialog(spec);
      // Nothing but a true answer goes on: false and an empty answer, one without a choice, both
      // leave the block as it was.
      if (!alive || chosen != std::optional<bool>(true)) co_return;
    }
    const std::string id = self->attemptId_;
    router::Params params2{{"attemptId", id}, {"block", examBlockWire(b.block)}};

    co_await examPush("examDayBlock", params2);
    // Read again once the block page has closed, so that the card shows the block's new state and
    // the button moves on to the next block.
    if (alive) C().invalidate(examAttemptProvider(id));
  };
  async::spawn(job3(this, alive_.token(), block), "exam block open");
}

// ---------------------------------------------------------------- result

std::string ExamDayResultPage::fmt(double v) { return ExamDayLabels::number(v); }

ExamDayResultPage::ExamDayResultPage(std::string attemptId)
    : ExamDayFrame("exam-result-page", examL10n().text("examDayResultTitle")), attemptId_(std::move(attemptId)) {
  setBody(examSpinner());
  sub_ = C().listen(
      examResultQueryProvider(attemptId_),
      [this](const container::AsyncValue<ExamResultQuery>*, const container::AsyncValue<ExamResultQuery>& v) {
        onQuery(v);
      },
      true);
}

ExamDayResultPage::~ExamDayResultPage() { alive_.kill(); }

void ExamDayResultPage::onQuery(const container::AsyncValue<ExamResultQuery>& v) {
  const auto& t = examL10n();
  const auto id = attemptId_;
  // Shared by the error view and the waiting view. It holds a copy of the id and not the page.
  auto reload = [id] { C().invalidate(examResultQueryProvider(id)); };
  // shown_ means that an answer is on view, be it the result or the waiting text. Pressing retry
  // there keeps the text in place until the next answer comes.
  if (v.isLoading() && shown_) return;
  if (const auto* q = v.valueOrNull(); q && !v.isLoading()) {
    shown_ = true;
    // Any answer other than a released result gets the waiting view with its retry button.
    if (const auto* r = std::get_if<ExamResultReleased>(q)) {
      setBody(released(r->result));
      return;
    }
    auto* box = vbox(12);
    box->set_name("exam-result-waiting");
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_margin_start(24);
    box->set_margin_end(24);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("content-loading-symbolic", Gtk::ICON_SIZE_DIALOG);
    box->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* title = zrLabel(t.text("examDayNotReleasedTitle"), {"exam-dialog-title"});
    title->set_line_wrap(true);
    title->set_justify(Gtk::JUSTIFY_CENTER);
    box->pack_start(*title, Gtk::PACK_SHRINK);
    auto* text = zrLabel(t.text("examDayNotReleasedText"), {"exam-body-text", "exam-muted"});
    text->set_line_wrap(true);
    text->set_justify(Gtk::JUSTIFY_CENTER);
    box->pack_start(*text, Gtk::PACK_SHRINK);
    ZrPrimaryButtonProps p;
    p.label = t.text("examDayRetry");
    p.shrinkWrap = true;
    p.onPressed = reload;
    auto* retry = Gtk::make_managed<ZrPrimaryButton>(p);
    examName(*retry, "exam-result-retry");
    retry->set_halign(Gtk::ALIGN_CENTER);
    box->pack_start(*retry, Gtk::PACK_SHRINK);
    setBody(box);
    return;
  }
  if (v.hasError() && !v.isLoading()) {
    // Cleared so that a retry from the error view brings up the spinner and doesn't leave the old
    // error standing.
    shown_ = false;
    setBody(examErrorView(ExamDayLabels::error(t, v.error()), reload, "exam-result-error"));
    return;
  }
  if (!shown_) setBody(examSpinner());
}

Gtk::Widget* ExamDayResultPage::released(const ExamResult& r) {
  const auto& t = examL10n();
  const double pad = WindowResponsiveExt::responsiveHorizontalPadding(*this);
  auto* col = vbox(16);
  col->set_margin_start(static_cast<int>(pad));
  col->set_margin_end(static_cast<int>(pad));
  col->set_margin_top(16);
  col->set_margin_bottom(16);
  auto* outcome = vbox(4);
  outcome->set_name("exam-result-outcome");
  zrAddClasses(*outcome, {"exam-outcome"});
  // An outcome that is neither passed nor failed keeps the neutral look; an incomplete one also
  // gets a line saying that the centre's part is awaited.
  if (r.outcome == ExamOutcome::passed) outcome->get_style_context()->add_class("passed");
  if (r.outcome == ExamOutcome::failed) outcome->get_style_context()->add_class("failed");
  auto* word = zrLabel(ExamDayLabels::outcome(t, r.outcome), {"exam-outcome-word"});
  word->set_name("exam-result-outcome-word");
  // The outcome in its large type wraps rather than widen the narrowest window.
  word->set_line_wrap(true);
  word->set_justify(Gtk::JUSTIFY_CENTER);
  outcome->pack_start(*word, Gtk::PACK_SHRINK);
  if (r.outcome == ExamOutcome::incomplete)
    outcome->pack_start(*zrLabel(t.text("examDayAwaitingCenter"), {"exam-body-text"}), Gtk::PACK_SHRINK);
  col->pack_start(*outcome, Gtk::PACK_SHRINK);
  const bool mobile = WindowResponsiveExt::isMobile(*this);
  auto* halves = Gtk::make_managed<Gtk::Box>(mobile ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL, 16);
  // Side by side the two halves share the width equally. Stacked on a mobile window, each keeps
  // the height it needs.
  halves->set_homogeneous(!mobile);
  auto half = [&](const std::string& name, const ExamHalfResult& h, const std::string& id) {
    auto* c = vbox(8);
    c->pack_start(*label(name, {"exam-bar-title"}), Gtk::PACK_SHRINK);
    c->pack_start(*label(fmt(h.points) + " / " + fmt(h.maxPoints) + t.text("examDayPointsUnit"), {"exam-body-text"},
                         id + "-points"),
                  Gtk::PACK_SHRINK);
    c->pack_start(*examPill(t.text(h.passed ? "examDayReached" : "examDayNotReached"),
                            h.passed ? "exam-pill-primary" : "exam-pill"),
                  Gtk::PACK_SHRINK);
    halves->pack_start(*examCard(c, {}, id), Gtk::PACK_EXPAND_WIDGET);
  };
  half(t.text("examDayWritten"), r.written, "exam-result-written");
  half(t.text("examDayOral"), r.oral, "exam-result-oral");
  col->pack_start(*halves, Gtk::PACK_SHRINK);
  col->pack_start(*label(t.text("examDayPassRule"), {"exam-small", "exam-muted"}), Gtk::PACK_SHRINK);
  if (!r.sections.empty()) {
    auto* list = vbox(8);
    bool first = true;
    for (const auto& s : r.sections) {
      // The separator goes before each row but the first, so 3 sections get 2 separators and none
      // at the edges.
      if (!first) {
        auto* sep = Gtk::make_managed<Gtk::Separator>();
        list->pack_start(*sep, Gtk::PACK_SHRINK);
      }
      first = false;
      auto* row = hbox(8);
      row->pack_start(
          *label(ExamDayLabels::skillName(t, s.skill) + " · Teil " + std::to_string(s.teil), {"exam-body-text"}),
          Gtk::PACK_EXPAND_WIDGET);
      // A section scored with 0 still shows its points; the waiting text appears only where no
      // points have been given yet.
      auto* right = s.points ? zrLabel(fmt(*s.points) + " / " + fmt(s.maxPoints), {"exam-body-text"})
                             : zrLabel(t.text("examDayAwaitingCenter"), {"exam-body-text", "exam-muted"});
      row->pack_end(*right, Gtk::PACK_SHRINK);
      list->pack_start(*row, Gtk::PACK_SHRINK);
    }
    col->pack_start(*examCard(list, {}, "exam-result-sections"), Gtk::PACK_SHRINK);
  }
  return scroller(*col, "exam-result-scroll");
}

// ---------------------------------------------------------------- notifications

std::pair<std::string, std::string> ExamDayNotificationsPage::lines(const ExamNotification& n) {
  const auto& t = examL10n();
  // A notification about a new exam without a readable opening date leaves the second line empty,
  // and onValue() then adds no label for it. Kinds not listed here fall through to the general
  // update text.
  if (n.kind == "EXAM_PUBLISHED") {
    std::string second;
    if (auto opens = examread::date(examread::at(n.payload, "opensAt")))
      second = t.text("examDayOpensPrefix") + ExamDayLabels::dateTime(examLanguageCode(), *opens);
    return {t.text("examDayNewExam") + shownText(examread::text(examread::at(n.payload, "name"))), second};
  }
  if (n.kind == "EXAM_RESULT_RELEASED") return {t.text("examDayResultAvailable"), t.text("examDayOpenForDetails")};
  return {t.text("examDayExamUpdate"), ""};
}

ExamDayNotificationsPage::ExamDayNotificationsPage()
    : ExamDayFrame("exam-notifications-page", examL10n().text("examDayNotifications")) {
  setBody(examSpinner());
  // The session list's badge keeps the value alive: a fresh read each time the page opens.
  C().invalidate(examNotificationsProvider);
  sub_ = C().listen(
      examNotificationsProvider,
      [this](const container::AsyncValue<ExamNotifications>*, const container::AsyncValue<ExamNotifications>& v) {
        onValue(v);
      },
      true);
}

ExamDayNotificationsPage::~ExamDayNotificationsPage() { alive_.kill(); }

void ExamDayNotificationsPage::onValue(const container::AsyncValue<ExamNotifications>& v) {
  const auto& t = examL10n();
  // The button for marking all as read is added again below only while something is unread, so the
  // previous one is removed first or it would pile up with each value. get_children() returns a
  // list of its own, which lets the loop remove widgets as it goes.
  for (auto* c : actions().get_children()) {
    actions().remove(*c);
    delete c;
  }
  // Only a first load shows the spinner. A reload that still carries the earlier value falls
  // through and draws that value again.
  if (v.isLoading() && !v.hasValue()) {
    setBody(examSpinner());
    return;
  }
  if (v.hasError() && !v.isLoading()) {
    setBody(examErrorView(
        ExamDayLabels::error(t, v.error()), [] { C().invalidate(examNotificationsProvider); },
        "exam-notifications-error"));
    return;
  }
  const auto* value = v.valueOrNull();
  // With neither a value nor an error to show, the body stays as it is.
  if (!value) return;
  if (value->unread > 0) {
    auto* all = Gtk::make_managed<Gtk::Button>(t.text("examDayMarkAllRead"));
    all->set_name("exam-notifications-mark-all");
    all->set_relief(Gtk::RELIEF_NONE);
    all->signal_clicked().connect([] {
      // The coroutine uses nothing of the page, so it may finish after the page has closed. A
      // failure is only logged, and the list is read again either way, so the page shows what the
      // server holds.
      auto job4 = []() -> async::Task<void> {
        try {
          co_await repo()->markAllNotificationsRead();
        } catch (...) {
          log::swallowed("exam day", "marking all notifications read");
        }
        C().invalidate(examNotificationsProvider);
      };
      async::spawn(job4(), "exam notifications read");
    });
    actions().pack_end(*all, Gtk::PACK_SHRINK);
    actions().show_all();
  }
  if (value->items.empty()) {
    setBody(examCenteredText(t.text("examDayNoNotifications"), "exam-notifications-empty"));
    return;
  }
  const double pad = WindowResponsiveExt::responsiveHorizontalPadding(*this);
  auto* col = vbox(8);
  col->set_margin_start(static_cast<int>(pad));
  col->set_margin_end(static_cast<int>(pad));
  col->set_margin_top(16);
  col->set_margin_bottom(16);
  for (const auto& n : value->items) {
    const bool unread = !n.readAt;
    auto [title, second] = lines(n);
    auto* row = hbox(12);
    auto* dot = Gtk::make_managed<Gtk::Box>();
    zrAddClasses(*dot, {"exam-dot"});
    if (!unread) dot->get_style_context()->add_class("read");
    dot->set_valign(Gtk::ALIGN_CENTER);
    dot->set_size_request(8, 8);
    row->pack_start(*dot, Gtk::PACK_SHRINK);
    auto* texts = vbox(4);
    auto* tl = label(title, {"exam-body-text"});
    tl->get_style_context()->add_class(unread ? "exam-unread" : "exam-read");
    texts->pack_start(*tl, Gtk::PACK_SHRINK);
    if (!second.empty()) texts->pack_start(*label(second, {"exam-small", "exam-muted"}), Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    // The notification is captured by value, since the list it comes from belongs to a provider
    // value that the next read replaces.
    col->pack_start(*examCard(
                        row, [this, n] { openNotification(n); }, "exam-notification-" + n.id),
                    Gtk::PACK_SHRINK);
  }
  setBody(scroller(*col, "exam-notifications-scroll"));
}

void ExamDayNotificationsPage::openNotification(ExamNotification n) {
  async::spawn(runOpen(std::move(n)), "exam notification");
}

async::Task<void> ExamDayNotificationsPage::runOpen(ExamNotification n) {
  auto alive = alive_.token();
  // Marking as read is a side step: when it fails, the notification still opens. One that was
  // already read skips the call and the reload.
  if (!n.readAt) {
    try {
      co_await repo()->markNotificationRead(n.id);
    } catch (...) {
      log::swallowed("exam day", "marking a notification read");
    }
    if (!alive) co_return;
    C().invalidate(examNotificationsProvider);
  }
  if (!alive) co_return;
  // Points into the payload of n, which is the coroutine's own parameter, so it stays valid across
  // the waits below.
  const auto* sid = examread::at(n.payload, "sessionId");
  if (n.kind == "EXAM_RESULT_RELEASED" && sid && sid->is_string()) {
    std::vector<ExamSessionSummary> sessions;
    try {
      // The notification names only a session, while the result page needs an attempt, so the
      // attempt is looked up in the session list. If that list can't be read, the learner stays on
      // the notifications.
      sessions = co_await C().future(examSessionsProvider);
    } catch (...) {
      co_return;
    }
    if (!alive) co_return;
    for (const auto& s : sessions) {
      if (s.sessionId == sid->get<std::string>() && s.attemptId) {
        router::Params params3{{"attemptId", *s.attemptId}};

        co_await examPush("examDayResult", params3);
        co_return;
      }
    }
  }
  // The session list is where everything else ends: other kinds, a payload without a session id,
  // and a session for which no attempt was found.
  examGo("examDay");
}

// ---------------------------------------------------------------- oral part

std::vector<int> ExamDaySpeakingPage::readSent(const std::optional<std::vector<std::string>>& stored) {
  std::vector<int> out;
  // Reads the stored part numbers up to the first entry that is not wholly a number, and skips
  // repeats. From "1", "1", "2x", "3" it returns only 1, because stoi reads one character of the
  // two in "2x" and the loop ends there.
  if (!stored) return out;
  for (const auto& e : *stored) {
    try {
      std::size_t used = 0;
      int n = std::stoi(e, &used);
      if (used != e.size()) break;
      if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    } catch (...) {
      break;
    }
  }
  return out;
}

ExamDaySpeakingPage::ExamDaySpeakingPage(std::string attemptId)
    : ExamDayFrame("exam-speaking-page", "Sprechen"), attemptId_(std::move(attemptId)) {
  // The text lives in this buffer and not in the view, so what the learner typed survives the
  // rebuilding of the page in render().
  buffer_ = Gtk::TextBuffer::create();
  // Without a factory stt_ stays null, and startUp() then settles on typed input.
  if (const auto& factory = C().read(speechToTextServiceFactoryProvider)) stt_ = factory();
  setBody(examSpinner());
  async::spawn(startUp(), "exam speaking start");
}

ExamDaySpeakingPage::~ExamDaySpeakingPage() {
  alive_.kill();
  if (!stt_) return;
  // A recording in progress is dropped; the service lives until its stop has run.
  stt_->setFinalTranscriptHandler({});
  // The service is handed over as a parameter, which the coroutine's frame owns. A capture would
  // be destroyed with the temporary lambda at the end of this statement.
  async::spawn(
      [](std::shared_ptr<SpeechToTextService> stt) -> async::Task<void> {
        try {
          co_await stt->setMicEnabled(false);
        } catch (...) {
          log::swallowed("exam day", "stopping the recognition of a closed oral part");
        }
      }(stt_),
      "exam speaking close");
}

async::Task<void> ExamDaySpeakingPage::startUp() {
  auto alive = alive_.token();
  // A record that can't be read counts as nothing sent. Sending such a part again does no harm to
  // the flow, since send() accepts the server's answer that it already has the part.
  try {
    sent_ = readSent(appPreferences().getStringList(sentKey(attemptId_)));
  } catch (...) {
    log::swallowed("exam day", "reading the sent oral parts");
  }
  bool available = false;
  if (auto stt = stt_) {
    // The recognition has 5 s to say whether it is there; silence or a failure means typed input.
    async::Completer<bool> answer;
    async::spawn(
        [](std::shared_ptr<SpeechToTextService> stt, async::Completer<bool> answer) -> async::Task<void> {
          try {
            answer.complete(co_await stt->initialize());
          } catch (...) {
            answer.complete(false);
          }
        }(stt, answer),
        "exam speaking recognition");
    async::Timer limit;
    limit.once(std::chrono::seconds(5), [answer]() mutable { answer.complete(false); });
    // Whichever comes first settles it: a true from the service after 2 s gives the microphone, no
    // answer by 5 s gives the text field.
    available = co_await answer.wait();
  }
  if (!alive) co_return;
  available_ = available;
  // Until this point render() returns at once, which leaves the spinner on view.
  ready_ = true;
  current_ = 1;
  advance();
}

void ExamDaySpeakingPage::advance() {
  // Selects the lowest part not yet sent: with 1 and 3 sent it is 2. When all three are sent,
  // current_ keeps its value and render() leaves out the input panel.
  for (int p = 1; p <= 3; ++p) {
    if (std::find(sent_.begin(), sent_.end(), p) == sent_.end()) {
      current_ = p;
      break;
    }
  }
  render();
}

void ExamDaySpeakingPage::render() {
  if (!ready_) return;
  const auto& t = examL10n();
  const double pad = WindowResponsiveExt::responsiveHorizontalPadding(*this);
  auto* col = vbox(12);
  col->set_margin_start(static_cast<int>(pad));
  col->set_margin_end(static_cast<int>(pad));
  col->set_margin_top(16);
  col->set_margin_bottom(16);
  col->pack_start(*label(t.text("examDaySpeakingIntro"), {"exam-body-text"}, "exam-speaking-intro"), Gtk::PACK_SHRINK);
  for (int p = 1; p <= 3; ++p) {
    const bool sent = std::find(sent_.begin(), sent_.end(), p) != sent_.end();
    auto* row = hbox(12);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(
        sent ? "object-select-symbolic" : (p == current_ ? "radio-checked-symbolic" : "radio-symbolic"),
        Gtk::ICON_SIZE_BUTTON);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    row->pack_start(*label("Teil " + std::to_string(p), {"exam-bar-title"}), Gtk::PACK_EXPAND_WIDGET);
    if (sent) row->pack_end(*examPill(t.text("examDaySentPill")), Gtk::PACK_SHRINK);
    std::function<void()> tap;
    // While recording or sending, the cards can't be tapped, so the part that the transcript
    // belongs to does not change under it.
    if (!sent && !sending_ && !listening_)
      tap = [this, p] {
        current_ = p;
        // The redraw replaces the card that was just tapped, so it waits until the click has been
        // handled. The page may close before then, hence the token.
        Glib::signal_idle().connect_once([this, alive = alive_.token()] {
          if (alive) render();
        });
      };
    col->pack_start(*examCard(row, tap, "exam-speaking-teil-" + std::to_string(p)), Gtk::PACK_SHRINK);
  }
  if (sent_.size() < 3) col->pack_start(available_ ? *microphonePanel() : *typedPanel(), Gtk::PACK_SHRINK);
  setBody(scroller(*col, "exam-speaking-scroll"));
}

Gtk::Widget* ExamDaySpeakingPage::microphonePanel() {
  const auto& t = examL10n();
  auto* panel = vbox(8);
  ZrPrimaryButtonProps p;
  p.label = t.text(listening_ ? "examDayStopAndReview" : "examDayStartSpeaking");
  p.leadingIcon = listening_ ? "media-playback-stop-symbolic" : "zr-mic-symbolic";
  if (listening_) p.backgroundColor = zrDefaultColors().error;
  // While a transcript is being sent the button gets no handler at all, which keeps a new
  // recording from starting.
  if (!sending_) {
    if (listening_) p.onPressed = [this] { async::spawn(stopListening(), "exam speaking stop"); };
    else p.onPressed = [this] { startListening(); };
  }
  auto* mic = Gtk::make_managed<ZrPrimaryButton>(p);
  examName(*mic, "exam-speaking-mic");
  panel->pack_start(*mic, Gtk::PACK_SHRINK);
  if (listening_)
    panel->pack_start(*label(t.text("examDayListening"), {"exam-small", "exam-muted"}, "exam-speaking-listening"),
                      Gtk::PACK_SHRINK);
  return panel;
}

Gtk::Widget* ExamDaySpeakingPage::typedPanel() {
  const auto& t = examL10n();
  auto* panel = vbox(12);
  panel->pack_start(*label(t.text("examDayTypedNotice"), {"exam-small", "exam-muted"}), Gtk::PACK_SHRINK);
  auto* frame = Gtk::make_managed<Gtk::Frame>();
  // Each redraw makes a new view on the same buffer, so the text carries over.
  auto* view = Gtk::make_managed<Gtk::TextView>(buffer_);
  view->set_name("exam-speaking-text");
  view->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  // Tab moves the focus on to the send button and does not enter a tab character in the text.
  view->set_accepts_tab(false);
  view->set_size_request(-1, 4 * 22);
  view->set_left_margin(8);
  view->set_right_margin(8);
  view->set_top_margin(8);
  view->set_bottom_margin(8);
  view->get_accessible()->set_name(t.text("examDayTypedHint"));
  view->set_tooltip_text(t.text("examDayTypedHint"));
  frame->add(*view);
  panel->pack_start(*frame, Gtk::PACK_SHRINK);
  ZrPrimaryButtonProps p;
  p.label = t.text("examDaySend");
  p.isLoading = sending_;
  if (!sending_) p.onPressed = [this] { review(); };
  auto* send = Gtk::make_managed<ZrPrimaryButton>(p);
  examName(*send, "exam-speaking-send");
  panel->pack_start(*send, Gtk::PACK_SHRINK);
  return panel;
}

void ExamDaySpeakingPage::startListening() {
  if (!stt_ || listening_ || sending_) return;
  // Each recording starts empty, so texts of an earlier one that was not sent don't end up in the
  // new transcript.
  segments_.clear();
  // Set before the microphone is turned on, so that no early text is missed. The service can
  // outlive the page, so the handler tests the token.
  stt_->setFinalTranscriptHandler([this, alive = alive_.token()](const std::string& text) {
    if (alive) segments_.push_back(text);
  });
  // Set before the wait, so that the button turns into the stop button at once and a second start
  // is refused.
  listening_ = true;
  render();
  async::spawn(
      [](ExamDaySpeakingPage* self, async::LivenessToken alive,
         std::shared_ptr<SpeechToTextService> stt) -> async::Task<void> {
        try {
          co_await stt->setMicEnabled(true);
        } catch (...) {
          log::swallowed("exam day", "starting the recognition");
          if (!alive) co_return;
          // The recording never began, so the page goes back to offering the start button.
          self->listening_ = false;
          self->render();
        }
      }(this, alive_.token(), stt_),
      "exam speaking listen");
}

async::Task<void> ExamDaySpeakingPage::stopListening() {
  auto alive = alive_.token();
  auto stt = stt_;
  // listening_ stays true until the stop has finished, so it is stopping_ that turns away a second
  // press in between.
  if (!stt || !listening_ || stopping_) co_return;
  stopping_ = true;
  try {
    co_await stt->setMicEnabled(false);  // its last text already reached the handler
  } catch (...) {
    log::swallowed("exam day", "stopping the recognition");
  }
  // The handler belongs to the service and not to the page, so it is removed even when the page
  // has gone during the wait.
  stt->setFinalTranscriptHandler({});
  if (!alive) co_return;
  stopping_ = false;
  listening_ = false;
  render();
  std::string joined;
  // The pieces are joined with single spaces: "Guten Tag" and "ich bin da" become "Guten Tag ich
  // bin da". Testing the joined text avoids a space at the front.
  for (const auto& s : segments_) joined += (joined.empty() ? "" : " ") + s;
  // Trims both ends. For two spaces, "ja" and one space, b is 2 and e is 3, so 2 characters are
  // kept. Text of nothing but white space becomes empty, which runReview() turns away.
  auto b = joined.find_first_not_of(" \t\r\n");
  auto e = joined.find_last_not_of(" \t\r\n");
  joined = b == std::string::npos ? std::string() : joined.substr(b, e - b + 1);
  co_await runReview(std::move(joined));
}

void ExamDaySpeakingPage::review() {
  auto text = std::string(buffer_->get_text());
  // At most 10,000 characters are sent (a typed transcript longer than that is cut).
  Glib::ustring u(text);
  if (u.size() > static_cast<Glib::ustring::size_type>(kMaxTranscript)) text = u.substr(0, kMaxTranscript);
  auto b = text.find_first_not_of(" \t\r\n");
  auto e = text.find_last_not_of(" \t\r\n");
  text = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
  async::spawn(runReview(std::move(text)), "exam speaking review");
}

async::Task<void> ExamDaySpeakingPage::runReview(std::string transcript) {
  auto alive = alive_.token();
  const auto& t = examL10n();
  // Spoken and typed text both pass through here, so this one test keeps an empty transcript from
  // being sent.
  if (transcript.empty()) {
    ZrSnackBar::showInfo(this, t.text("examDayEmptyTranscript"));
    co_return;
  }
  DialogSpec spec;
  spec.icon = "object-select-symbolic";
  spec.title = t.text("examDaySendTitle");
  spec.message = t.text("examDaySendText");
  spec.primary = t.text("examDaySend");
  spec.secondary = t.text("examDayCancel");
  auto chosen = co_await showDialog(spec);
  // Cancelling or closing the dialog sends nothing, and typed text stays in the buffer.
  if (!alive || chosen != std::optional<bool>(true)) co_return;
  co_await send(std::move(transcript));
}

async::Task<void> ExamDaySpeakingPage::send(std::string transcript) {
  auto alive = alive_.token();
  const auto& t = examL10n();
  // Fixed before the wait, so the part that is marked afterwards is the one that was submitted.
  const int part = current_;
  sending_ = true;
  render();
  std::exception_ptr failure;
  bool already = false;
  try {
    co_await repo()->submitSpeaking(attemptId_, part, transcript);
  } catch (const ExamApiException& e) {
    // The server already has this part, so the answer counts as success: the part is marked as
    // sent and the page moves on, which also repairs a local record that had missed it.
    if (e.code() == "EXAM_TEIL_ALREADY_EVALUATED") already = true;
    else failure = std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive) co_return;
  sending_ = false;
  if (!failure) {
    markSent(part);
    // When the part had been sent earlier, this text was not taken, so it stays in the field.
    if (!already) buffer_->set_text("");
    if (already) ZrSnackBar::showInfo(this, t.text("examDayAlreadySent"));
    else ZrSnackBar::showSuccess(this, t.text("examDaySentSuccess"));
    advance();
    co_return;
  }
  ZrSnackBar::showError(this, ExamDayLabels::error(t, failure));
  // No part is marked and the buffer is untouched, so the learner can try the same part again.
  render();
}

void ExamDaySpeakingPage::markSent(int part) {
  // The list in memory changes first and is then stored as a whole. If storing fails, the part
  // still counts as sent while this page is open.
  if (std::find(sent_.begin(), sent_.end(), part) == sent_.end()) sent_.push_back(part);
  std::vector<std::string> stored;
  for (int p : sent_) stored.push_back(std::to_string(p));
  try {
    auto& prefs = appPreferences();
    prefs.setStringList(sentKey(attemptId_), stored);
    // Writing out the preferences happens in the background, so the page doesn't wait for it. The
    // coroutine holds a bare pointer to the store, which has to outlive the flush.
    auto job5 = [](prefs::PreferenceStore* p) -> async::Task<void> {
      try {
        co_await p->flush();
      } catch (...) {
        log::swallowed("exam day", "storing the sent oral parts");
      }
    };
    async::spawn(job5(&prefs), "exam speaking sent");
  } catch (...) {
    log::swallowed("exam day", "storing the sent oral parts");
  }
}

}  // namespace sorvani::app
