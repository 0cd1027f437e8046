/*
 * Builds the reading hub, the configuration of one part and the result page, and rebuilds a result
 * from a stored attempt. The pages fill a props struct with texts and callbacks, create a template
 * widget from it, and then let provider listeners push types and attempts into that widget.
 * Opening an attempt from the configuration page first checks that it has a correction, then
 * navigates to the stored result. The loader reads the attempt, fetches the exercise if the
 * correction rows have to be rebuilt, and puts a result page in place of its spinner. Coroutines
 * outlive their page if it closes, so they test a liveness token before touching it.
 */
#include "app/features/reading/presentation/reading_pages.h"

#include <algorithm>

#include "app/foundation/extensions/context_ext.h"
#include "app/models/logging/log.h"
#include "app/network/network_error_l10n.h"
#include "app/ui/router/app_router.h"
#include "app/features/reading/domain/reading_providers.h"
#include "app/features/reading/presentation/reading_navigation.h"
#include "app/features/reading/presentation/reading_teil_layout.h"
#include "app/ui/widgets/reading_result_view.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_style.h"
#include "app/foundation/providers/modelltests_providers.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

namespace {

const AppLocalizations& l10n() { return AppScope::instance().l10n(); }

// An error is looked for first, so a value that holds both an error and older data shows as an
// error. With neither, the page shows as loading.
ExerciseTypesValue typesValueOf(const container::AsyncValue<ReadingExerciseTypesResult>& v) {
  if (v.hasError()) return ExerciseTypesValue::error(v.error());
  if (const auto* r = v.valueOrNull()) return ExerciseTypesValue::data(r->types);
  return ExerciseTypesValue::loading();
}

}  // namespace

ReadingExerciseTypePage::ReadingExerciseTypePage(container::Container& c) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  set_name("reading-hub");
  const auto& t = l10n();
  ZrModuleExerciseTypePageProps props;
  props.data.eyebrow = t.text("readingHubKicker");
  props.data.title = t.text("readingHubTitle");
  props.data.subtitle = t.text("readingHubSubtitle");
  props.data.moduleKey = "lesen";
  // Asks AppScope for the texts on each call instead of capturing the local reference t.
  props.data.partLabelBuilder = [](int n) { return AppScope::instance().l10n().lesenPart(n); };
  props.data.progressLabel = t.text("readingProgressLabel");
  props.data.icon = "zr-book-open-symbolic";
  props.data.stateTitle = t.text("readingHubStateTitle");
  props.data.showProgress = true;
  props.onBack = [] {
    if (auto* r = rootRouter()) r->goNamed("ueben");
  };
  // The container is captured by reference here, so it must outlive the page.
  props.onRetry = [&c] {
    auto& container = c;  // Taken out first: the first invalidation may redraw the page and drop this callback.
    retryFailedModelltestOfTheWeek(container);
    container.invalidate(readingExerciseTypesProvider);
  };
  props.onSelectType = [](const std::string& id) {
    if (auto* r = rootRouter()) (void)r->pushNamed("readingConfig", {}, {{"type", id}});
  };
  // Created before the listeners are registered, because the types listener calls into page_.
  page_ = Gtk::manage(new ZrModuleExerciseTypePage(std::move(props)));
  pack_start(*page_, true, true);
  // The callback ignores the value: what counts here is that the provider is listened to while the
  // page lives.
  container::gtk::listenWhileAlive(
      *this, c, readingRefreshOnReconnectProvider, [](const bool*, const bool&) {}, false);
  container::gtk::listenWhileAlive(
      *this, c, readingExerciseTypesProvider,
      [this](const container::AsyncValue<ReadingExerciseTypesResult>*,
             const container::AsyncValue<ReadingExerciseTypesResult>& v) {
        page_->setExerciseTypes(typesValueOf(v));
        // A result can carry types and an error together: the types are shown above and the error
        // is added as a snack bar. While a reload is running the result at hand may be the
        // previous one, so its error is not announced again.
        if (const auto* r = v.valueOrNull(); r && r->error && !v.isLoading()) {
          auto error = r->error;
          // Runs from the main loop after this callback has returned. The page may be gone by
          // then, so the token is tested before this is used.
          Glib::signal_idle().connect_once([alive = liveness_.token(), this, error] {
            if (alive) ZrSnackBar::showError(this, networkErrorToL10n(error, l10n()));
          });
        }
      },
      true);
  show_all();
}

