/*
 * Takes the learner through a writing exercise: choosing a type, configuring, preparing, writing
 * and sending, and reading the correction. Pages pass each other only route parameters; what they
 * share sits in container providers, such as the preparation session whose point order and
 * checklist the exercise page reads back. They draw from provider values and refresh when those
 * change. Coroutines and idle callbacks that come back to a page carry a liveness token and ask it
 * before they touch the page. The registration at the end ties each page to its name.
 */
#include "app/features/writing/presentation/writing_pages.h"

#include "app/models/logging/log.h"
#include "app/storage/process_stores.h"
#include "app/ui/utils/exams_module_navigation.h"

#include <algorithm>

#include "app/foundation/analytics/analytics_providers.h"
#include "app/foundation/analytics/analytics_service.h"
#include "app/foundation/extensions/context_ext.h"
#include "app/network/network_error_l10n.h"
#include "app/ui/router/app_router.h"
#include "app/ui/router/page_registry.h"
#include "app/storage/session/session_end.h"
#include "app/storage/vx_secure_storage.h"
#include "app/sync/attempt_id.h"
#include "app/sync/post_submit_with_attempt_id.h"
#include "app/foundation/utils/time_format.h"
#include "app/features/writing/domain/writing_tour_samples.h"
#include "app/features/writing/presentation/writing_panels.h"
#include "app/features/writing/presentation/writing_result_view.h"
#include "app/features/writing/presentation/writing_style.h"
#include "app/features/writing/writing_feature.h"
#include "app/ui/utils/prep_tips_navigation.h"
#include "app/ui/widgets/zr_buttons.h"
#include "app/ui/widgets/zr_module_pages.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_style.h"
#include "app/foundation/providers/product_tour.h"
#include "app/ui/widgets/product_tour_overlay.h"
#include "app/foundation/providers/modelltests_providers.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

namespace {

// Fetched at each use and not kept, so a text follows whatever localisation the scope holds at
// that moment.
const AppLocalizations& L() { return AppScope::instance().l10n(); }

// The inner lambda takes the task as a parameter because a coroutine's parameters live in its
// frame, while captures would die with the temporary lambda once it suspends.
void detach(async::Task<router::PopResult> t) {
  async::spawn([](async::Task<router::PopResult> t) -> async::Task<void> { co_await std::move(t); }(std::move(t)),
               "navigation");
}
void pushNamed(const std::string& name, router::Params query) {
  if (auto* r = rootRouter()) detach(r->pushNamed(name, {}, std::move(query)));
}
// When the page is the only one on the stack there is nothing to pop, so the router is sent to the
// named route instead.
void goBackOr(const std::string& name) {
  auto* r = rootRouter();
  if (!r) return;
  if (r->canPop()) r->pop();
  else r->goNamed(name);
}
// Looks at the route at the moment of the call. rfind at position 0 is a prefix test, and the
// slash in it keeps neighbours out: "/exams/7" counts, "/examsold" does not.
bool underExams() {
  auto* r = rootRouter();
  if (!r) return false;
  const auto& p = r->currentState().path;
  return p == "/exams" || p.rfind("/exams/", 0) == 0;
}

Gtk::Label* label(const std::string& t, std::initializer_list<const char*> classes = {}) {
  auto* l = zrLabel(t, classes);
  l->set_xalign(0);
  l->set_line_wrap(true);
  l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  return l;
}

// App bar: "Leave" at the start, the title, and an optional timer at the end.
Gtk::Box* appBar(const std::string& title, std::function<void()> onLeave, Gtk::Label** timerOut, bool centred) {
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  zrAddClasses(*bar, {"zr-writing-appbar"});
  auto* leave = Gtk::make_managed<Gtk::Button>(L().text("writingLeave"));
  leave->set_relief(Gtk::RELIEF_NONE);
  leave->set_name("writing-leave");
  leave->signal_clicked().connect(std::move(onLeave));
  bar->pack_start(*leave, Gtk::PACK_SHRINK);
  auto* t = zrLabel(title, {"zr-title-large", "zr-bold"});
  t->set_name("writing-title");
  // The title gives way beside the leave button at the narrowest width.
  t->set_ellipsize(Pango::ELLIPSIZE_END);
  // The exercise page asks for a centred title in both modes; with its timer the title goes to the
  // left, without it to the centre.
  if (centred && !timerOut) {
    bar->set_center_widget(*t);
  } else {
    t->set_xalign(0);
    bar->pack_start(*t, Gtk::PACK_SHRINK);
  }
  if (timerOut) {
    auto* timer = zrLabel("", {"zr-title-large", "zr-writing-timer"});
    timer->set_name("writing-timer");
    bar->pack_end(*timer, Gtk::PACK_SHRINK);
    *timerOut = timer;
  }
  return bar;
}

// ---- hub ----

Gtk::Widget* buildHub(container::Container& c) {
  // Runs again when a watched provider changes and returns a fresh page, so nothing built in here
  // may be kept outside the builder.
  return Gtk::make_managed<container::gtk::Consumer>(c, [&c](container::Watcher& w) -> Gtk::Widget* {
    ZrModuleExerciseTypePageProps p;
    w.watch(writingRefreshOnReconnectProvider);
    p.exerciseTypes = w.watch(writingExerciseTypesProvider);
    p.data.title = "Schreiben";
    p.data.subtitle = L().text("writingHubSubtitle");
    p.data.moduleKey = "schreiben";
    p.data.eyebrow = L().text("writingHubEyebrow");
    p.data.partLabelBuilder = [](int n) { return L().schreibenPart(n); };
    p.data.progressLabel = L().text("writingProgress");
    p.data.icon = "document-edit-symbolic";
    p.data.stateTitle = L().text("writingExerciseType");
    p.data.showProgress = true;
    p.onBack = [] {
      if (auto* r = rootRouter()) r->goNamed("ueben");
    };
    p.onRetry = [&c] {
      auto& container = c;  // Taken out first: the first invalidation may redraw the page and drop this callback.
      retryFailedModelltestOfTheWeek(container);
      container.invalidate(writingExerciseTypesProvider);
    };
    p.onSelectType = [](const std::string& id) { pushNamed("writingConfig", {{"type", id}}); };
    return Gtk::make_managed<ZrModuleExerciseTypePage>(p);
  });
}

// ---- configuration ----

class WritingConfigPage : public Gtk::Box {
 public:
  WritingConfigPage(container::Container& c, std::string type)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL), c_(c), type_(type) {
    set_name("writing-config-page");
    // Fixed for the life of the page. It changes the start label, hides the mode toggle and forces
    // an untimed start under the exams routes.
    viewOnly_ = underExams();
    // The value is dropped: the read is made for what building the provider sets going, as with
    // the payload on the next line.
    c_.read(writingCorrectionWsBinderProvider);
    (void)c_.read(writingExercisePayloadProvider(type_));  // loaded ahead of the session
    ZrModuleConfigPageProps p;
    p.exerciseTypes = c_.read(writingExerciseTypesProvider);
    p.selectedTypeId = type_;
    p.attempts = c_.read(writingAttemptsProvider(type_));
    auto& d = p.data;
    d.underDevelopmentText = L().text("writingUnderDevelopment");
    d.networkErrorText = L().text("writingNetworkError");
    d.retryLabel = L().text("writingRetryLoad");
    d.partLabelBuilder = [](int n) { return L().schreibenPart(n); };
    d.configTitle = L().text("writingConfiguration");
    d.practiceLabel = L().text("writingTraining");
    d.examLabel = L().text("writingTimed");
    d.practiceDescription = L().text("writingPracticeDescription");
    d.examDescription = L().text("writingTimedDescription");
    d.historyTitle = L().text("writingHistory");
    d.noAttemptsTitle = L().text("writingNoAttempts");
    d.noAttemptsSubtitle = L().text("writingStartFirst");
    d.startLabel = L().text(viewOnly_ ? "writingViewExercise" : "writingStartExercise");
    d.durationLabel = L().text("writingDuration");
    d.showModeToggle = !viewOnly_;
    d.moduleKey = "schreiben";
    // Timed is preselected even where the toggle is hidden; onStart therefore combines the
    // reported mode with !viewOnly_, so a view-only start is passed on as untimed whatever the
    // page reports.
    p.initialExamMode = true;
    p.onBack = [] {
      if (auto* r = rootRouter()) r->pop();
    };
    p.onRetry = [this] {
      auto* self = this;  // Taken out first: the first invalidation may redraw the page and drop this callback.
      retryFailedModelltestOfTheWeek(self->c_);
      self->c_.invalidate(writingExerciseTypesProvider);
      self->c_.invalidate(writingExercisePayloadProvider(self->type_));
    };
    p.onStart = [this](bool timed) {
      if (underExams()) {
        // The catalogue's route names the module and the part the exercise belongs to.
        ExamsModuleNavigation::pushExercise(ExamsNavContext::current(), !viewOnly_ && timed, type_);
        return;
      }
      pushNamed("writingPrep", {{"type", type_}, {"timed", timed ? "true" : "false"}});
    };
    p.onOpenAttempt = [this](const ExerciseAttempt& a) { openAttempt(a.id); };
    page_ = Gtk::make_managed<ZrModuleConfigPage>(p);
    pack_start(*page_, Gtk::PACK_EXPAND_WIDGET);
    // The page was built from the values read above; later changes reach it through its setters,
    // so the widget stays in place instead of being rebuilt.
    container::gtk::listenWhileAlive(*this, c_, writingExerciseTypesProvider,
                                     [this](const auto*, const auto& v) { page_->setExerciseTypes(v); });
    container::gtk::listenWhileAlive(*this, c_, writingAttemptsProvider(type_),
                                     [this](const auto*, const auto& v) { page_->setAttempts(v); });
    show_all();
  }

