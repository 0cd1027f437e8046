/*
 * Describes the listening module to the practice module template and rebuilds the result of a
 * stored attempt. The descriptor bundles text keys, provider addresses and callbacks, through
 * which the template listens to the part list, retries it and asks whether an attempt has a
 * correction. loadListeningStoredResult joins the stored detail with the exercise's questions
 * where these can be loaded. Registering the module also starts the providers that react to the
 * session's end and to the tour.
 */
#include "app/features/listening/listening_module.h"

#include <cstdint>

#include "app/models/logging/log.h"
#include "app/features/listening/domain/listening_providers.h"
#include "app/features/listening/domain/listening_scoring.h"
#include "app/features/listening/presentation/listening_exercise_controller.h"
#include "app/foundation/providers/modelltests_providers.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

namespace {

// The part list has no failure of its own to show beside its parts.
void listenListeningExerciseTypes(Gtk::Widget& owner, container::Container& c, ExerciseTypesListener listener) {
  container::gtk::listenWhileAlive(
      owner, c, listeningExerciseTypesProvider,
      [listener](const container::AsyncValue<ListeningExerciseTypesResult>*,
                 const container::AsyncValue<ListeningExerciseTypesResult>& v) {
        // Carries the three states over into the template's own value type and keeps only the list
        // of types from the result; an error passes on as the same exception pointer.
        listener(v.when([](const ListeningExerciseTypesResult& r) { return ExerciseTypesValue::data(r.types); },
                        [] { return ExerciseTypesValue::loading(); },
                        [](std::exception_ptr e) { return ExerciseTypesValue::error(e); }),
                 nullptr);
      },
      true);
}

// part and attemptId come by value, so they live in the coroutine frame while the detail is being
// read. An unknown attempt counts as having no correction.
async::Task<bool> hasCorrection(container::Container& c, std::string part, std::string attemptId) {
  auto detail = co_await c.read(listeningServiceProvider)->getAttemptDetail(part, attemptId);
  co_return detail&& listeningHasCorrige(*detail);
}

}  // namespace

async::Task<std::optional<ListeningResultArgs>> loadListeningStoredResult(container::Container& c, std::string part,
                                                                          std::string attemptId) {
  auto service = c.read(listeningServiceProvider);
  auto detail = co_await service->getAttemptDetail(part, attemptId);
  // Tested before the exercise is asked for, so an attempt that cannot be shown costs no request.
  if (!detail || !listeningHasCorrige(*detail)) co_return std::nullopt;
  std::optional<ListeningExercisePayload> payload;
  try {
    // The attempt does not record its model test: this week's is the one most likely
    // answered (and its exercise is the one cached).
    int mt = co_await c.future(activeTrainingModelltestNumberProvider);
    payload = co_await service->getExercise(part, mt);
  } catch (const std::exception&) {
    // The result shows without its questions.
    log::swallowed("listening", "loading the exercise of a stored attempt");
  }
  ListeningResultArgs args;
  args.type = part;
  args.timed = detail->timed;
  args.score = detail->attempt.score;
  // The stored total wins, then the number of loaded questions, then 0 when neither is there.
  args.totalQuestions = static_cast<int>(
      detail->totalQuestions.value_or(payload ? static_cast<std::int64_t>(payload->questions.size()) : 0));
  // The stored count wins as well. Otherwise the answers are compared again, and without a payload
  // the null question list lets each entry of the key count.
  args.correctCount = static_cast<int>(detail->correctCount.value_or(
      listeningCorrectCount(detail->answerKey, detail->answers, payload ? &payload->questions : nullptr)));
  args.durationSeconds = detail->attempt.durationSeconds.value_or(0);
  args.remark = detail->attempt.feedback;
  if (payload) args.questions = payload->questions;
  args.answers = detail->answers;
  args.answerKey = detail->answerKey;
  args.attemptId = attemptId;
  co_return args;
}

PracticeModuleDescriptor listeningModuleDescriptor() {
  PracticeModuleDescriptor d;
  d.name = "listening";
  d.key = "horen";
  d.tipsKey = "hoeren";
  d.icon = "zr-headphones-symbolic";
  d.textKeys = {{PracticeText::hubEyebrow, "listeningHubKicker"},
                {PracticeText::configUnderDevelopment, "listeningUnderDevelopment"},
                {PracticeText::configNetworkError, "listeningNetworkError"},
                {PracticeText::modeTimed, "listeningTimed"}};
  d.partLabel = [](const AppLocalizations& l, int n) { return l.hoerenPart(n); };
  d.listenExerciseTypes = listenListeningExerciseTypes;
  // The descriptor keeps addresses; they stay valid because the providers are objects at namespace
  // scope.
  d.attempts = &listeningAttemptsProvider;
  d.refreshOnReconnect = &listeningRefreshOnReconnectProvider;
  // The hub asks for the week again; a part's configuration only when the week failed.
  d.retryParts = [](container::Container& c) { refreshListeningWeekAndParts(c); };
  d.retryPart = [](container::Container& c) {
    retryFailedModelltestOfTheWeek(c);
    c.invalidate(listeningExerciseTypesProvider);
  };
  d.hasCorrection = hasCorrection;
  // These providers act through what their builders install, and a builder runs on the first read.
  // Without these reads, neither the session's end nor a tour change would reach the module.
  d.onRegister = [](container::Container& c) {
    c.read(listeningSessionEndBinderProvider);
    c.read(listeningTourModeSyncProvider);
  };
  return d;
}

}  // namespace sorvani::app