ReadingConfigPage::ReadingConfigPage(container::Container& c, std::string type)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), type_(std::move(type)) {
  set_name("reading-config");
  const auto& t = l10n();
  ZrModuleConfigPageProps props;
  props.selectedTypeId = type_;
  props.data.underDevelopmentText = t.text("readingConfigUnderDevelopment");
  props.data.networkErrorText = t.text("readingConfigNetworkError");
  props.data.retryLabel = t.text("readingRetry");
  props.data.partLabelBuilder = [](int n) { return AppScope::instance().l10n().lesenPart(n); };
  props.data.configTitle = t.text("readingConfigTitle");
  props.data.practiceLabel = t.text("readingModeTraining");
  props.data.examLabel = t.text("readingModeTimed");
  props.data.practiceDescription = t.text("readingTrainingDescription");
  props.data.examDescription = t.text("readingTimedDescription");
  props.data.historyTitle = t.text("readingHistory");
  props.data.noAttemptsTitle = t.text("readingNoAttempts");
  props.data.noAttemptsSubtitle = t.text("readingFirstExercise");
  props.data.startLabel = t.text("readingStart");
  props.data.durationLabel = t.text("readingDuration");
  props.data.showModeToggle = true;
  props.data.moduleKey = "lesen";
  // The page opens with the timed mode selected. The flag that onStart receives becomes the timed
  // argument of the exercise.
  props.initialExamMode = true;
  props.onBack = [] {
    if (auto* r = rootRouter()) r->pop();
  };
  props.onRetry = [&c] {
    auto& container = c;  // Taken out first: the first invalidation may redraw the page and drop this callback.
    retryFailedModelltestOfTheWeek(container);
    container.invalidate(readingExerciseTypesProvider);
  };
  props.onStart = [type = type_](bool exam) { startReadingExercise(type, exam); };
  // The coroutine gets a token along with the page pointer, since the user can leave the page
  // while the attempt is loading.
  props.onOpenAttempt = [this, &c](const ExerciseAttempt& a) {
    async::spawn(openAttempt(&c, this, liveness_.token(), type_, a.id), "reading open attempt");
  };
  page_ = Gtk::manage(new ZrModuleConfigPage(std::move(props)));
  pack_start(*page_, true, true);
  container::gtk::listenWhileAlive(
      *this, c, readingExerciseTypesProvider,
      [this](const container::AsyncValue<ReadingExerciseTypesResult>*,
             const container::AsyncValue<ReadingExerciseTypesResult>& v) { page_->setExerciseTypes(typesValueOf(v)); },
      true);
  container::gtk::listenWhileAlive(
      *this, c, readingAttemptsProvider(type_),
      [this](const AttemptsValue*, const AttemptsValue& v) { page_->setAttempts(v); }, true);
  show_all();
}

// The ids are taken by value so that they live in the coroutine's own frame: the attempt passed to
// the callback may be gone once the first co_await suspends. The container is a plain pointer and
// must outlive the call.
async::Task<void> ReadingConfigPage::openAttempt(container::Container* c, ReadingConfigPage* self,
                                                 async::LivenessToken alive, std::string type, std::string attemptId) {
  std::optional<ReadingAttemptDetail> detail;
  try {
    detail = co_await c->read(readingServiceProvider)->getAttemptDetail(type, attemptId);
  } catch (...) {
    log::swallowed("reading", "loading an attempt's details");
  }
  // Nothing may use self before this test, as the page can have been destroyed during the await.
  if (!alive) co_return;
  // A failed load leaves detail empty and so ends in the same message as an attempt without a
  // correction.
  if (detail && detail->hasCorrige()) {
    openReadingStoredResult(type, attemptId);
  } else {
    ZrSnackBar::showInfo(self, l10n().text("readingNoCorrectionStored"));
  }
}

ReadingResultPage::ReadingResultPage(container::Container& c, ReadingResultArgs args) {
  set_name("reading-result-page");
  zrAddClasses(*this, {"zr-page"});
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  ReadingResultViewProps p;
  p.scorePercent = args.scorePercent;
  p.correctCount = args.correctCount;
  p.totalCount = args.total;
  p.durationSeconds = args.durationSeconds;
  p.remark = args.remark;
  p.passThreshold = 60;
  p.corrections = args.corrections;
  // Copies the type and the mode, because args is a constructor parameter and is gone when the
  // button is pressed.
  p.onRetry = [type = args.type, timed = args.timed] { startReadingExercise(type, timed); };
  p.onCorrectionOpened = [] {};
  p.onLeave = [] { leaveReadingResult(); };
  p.onOpenTips = [type = args.type] { openReadingTips(type); };
  p.initialTab = ReadingResultTab::verdict;
  view_ = Gtk::manage(new ReadingResultView(std::move(p)));
  add(*view_);
  container::gtk::listenWhileAlive(
      *this, c, readingAttemptsProvider(args.type),
      [this](const AttemptsValue*, const AttemptsValue& v) {
        const auto* list = v.valueOrNull();
        // An error or a missing value gives an empty list, so attempts from an earlier value do
        // not stay on display after a failure.
        view_->setAttempts(list && !v.hasError() ? *list : std::vector<ExerciseAttempt>{});
      },
      true);
  show_all();
}