 private:
  // Looks in the local store first and asks the service only when nothing is stored. If both come
  // back empty the learner gets a notice; an exception from either ends it silently. The
  // correction itself is not handed on: its provider is invalidated and the result page reads it
  // by the same id and type.
  void openAttempt(std::string attemptId) {
    async::spawn(
        [](WritingConfigPage* self, async::LivenessToken alive, std::string id, std::string type) -> async::Task<void> {
          std::optional<WritingCorrectionResult> r;
          try {
            auto store = self->c_.read(writingCorrectionLocalStorageProvider);
            r = co_await store->getCorrection(id, type);
            // The page may have been closed during the wait, so self must not be used before this
            // check, not even to reach the service.
            if (!alive) co_return;
            if (!r) r = co_await self->c_.read(writingServiceProvider)->fetchCorrectionResult(id, type);
          } catch (...) {
            co_return;  // a failed history fetch opens nothing
          }
          if (!alive) co_return;
          if (!r) {
            ZrSnackBar::showInfo(self, L().text("writingCorrectionUnavailable"));
            co_return;
          }
          // Comes before the push, so the result page does not start from a value or an error left
          // by an earlier visit.
          self->c_.invalidate(writingCorrectionResultProvider(WritingCorrectionKey{id, type}));
          pushNamed("writingCorrectionResult", {{"type", type}, {"attemptId", id}});
        }(this, alive_.token(), attemptId, type_),
        "open attempt");
  }

  container::Container& c_;
  std::string type_;
  bool viewOnly_ = false;
  ZrModuleConfigPage* page_ = nullptr;
  // Hands out the tokens by which openAttempt learns, after each wait, whether the page still
  // exists.
  async::Liveness alive_;
};

// ---- correction result ----

class WritingCorrectionResultPage : public Gtk::ScrolledWindow {
 public:
  WritingCorrectionResultPage(container::Container& c, std::string type, std::string attemptId, bool embedded)
      : c_(c), type_(std::move(type)), attemptId_(std::move(attemptId)), embedded_(embedded) {
    ensureWritingStyles();
    set_name("writing-correction-result-page");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    zrAddClasses(*this, {"zr-page"});
    holder_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    add(*holder_);
    auto key = WritingCorrectionKey{attemptId_, type_};
    container::gtk::listenWhileAlive(*this, c_, writingCorrectionResultProvider(key),
                                     [this](const auto*, const auto&) { render(); });
    // New attempts go into the view that is already there. While the spinner or the message is
    // shown there is no view, and the next render reads the attempts itself.
    container::gtk::listenWhileAlive(*this, c_, writingAttemptsProvider(type_), [this](const auto*, const auto& v) {
      if (view_) view_->setAttempts(v.valueOrNull() ? *v.valueOrNull() : std::vector<ExerciseAttempt>{});
    });
    render();
    show_all();
  }