// Prefers what the attempt stores and derives the rest. The rows must be settled first, since the
// counts fall back on them: with five rows, three of them correct, and no stored counts, the
// result is 3 of 5.
ReadingResultArgs readingResultArgsFromDetail(const std::string& type, const ReadingAttemptDetail& d,
                                              const ReadingExercisePayload* payload, const AppLocalizations& l10n) {
  ReadingResultArgs a;
  a.type = type;
  a.timed = d.timed;
  // Keeps the percentage within 0 to 100, so a stored 104 is shown as 100.
  a.scorePercent = std::clamp(d.attempt.score, 0, 100);
  a.durationSeconds = d.attempt.durationSeconds.value_or(0);
  a.remark = d.attempt.feedback;
  a.corrections = d.corrections;
  // Rebuilding needs both the answers and the exercise. With a null payload the rows stay empty
  // and the fallback counts are 0.
  if (a.corrections.empty() && !d.answers.empty() && payload) {
    a.corrections = buildReadingCorrections(ReadingAnswers(d.answers.begin(), d.answers.end()), l10n, *payload, type);
  }
  int correct = 0;
  for (const auto& r : a.corrections) correct += r.isCorrect ? 1 : 0;
  // Each count falls back on its own, so a stored total is kept even when the correct count has to
  // be taken from the rows.
  a.correctCount = d.correctCount ? static_cast<int>(*d.correctCount) : correct;
  a.total = d.total ? static_cast<int>(*d.total) : static_cast<int>(a.corrections.size());
  return a;
}

ReadingStoredResultLoader::ReadingStoredResultLoader(container::Container& c, std::string type, std::string attemptId,
                                                     std::string backRoute)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), backRoute_(std::move(backRoute)) {
  set_name("reading-result-loader");
  auto* spinner = Gtk::manage(new Gtk::Spinner());
  spinner->set_size_request(32, 32);
  spinner->start();
  pack_start(*spinner, true, true);
  show_all();
  // The spinner stays until load() replaces it. The strings are moved into the coroutine, which
  // owns them from here on.
  async::spawn(load(&c, this, liveness_.token(), std::move(type), std::move(attemptId)), "reading result loader");
}

async::Task<void> ReadingStoredResultLoader::load(container::Container* c, ReadingStoredResultLoader* self,
                                                  async::LivenessToken alive, std::string type, std::string attemptId) {
  std::optional<ReadingAttemptDetail> detail;
  std::optional<ReadingExercisePayload> payload;
  try {
    auto service = c->read(readingServiceProvider);
    detail = co_await service->getAttemptDetail(type, attemptId);
    // The exercise is fetched only if there are answers but no stored rows, which spares a second
    // request for attempts that hold their correction.
    if (detail && detail->corrections.empty() && !detail->answers.empty()) {
      // The attempt does not record its model test: this week's is the one most likely
      // answered (and its content is the one cached).
      const int modelltest = co_await c->future(activeTrainingModelltestNumberProvider);
      payload = co_await service->getExercise(modelltest);
    }
  } catch (...) {
    // If the exercise fails to load, detail is already set and is kept, so the result can still be
    // shown, though without rebuilt rows.
    log::swallowed("reading", "loading an attempt's details and exercise");
  }
  if (!alive) co_return;
  // Clears the spinner for the result or the message. get_children() returns a list of its own, so
  // removing widgets does not disturb the loop.
  for (auto* child : self->get_children()) {
    self->remove(*child);
    delete child;
  }
  if (!detail || !detail->hasCorrige()) {
    self->showUnavailable();
    co_return;
  }
  // The payload is passed as a pointer that is null when no exercise was loaded. It is needed only
  // during this call.
  auto args = readingResultArgsFromDetail(type, *detail, payload ? &*payload : nullptr, l10n());
  // The result page is placed inside the loader rather than opened as a route, so the location
  // stays the same.
  auto* page = Gtk::manage(new ReadingResultPage(*c, std::move(args)));
  self->pack_start(*page, true, true);
  self->show_all();
}

// Expects an empty box: load() removes the spinner before calling it.
void ReadingStoredResultLoader::showUnavailable() {
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
  box->set_valign(Gtk::ALIGN_CENTER);
  box->set_margin_start(24);
  box->set_margin_end(24);
  auto* text = zrLabel(l10n().text("readingNoCorrectionStored"), {"zr-muted"});
  text->set_line_wrap(true);
  text->set_justify(Gtk::JUSTIFY_CENTER);
  box->pack_start(*text, false, false);
  auto* back = Gtk::manage(new Gtk::Button(l10n().text("readingLeave")));
  back->set_halign(Gtk::ALIGN_CENTER);
  // Holds a copy of the route, used when there is no earlier page to return to, for example when
  // the result was opened directly.
  back->signal_clicked().connect([route = backRoute_] {
    if (auto* r = rootRouter()) {
      if (r->canPop()) r->pop();
      else r->goNamed(route);
    }
  });
  box->pack_start(*back, false, false);
  pack_start(*box, true, true);
  show_all();
}

}  // namespace sorvani::app