 private:
  // Draws one of three states: a spinner while loading with no earlier value, a message for an
  // error or an absent correction, otherwise the result. A reload that still has its old value
  // keeps the result on screen instead of falling back to the spinner.
  void render() {
    const auto& v = c_.read(writingCorrectionResultProvider(WritingCorrectionKey{attemptId_, type_}));
    // gtkmm keeps a managed widget alive when it is taken out of its container, so each child is
    // deleted by hand. get_children returns its own vector, so removing inside the loop is fine.
    for (auto* ch : holder_->get_children()) holder_->remove(*ch), delete ch;
    // The view was just deleted with the other children; a stale pointer would let the attempts
    // listener call into it while the spinner or the message is shown.
    view_ = nullptr;
    double pad = WindowResponsiveExt::responsiveHorizontalPadding(*this);
    // A width that gives no positive padding falls back to 24, so the content never touches the
    // edge.
    if (pad <= 0) pad = 24;
    if (v.isLoading() && !v.hasValue()) {
      auto* sp = Gtk::make_managed<Gtk::Spinner>();
      sp->start();
      sp->set_vexpand(true);
      holder_->pack_start(*sp, Gtk::PACK_EXPAND_WIDGET);
    } else if (v.hasError() || !v.valueOrNull() || !*v.valueOrNull()) {
      auto* t = zrLabel(L().text("writingCorrectionUnavailable"), {"zr-body-large"});
      t->set_name("writing-correction-unavailable");
      t->set_margin_start(static_cast<int>(pad));
      t->set_margin_end(static_cast<int>(pad));
      t->set_line_wrap(true);
      t->set_vexpand(true);
      holder_->pack_start(*t, Gtk::PACK_EXPAND_WIDGET);
    } else {
      const auto& attempts = c_.read(writingAttemptsProvider(type_));
      WritingResultViewProps p;
      // Two steps: the pointer from valueOrNull, then the optional it points to. The branch above
      // has already ruled out both being empty.
      p.result = **v.valueOrNull();
      p.attempts =
          attempts.valueOrNull() && !attempts.hasError() ? *attempts.valueOrNull() : std::vector<ExerciseAttempt>{};
      p.passMark = 60;
      // Taken once per drawing and captured by value: it decides where "leave" goes, and under the
      // exams routes no retry callback is set.
      bool exams = underExams();
      p.onLeave = [exams] {
        if (exams) {
          if (auto* r = rootRouter()) r->goNamed("exams");
          return;
        }
        goBackOr("writing");
      };
      if (!exams) p.onRetry = [type = type_] { pushNamed("writingExercise", {{"type", type}}); };
      // The type is copied into the callback, which therefore does not need the page.
      p.onOpenTips = [type = type_] { PrepTipsNavigation::openForModule(nullptr, "schreiben", type); };
      p.verdictOnly = embedded_;
      // The view keeps the page's margins itself.
      view_ = Gtk::make_managed<WritingResultView>(p);
      holder_->pack_start(*view_, embedded_ ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);
    }
    holder_->show_all();
  }
  container::Container& c_;
  std::string type_, attemptId_;
  bool embedded_;
  Gtk::Box* holder_ = nullptr;
  WritingResultView* view_ = nullptr;
};

}  // namespace

// Parts "1" and "2" have titles of their own; other ids are read as a number, so "3" gives part 3.
// An id that is empty, has nine or more characters or contains a non-digit gives part 0. Eight
// digits are at most 99999999, which fits an int, so neither the parse nor the cast can overflow.
std::string writingTeilAppBarTitle(const std::string& partId) {
  if (partId == "1") return L().text("writingTitleEmail");
  if (partId == "2") return L().text("writingTitleBeitrag");
  long long n = 0;
  bool digits = !partId.empty() && partId.size() < 9 && std::all_of(partId.begin(), partId.end(), ::isdigit);
  if (digits) n = std::stoll(partId);
  return L().schreibenPart(static_cast<int>(n));
}

// ---- preparation ----

WritingVorbereitungPage::WritingVorbereitungPage(container::Container& c, std::string type, bool timed)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), c_(c), type_(std::move(type)), timed_(timed) {
  ensureWritingStyles();
  set_name("writing-prep-page");
  zrAddClasses(*this, {"zr-page"});
  // The two flags close the ways forward: ensureSession returns on started_, tick and finish on
  // finishing_. Killing the liveness also turns idle callbacks that are already queued into
  // no-ops.
  sessionEnd_ = onSessionEnded(c_, [this] {
    started_ = finishing_ = true;  // nothing starts the clock or leaves for the exercise now
    timer_.cancel();
    alive_.kill();
  });
  pack_start(*appBar(
                 L().text("writingPrepTitle"), [this] { quit(); }, &timerLabel_, false),
             Gtk::PACK_SHRINK);
  body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);
  container::gtk::listenWhileAlive(*this, c_, writingExercisePayloadProvider(type_),
                                   [this](const auto*, const auto&) { onTask(); });
  // The listener reports changes; a payload that is already loaded, or still loading, is drawn by
  // this direct call.
  onTask();
  show_all();
}

// The tick callback holds a plain this without a token, so the timer has to stop before the page
// goes.
WritingVorbereitungPage::~WritingVorbereitungPage() { timer_.cancel(); }

// Runs for each payload change. started_ stays false until the idle callback has run, so two quick
// changes can queue two callbacks; ensureSession lets only the first one through.
void WritingVorbereitungPage::onTask() {
  const auto& v = c_.read(writingExercisePayloadProvider(type_));
  if (const auto* p = v.valueOrNull(); p && !v.hasError() && !started_) {
    // A duration of 0 or less becomes 120 seconds. renderTimer has the same fallback, and the two
    // must agree or the clock would jump when the session starts.
    int secs = p->prepDurationSeconds > 0 ? p->prepDurationSeconds : 120;
    reminder_ = p->closingReminder;
    // Copied, because the provider may replace its value before the idle callback runs.
    auto points = p->bulletPoints;
    auto checklist = p->registerChecklist;
    auto alive = alive_.token();
    // After the frame that shows the loaded task.
    Glib::signal_idle().connect_once([this, alive, secs, points, checklist] {
      if (alive) ensureSession(secs, points, checklist);
    });
  }
  renderTimer();
  renderBody();
}

// Creates the session once, publishes it where the exercise page will look for it, and starts the
// clock. Setting remaining_ from its initial -1 is what switches renderTimer from the planned time
// to the running one.
void WritingVorbereitungPage::ensureSession(int prepSeconds, const std::vector<std::string>& points,
                                            const std::vector<std::string>& checklist) {
  if (started_) return;
  started_ = true;
  session_ = std::make_shared<WritingPrepSession>(points, prepSeconds, checklist, type_);
  c_.read(writingPrepSessionProvider.notifier()).set(session_);
  remaining_ = session_->prepSeconds;
  timer_.cancel();
  timer_.periodic(std::chrono::seconds(1), [this] { tick(); });
  renderTimer();
  renderBody();
}

// Leaves on the tick that would otherwise show zero: with 2 seconds left, one tick shows 1 and the
// next calls finish, so n seconds still take n ticks.
void WritingVorbereitungPage::tick() {
  if (finishing_) return;
  if (remaining_ > 1) {
    --remaining_;
    renderTimer();
  } else {
    finish();
  }
}

// Before the session exists remaining_ is negative, and the clock shows the time the task plans
// for, or 120 seconds while that is unknown.
void WritingVorbereitungPage::renderTimer() {
  int shown = remaining_;
  if (shown < 0) {
    const auto& v = c_.read(writingExercisePayloadProvider(type_));
    shown = v.valueOrNull() && !v.hasError() ? v.valueOrNull()->prepDurationSeconds : 120;
    if (shown <= 0) shown = 120;
  }
  if (timerLabel_) timerLabel_->set_text(formatTimerDisplay(shown));
}

// Reached from the button and from the clock; finishing_ lets only the first of them through. The
// session stays in its provider, unlike in quit, because the exercise page takes the point order
// and checklist from it. The route is replaced and not pushed, so going back from the exercise
// does not land on the preparation.
void WritingVorbereitungPage::finish() {
  if (finishing_) return;
  finishing_ = true;
  timer_.cancel();
  if (session_) {
    session_->complete();
    c_.read(writingPrepSessionProvider.notifier()).set(session_);
  }
  if (auto* r = rootRouter())
    r->replaceNamed("writingExercise", {}, {{"type", type_}, {"timed", timed_ ? "true" : "false"}});
}

void WritingVorbereitungPage::quit() {
  if (finishing_) return;
  // The session is withdrawn only if the provider still holds this page's own; one published by
  // another page is left alone. Otherwise the order of an abandoned preparation would remain there
  // for the exercise page to read.
  auto& n = c_.read(writingPrepSessionProvider.notifier());
  if (session_ && n.state() == session_) n.set(nullptr);
  timer_.cancel();
  if (auto* r = rootRouter()) r->pop();
}

// Both positions refer to the list before the move: from is a row and to is a gap, where 0 lies
// before the first row and n after the last. The rebuild afterwards is needed because each row's
// handlers hold its old index.
void WritingVorbereitungPage::moveBullet(int from, int to) {
  if (!session_) return;
  session_->reorder(from, to);
  c_.read(writingPrepSessionProvider.notifier()).set(session_);
  renderBody();
}

// Rebuilds the whole body: the error text, the spinner, or the plan once there is a session. An
// existing session outweighs a later payload error, so the plan does not vanish while the learner
// works on it. The rebuild deletes the rows, so a row's own signal handler must not call it
// directly.
void WritingVorbereitungPage::renderBody() {
  for (auto* ch : body_->get_children()) body_->remove(*ch), delete ch;
  const auto& v = c_.read(writingExercisePayloadProvider(type_));
  if (v.hasError() && !session_) {
    auto* t = zrLabel(L().text("writingNetworkError"), {"zr-body-large"});
    t->set_vexpand(true);
    body_->pack_start(*t, Gtk::PACK_EXPAND_WIDGET);
    body_->show_all();
    return;
  }
  if (!session_) {
    auto* sp = Gtk::make_managed<Gtk::Spinner>();
    sp->start();
    sp->set_vexpand(true);
    body_->pack_start(*sp, Gtk::PACK_EXPAND_WIDGET);
    body_->show_all();
    return;
  }
  double pad = WindowResponsiveExt::responsiveHorizontalPadding(*this);
  if (pad <= 0) pad = 24;
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  col->set_margin_start(static_cast<int>(pad));
  col->set_margin_end(static_cast<int>(pad));
  col->set_margin_top(16);
  col->set_margin_bottom(16);
  if (!isBlank(reminder_))
    col->pack_start(*label(trimmed(reminder_), {"zr-body-large", "zr-writing-italic"}), Gtk::PACK_SHRINK);
  const auto& order = session_->bulletOrder;
  if (!order.empty()) {
    col->pack_start(*label(L().text("writingPrepPoints"), {"zr-title-medium", "zr-bold"}), Gtk::PACK_SHRINK);
    // The handles offer and the rows accept this same target, and only within the application, so
    // a drag from another program is not taken for a point.
    static const std::vector<Gtk::TargetEntry> targets{
        Gtk::TargetEntry("application/x-writing-point", Gtk::TARGET_SAME_APP, 0)};
    for (int i = 0; i < static_cast<int>(order.size()); ++i) {
      auto* ev = Gtk::make_managed<Gtk::EventBox>();
      ev->set_name("prep-bullet-" + order[i]);
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
      zrAddClasses(*row, {"zr-writing-row"});
      auto* handle = Gtk::make_managed<Gtk::Button>();
      handle->set_image_from_icon_name("open-menu-symbolic", Gtk::ICON_SIZE_BUTTON);
      handle->set_relief(Gtk::RELIEF_NONE);
      handle->set_name("prep-handle-" + std::to_string(i));
      zrAccessible(handle, L().text("writingMoveUp") + " / " + L().text("writingMoveDown") + ": " + order[i]);
      handle->set_tooltip_text(L().text("writingMoveUp") + " / " + L().text("writingMoveDown") + " (Alt+↑/↓)");
      handle->drag_source_set(targets, Gdk::BUTTON1_MASK, Gdk::ACTION_MOVE);
      // The drag carries the row index as text, which the drop handler parses back into a number.
      handle->signal_drag_data_get().connect(
          [i](const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& data, guint, guint) {
            data.set("application/x-writing-point", std::to_string(i));
          });
      // Connected ahead of the button's default handler, so a handled Alt+arrow returns true and
      // goes no further; other keys return false and act as usual.
      handle->signal_key_press_event().connect(
          [this, i, n = static_cast<int>(order.size())](GdkEventKey* e) {
            bool up = e->keyval == GDK_KEY_Up, down = e->keyval == GDK_KEY_Down;
            if (!(e->state & GDK_MOD1_MASK) || !(up || down)) return false;
            // With four points, row 1 moved down gives 3, the gap behind row 2 counted while row 1
            // is still in place; moved up it gives 0. focusIndex_ below counts the finished rows
            // instead, so it becomes 2 or 0.
            int to = up ? i - 1 : i + 2;  // the list's target convention
            // At either end nothing moves, but the key is still consumed, so Alt+arrow does not
            // carry the focus to another widget.
            if ((up && i == 0) || (down && i == n - 1)) return true;
            // Remembers where the point will land, so that the handle built there takes the focus
            // and repeated presses keep moving the same point.
            focusIndex_ = up ? i - 1 : i + 1;
            auto alive = alive_.token();
            Glib::signal_idle().connect_once([this, alive, i, to] {
              if (alive) moveBullet(i, to);  // the rebuild replaces this handle
            });
            return true;
          },
          false);
      row->pack_start(*handle, Gtk::PACK_SHRINK);
      auto* t = label(std::to_string(i + 1) + ". " + order[i], {"zr-body-large"});
      row->pack_start(*t, Gtk::PACK_EXPAND_WIDGET);
      ev->add(*row);
      ev->drag_dest_set(targets, Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_MOVE);
      ev->signal_drag_data_received().connect([this, i, ev](const Glib::RefPtr<Gdk::DragContext>& ctx, int, int y,
                                                            const Gtk::SelectionData& data, guint, guint time) {
        int from = -1;
        try {
          from = std::stoi(data.get_data_as_string());
        } catch (...) {
          // Not a row index: nothing was dragged from this list.
        }
        // The upper half of a row means before it, the lower half after it: on row 2 with height
        // 40, y = 10 gives 2 and y = 30 gives 3.
        int to = y < ev->get_allocated_height() / 2 ? i : i + 1;
        ctx->drag_finish(from >= 0, false, time);
        if (from < 0) return;
        // Deferred because the rebuild deletes the row whose drop handler is still running.
        auto alive = alive_.token();
        Glib::signal_idle().connect_once([this, alive, from, to] {
          if (alive) moveBullet(from, to);
        });
      });
      col->pack_start(*ev, Gtk::PACK_SHRINK);
      // The focus is taken in an idle callback, when the new rows have been added to the page and
      // shown.
      if (i == focusIndex_) {
        auto alive = alive_.token();
        Glib::signal_idle().connect_once([alive, handle] {
          if (alive) handle->grab_focus();
        });
      }
    }
    // Used once: a later rebuild, such as the one after a drag, must not pull the focus to this
    // row again.
    focusIndex_ = -1;
  }
  if (!session_->checklistItems.empty()) {
    col->pack_start(*label(L().text("writingChecklist"), {"zr-title-medium", "zr-bold"}), Gtk::PACK_SHRINK);
    for (const auto& item : session_->checklistItems) {
      auto* cb = Gtk::make_managed<Gtk::CheckButton>(item);
      cb->set_name("prep-check-" + item);
      cb->set_active(session_->isChecked(item));
      // Connected after set_active on purpose: otherwise restoring a ticked item during a rebuild
      // would fire this handler and toggle the item in the session. A toggle needs no rebuild,
      // since the box already shows its new state.
      cb->signal_toggled().connect([this, item] {
        if (!session_) return;
        session_->toggleChecklist(item);
        c_.read(writingPrepSessionProvider.notifier()).set(session_);
      });
      col->pack_start(*cb, Gtk::PACK_SHRINK);
    }
  }
  scroll->add(*col);
  body_->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
  ZrPrimaryButtonProps p;
  p.label = L().text("writingWeiter");
  p.onPressed = [this] { finish(); };
  auto* weiter = Gtk::make_managed<ZrPrimaryButton>(p);
  weiter->set_name("writing-weiter");
  weiter->set_margin_start(static_cast<int>(pad));
  weiter->set_margin_end(static_cast<int>(pad));
  weiter->set_margin_top(8);
  weiter->set_margin_bottom(16);
  weiter->set_halign(Gtk::ALIGN_CENTER);
  // Packed beside the scroller and not inside it, so the button stays in view however long the
  // plan is.
  body_->pack_start(*weiter, Gtk::PACK_SHRINK);
  body_->show_all();
}

// ---- exercise ----

WritingExercisePage::WritingExercisePage(container::Container& c, std::string type, bool timed, bool viewOnly)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), c_(c), type_(std::move(type)), timed_(timed), viewOnly_(viewOnly) {
  ensureWritingStyles();
  set_name("writing-exercise-page");
  zrAddClasses(*this, {"zr-page"});
  // The page owns the buffer, not the text panel: each render throws the panel away and attaches a
  // new one to the same text.
  buffer_ = Gtk::TextBuffer::create();
  c_.read(writingCorrectionWsBinderProvider);
  // The session's end stops the clock before it can submit at 0.
  subs_.push_back(onSessionEnded(c_, [this] {
    // Marks the countdown as started, so a start callback that comes later does not set it running
    // again.
    countdownStarted_ = true;
    countdown_.cancel();
    alive_.kill();
  }));
  // Without a timed run no timer label is made; timerLabel_ is left alone and renderTimer returns
  // at once.
  bool timedRun = timed_ && !viewOnly_;
  pack_start(*appBar(
                 writingTeilAppBarTitle(type_), [this] { leave(); }, timedRun ? &timerLabel_ : nullptr, true),
             Gtk::PACK_SHRINK);
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  content_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  overlay->add(*content_);
  // The button lies in the overlay and not in content_, so a render does not delete it and fab_
  // stays usable. A view-only page has none, hence the null checks elsewhere.
  if (!viewOnly_) {
    fab_ = Gtk::make_managed<Gtk::Button>();
    fab_->set_image_from_icon_name("object-select-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    zrAddClasses(*fab_, {"zr-writing-fab"});
    zrAccessible(fab_, L().text("writingSubmit"));
    fab_->set_tooltip_text(L().text("writingSubmit"));
    fab_->set_name("writing-submit");
    productTourFabShowcaseTarget(*fab_, product_tour_keys::schreibenExercise);
    fab_->set_halign(Gtk::ALIGN_END);
    fab_->set_valign(Gtk::ALIGN_END);
    fab_->set_margin_end(24);
    fab_->set_margin_bottom(24);
    fab_->signal_clicked().connect([this] { submit(); });
    overlay->add_overlay(*fab_);
  }
  pack_start(*overlay, Gtk::PACK_EXPAND_WIDGET);
  // Both sources feed render: the payload gives the brief, the list of types gives the prompt and
  // a duration to fall back on.
  subs_.push_back(c_.listen(writingExercisePayloadProvider(type_), [this](const auto*, const auto&) { render(); }));
  subs_.push_back(c_.listen(writingExerciseTypesProvider, [this](const auto*, const auto&) { render(); }));
  zrOnWindowWidthChanged(*this, [this](double) {
    // Only crossing the desktop threshold rebuilds the content; other width changes are left to
    // the layout.
    if (WindowResponsiveExt::isDesktop(*this) != wide_) render();
  });
  // The push channel is fresh for this visit (the tour leaves it alone).
  if (!c_.read(isProductTourActiveProvider))
    async::spawn(
        [](std::shared_ptr<WritingSocketClient> sockets) -> async::Task<void> {
          // This coroutine holds the socket client itself and does not touch the page, so it needs
          // no liveness token.
          auto token = co_await appSecureStorage().getAuthToken();
          if (token && !token->empty()) sockets->connect(*token);
        }(c_.read(writingSocketClientProvider)),
        "writing socket");
  render();
  show_all();
}

// The base class takes the child widgets down after this class's members are gone, so the stack's
// signal is cut here before it could write to narrowHalf_. The countdown callback holds a plain
// this and must stop as well.
WritingExercisePage::~WritingExercisePage() {
  halfChosen_.disconnect();
  countdown_.cancel();
}

// Prefers the payload's duration, then that of the matching type: 30 minutes give 1800. 0 stands
// for unknown, and render starts no countdown with it.
int WritingExercisePage::writingSeconds() const {
  const auto& v = c_.read(writingExercisePayloadProvider(type_));
  if (v.valueOrNull() && !v.hasError()) return v.valueOrNull()->writingDurationMinutes * 60;
  const auto& types = c_.read(writingExerciseTypesProvider);
  if (types.valueOrNull())
    for (const auto& t : *types.valueOrNull())
      if (t.id == type_) return t.durationMinutes * 60;
  return 0;
}

// A negative remaining_ means the countdown has not begun, and the full writing time is shown. A 0
// counts as running, so an expired clock stays at zero.
void WritingExercisePage::renderTimer() {
  if (!timerLabel_) return;
  int shown = remaining_ >= 0 ? remaining_ : writingSeconds();
  timerLabel_->set_text(formatTimerDisplay(shown));
}

// Rebuilds the content from the providers and can run in the middle of writing. Whatever must
// survive therefore lives outside the widgets: the text in buffer_, the chosen half in
// narrowHalf_, the time in remaining_. A failed payload leaves just the prompt from the type list,
// a loaded one gives the full brief, and until then a spinner turns.
void WritingExercisePage::render() {
  wide_ = WindowResponsiveExt::isDesktop(*this);
  Gtk::Stack* halves = nullptr;
  halfChosen_.disconnect();  // taking the old stack down is no choice of the learner's
  for (auto* ch : content_->get_children()) content_->remove(*ch), delete ch;
  const auto& v = c_.read(writingExercisePayloadProvider(type_));
  std::string prompt;
  if (const auto& types = c_.read(writingExerciseTypesProvider); types.valueOrNull() && !types.hasError())
    for (const auto& t : *types.valueOrNull())
      if (t.id == type_) prompt = t.prompt;
  double pad = WindowResponsiveExt::responsiveHorizontalPadding(*this);
  if (pad <= 0) pad = 24;
  Gtk::Widget* brief = nullptr;
  if (v.hasError()) {
    auto* card = Gtk::make_managed<Gtk::ScrolledWindow>();
    auto* l = label(prompt, {"zr-body-large"});
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    zrAddClasses(*box, {"zr-writing-card"});
    box->set_margin_start(static_cast<int>(pad));
    box->set_margin_end(static_cast<int>(pad));
    box->set_margin_top(16);
    box->set_margin_bottom(16);
    box->pack_start(*l, Gtk::PACK_SHRINK);
    card->add(*box);
    brief = card;
  } else if (const auto* p = v.valueOrNull()) {
    WritingExamBriefPanelProps bp;
    bp.payload = *p;
    bp.fallbackPrompt = prompt;
    bp.horizontalPadding = pad;
    // The provider may still hold a session for another exercise, so it is asked whether it
    // applies to this type. A view-only page shows the task in its own order without a checklist.
    const auto& prep = c_.read(writingPrepSessionProvider);
    if (!viewOnly_ && prep && prep->appliesTo(type_)) {
      bp.bulletOrder = prep->bulletOrder;
      bp.checklistItems = prep->checklistItems;
    }
    brief = Gtk::make_managed<WritingExamBriefPanel>(bp);
    if (timed_ && !viewOnly_) {
      // The countdown begins only in this branch, with the task loaded, so waiting on the spinner
      // costs no writing time. Several renders can each queue a start; startCountdownIfNeeded
      // accepts the first.
      int secs = writingSeconds();
      auto alive = alive_.token();
      if (secs > 0 && !countdownStarted_)
        Glib::signal_idle().connect_once([this, alive, secs] {
          if (alive) startCountdownIfNeeded(secs);
        });
    }
  } else {
    auto* sp = Gtk::make_managed<Gtk::Spinner>();
    sp->start();
    brief = sp;
  }
  brief->set_hexpand(true);
  brief->set_vexpand(true);
  if (!wide_ && !viewOnly_) brief->set_margin_bottom(88);  // the last lines clear the submit button
  if (viewOnly_) {
    content_->pack_start(*brief, Gtk::PACK_EXPAND_WIDGET);
  } else {
    auto* answer = Gtk::make_managed<WritingTextPanel>(buffer_, L().text("writingTextHint"));
    answer->set_margin_start(static_cast<int>(pad));
    answer->set_margin_end(static_cast<int>(pad));
    answer->set_margin_top(16);
    // Larger than the other margins because the submit button floats over the lower right corner.
    answer->set_margin_bottom(96);
    answer->set_hexpand(true);
    answer->set_vexpand(true);
    if (wide_) {
      // Two equal columns; the line between them is the right column's left border.
      auto* grid = Gtk::make_managed<Gtk::Grid>();
      grid->set_column_homogeneous(true);
      grid->attach(*brief, 0, 0);
      auto* right = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
      zrAddClasses(*right, {"zr-writing-divider-left"});
      right->pack_start(*answer, Gtk::PACK_EXPAND_WIDGET);
      grid->attach(*right, 1, 0);
      content_->pack_start(*grid, Gtk::PACK_EXPAND_WIDGET);
    } else {
      auto* stack = Gtk::make_managed<Gtk::Stack>();
      stack->set_transition_type(Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT_RIGHT);
      stack->add(*brief, "brief", L().text("writingBrief"));
      stack->add(*answer, "answer", L().text("writingAnswer"));
      halves = stack;
      auto* sw = Gtk::make_managed<Gtk::StackSwitcher>();
      sw->set_stack(*stack);
      sw->set_halign(Gtk::ALIGN_CENTER);
      sw->set_margin_top(8);
      sw->set_name("writing-pages-switcher");
      zrAddClasses(*sw, {"zr-writing-halves"});
      content_->pack_start(*sw, Gtk::PACK_SHRINK);
      content_->pack_start(*stack, Gtk::PACK_EXPAND_WIDGET);
    }
  }
  renderTimer();
  content_->show_all();
  // The tour writes its sample text for the learner (nothing of it is sent).
  if (!viewOnly_ && c_.read(isProductTourActiveProvider) && trimmed(buffer_->get_text()).empty()) {
    // The text is tested again when the callback runs: the learner may have typed, or an earlier
    // callback may have filled the buffer, in the meantime.
    Glib::signal_idle().connect_once([this, alive = alive_.token()] {
      if (alive && trimmed(buffer_->get_text()).empty()) buffer_->set_text(kWritingTourSampleText);
    });
  }
  // The task arriving after the learner turned to the answer does not turn the page back.
  if (halves) {
    // Comes after show_all because Gtk::Stack does not switch to a child that is still hidden. The
    // handler is connected after that, so the stack's own first choice does not overwrite the
    // remembered half.
    halves->set_visible_child(narrowHalf_, Gtk::STACK_TRANSITION_TYPE_NONE);
    halfChosen_ = halves->property_visible_child_name().signal_changed().connect(
        [this, halves] { narrowHalf_ = halves->get_visible_child_name(); });
  }
}

// Works once per page: the flag is never cleared, so a render in the middle of the exercise does
// not give the learner the full time back.
void WritingExercisePage::startCountdownIfNeeded(int seconds) {
  if (countdownStarted_ || seconds <= 0) return;
  countdownStarted_ = true;
  remaining_ = seconds;
  renderTimer();
  countdown_.periodic(std::chrono::seconds(1), [this] {
    remaining_ -= 1;
    renderTimer();
    // Stopped first, so the clock cannot run below zero; then it takes the same way as the submit
    // button. 60 seconds mean 60 ticks before the text is sent.
    if (remaining_ <= 0) {
      countdown_.cancel();
      runGateThenValidate();
    }
  });
}

void WritingExercisePage::submit() { runGateThenValidate(); }

// The one entry for the button and the expired clock. busy_ spans the whole coroutine, submitting_
// the sending; either one turns a second call away, so one text is not sent twice at the same
// time.
void WritingExercisePage::runGateThenValidate() {
  if (viewOnly_ || submitting_ || busy_) return;
  // From here the clock cannot trigger another submission while this one is under way.
  countdown_.cancel();
  // During the tour the button only fills in the sample text.
  if (c_.read(isProductTourActiveProvider)) {
    if (trimmed(buffer_->get_text()).empty()) buffer_->set_text(kWritingTourSampleText);
    return;
  }
  busy_ = true;
  auto alive = alive_.token();
  // The page and token are passed as parameters so that they live in the coroutine frame. What
  // validate does not handle itself is logged here, and busy_ is released on both paths as long as
  // the page exists.
  async::spawn(
      [](WritingExercisePage* self, async::LivenessToken alive) -> async::Task<void> {
        try {
          co_await self->validate(alive);
        } catch (...) {
          log::swallowed("writing", "checking the text before it is sent");
        }
        if (alive) self->busy_ = false;
      }(this, alive),
      "writing submit");
}

// Sends the text, registers the attempt for correction and leaves the page. The page can close
// during each wait, so the token is asked before members are used again. After a success
// submitting_ stays true; only a failure reaches the end, where the button is released.
async::Task<void> WritingExercisePage::validate(async::LivenessToken alive) {
  if (submitting_ || c_.read(isProductTourActiveProvider)) co_return;
  // Taken before the first wait, so typing while the request runs does not change what is sent.
  std::string text = trimmed(buffer_->get_text());
  if (text.empty()) {
    // Also when the time ran out: nothing is sent and the clock stays at zero.
    ZrSnackBar::showError(this, L().text("writingEmptyText"));
    co_return;
  }
  submitting_ = true;
  if (fab_) fab_->set_sensitive(false);
  std::string attemptId = newAttemptId();
  try {
    auto token = co_await appSecureStorage().getAuthToken();
    if (!alive) co_return;
    // Connected before the text goes out, so the push channel has been asked for by the time a
    // correction can arrive.
    if (token && !token->empty()) c_.read(writingSocketClientProvider)->connect(*token);
    // Waits for the payload instead of reading the current value, since the button can be pressed
    // while the task is still loading. A load that fails ends in the handler below like a failed
    // submission.
    auto payload = co_await c_.future(writingExercisePayloadProvider(type_));
    if (!alive) co_return;
    if (payload.id.empty()) throw std::logic_error("Writing exercise id missing");
    auto service = c_.read(writingServiceProvider);
    // The steps that follow use the id the service returns, not the one made above.
    auto returned = co_await service->submitExercise(payload.id, text, attemptId);
    if (!alive) co_return;
    co_await service->registerSubmittedAttempt(returned, type_);
    if (!alive) co_return;
    auto coordinator = c_.read(writingCorrectionCoordinatorProvider);
    coordinator->registerPending(returned, type_);
    // Has its own handler because the text is already sent: a logging error that reached the outer
    // handler would be shown as a failed submission and release the button for a second one.
    try {
      auto analytics = c_.read(analyticsServiceProvider);
      co_await analytics->logExerciseCompleted(false, AnalyticsModule::writing, c_.read(analyticsSessionTypeProvider),
                                               timed_);
    } catch (...) {
      log::swallowed("writing", "logging the completed exercise");
    }
    if (!alive) co_return;
    coordinator->scheduleFallbackPolling(returned, type_);
    ZrSnackBar::showInfo(nullptr, L().text("writingAnswerSubmittedBody"), L().text("writingAnswerSubmitted"));
    if (auto* r = rootRouter()) r->pop();
    co_return;
  } catch (const std::exception& e) {
    // A submission that failed on the network is already queued under its own id; the text
    // stays, and a new press is a new submission.
    if (!alive) co_return;
    ZrSnackBar::showError(this, networkErrorToL10n(e, L()));
  }
  if (!alive) co_return;
  submitting_ = false;
  if (fab_) fab_->set_sensitive(true);
}

// Asks only when a timed run would lose written text; an untimed, view-only or empty page closes
// at once.
void WritingExercisePage::leave() {
  bool timedRun = timed_ && !viewOnly_;
  if (!timedRun || trimmed(buffer_->get_text()).empty()) {
    if (auto* r = rootRouter()) r->pop();
    return;
  }
  auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
  // Held by the page, since the dialog is shown without blocking and must outlive this function. A
  // further call replaces it and destroys the old one.
  leaveDialog_ = std::make_unique<Gtk::MessageDialog>(L().text("writingLeaveConfirmTitle"), false,
                                                      Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
  auto* dialog = leaveDialog_.get();
  if (top) dialog->set_transient_for(*top);
  dialog->set_secondary_text(L().text("writingLeaveConfirmBody"));
  dialog->add_button(L().text("writingLeaveConfirmStay"), Gtk::RESPONSE_CANCEL);
  dialog->add_button(L().text("writingLeaveConfirmDiscard"), Gtk::RESPONSE_ACCEPT);
  // Enter stays on the page, so the text is not discarded by a stray key.
  dialog->set_default_response(Gtk::RESPONSE_CANCEL);
  auto alive = alive_.token();
  // Only the discard button leaves; Escape and closing the dialog arrive as other responses and
  // just hide it. The dialog is not deleted here because leaveDialog_ owns it.
  dialog->signal_response().connect([dialog, alive](int response) {
    dialog->hide();
    if (response == Gtk::RESPONSE_ACCEPT && alive)
      if (auto* r = rootRouter()) r->pop();
  });
  dialog->show();
}

// ---- registration ----

void registerWritingPages(container::Container& c) {
  // The builders keep a plain pointer to the container, so it has to outlive every use the
  // registry makes of them. Each call builds a new page from the route's arguments.
  auto& reg = PageRegistry::instance();
  container::Container* cp = &c;
  reg.add("writing", {[cp](const PageArgs&) -> Gtk::Widget* { return buildHub(*cp); }, {}, {}});
  reg.add("writingConfig", {[cp](const PageArgs& a) -> Gtk::Widget* {
                              return Gtk::make_managed<WritingConfigPage>(*cp, a.text("partId"));
                            },
                            {},
                            {}});
  reg.add("writingPrep", {[cp](const PageArgs& a) -> Gtk::Widget* {
                            return Gtk::make_managed<WritingVorbereitungPage>(*cp, a.text("partId"), a.flag("timed"));
                          },
                          {},
                          {}});
  reg.add("writingExercise", {[cp](const PageArgs& a) -> Gtk::Widget* {
                                return Gtk::make_managed<WritingExercisePage>(*cp, a.text("partId"), a.flag("timed"),
                                                                              a.flag("viewOnly"));
                              },
                              {},
                              {}});
  reg.add("writingCorrectionResult", {[cp](const PageArgs& a) -> Gtk::Widget* {
                                        return Gtk::make_managed<WritingCorrectionResultPage>(
                                            *cp, a.text("partId"), a.text("attemptId"), a.flag("embedded"));
                                      },
                                      {},
                                      {}});
}

}  // namespace sorvani::app
