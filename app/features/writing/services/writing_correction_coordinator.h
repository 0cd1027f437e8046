#pragma once
// Waits for the correction of a submitted text on two roads at once: the pushed
// "correction_ready" event and, as a fallback, polling of the sessions history from 35 s
// after the submission. The first road to deliver stores the correction, records the
// attempt, refreshes what shows it and tells the learner; the other then does nothing.
//
// One coordinator per container (the process's "static" state of the design lives here).
// Its timers stop at clearSessionState, which the session-ended handling calls.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/features/writing/data/writing_repository.h"
#include "app/features/writing/services/writing_scheduler.h"

namespace sorvani::app {

// What the coordinator shows and refreshes; the app wires it to notices and providers.
struct WritingCoordinatorUi {
  // Persistent "Correction ready" notice whose tap opens the result of (attemptId, teilId).
  std::function<void(const std::string& attemptId, const std::string& teilId, int score)> correctionReady;
  // Short notice of the poll road: title = score line, message = feedback; tap opens the result.
  std::function<void(const std::string& attemptId, const std::string& teilId, int score, const std::string& feedback)>
      polledCorrection;
  // A correction could not be stored (reported; the next poll tries again).
  std::function<void(const std::string& message)> storeFailed;
  // writingAttemptsProvider(teilId), writingExerciseTypesProvider, homeDataProvider, the cached result
  std::function<void(const std::string& teilId, const std::string& attemptId)> refresh;
  // The last handled correction's attempt id, kept by the app for the session
  // (writingCorrectionHandledAttemptIdProvider): read before a correction is shown, set after.
  std::function<std::string()> lastHandled;
  std::function<void(const std::string& attemptId)> handled;
};

// Polling goes on at `interval` until the attempt is handled or the session changes.
struct WritingPollingPolicy {
  std::chrono::milliseconds firstDelay{35000};
  std::chrono::milliseconds interval{3000};
};

class WritingCorrectionCoordinator {
 public:
  WritingCorrectionCoordinator(std::function<std::shared_ptr<WritingService>()> service,
                               std::shared_ptr<WritingCorrectionStore> store,
                               std::shared_ptr<WritingScheduler> scheduler, WritingCoordinatorUi ui,
                               WritingPollingPolicy policy = {});
  ~WritingCorrectionCoordinator();

  void registerPending(const std::string& attemptId, const std::string& teilId);
  void scheduleFallbackPolling(const std::string& attemptId, const std::string& teilId);
  async::Task<bool> onCorrectionReady(nlohmann::json payload);
  async::Task<bool> onPollingCompletedAttempt(ExerciseAttempt attempt, std::string teilId);
  void clearSessionState();

  // For tests: what is going on.
  bool isPending(const std::string& attemptId) const { return pending_.count(attemptId) > 0; }
  bool isProcessed(const std::string& attemptId) const { return processed_.count(attemptId) > 0; }
  bool hasTimers(const std::string& attemptId) const { return timers_.count(attemptId) > 0; }
  std::size_t timerCount() const { return timers_.size(); }

 private:
  struct PollState {
    WritingScheduler::Id timer = 0;
    bool inFlight = false;
    std::string teilId;
  };
  void armNext(const std::string& attemptId, std::chrono::milliseconds after);
  void pollOnce(const std::string& attemptId);
  void cancelFallbackPolling(const std::string& attemptId);
  bool alreadyHandled(const std::string& attemptId) const;
  void markHandled(const std::string& attemptId);
  static ExerciseAttempt toExerciseAttempt(const WritingCorrectionResult& r);

  std::function<std::shared_ptr<WritingService>()> service_;
  std::shared_ptr<WritingCorrectionStore> store_;
  std::shared_ptr<WritingScheduler> scheduler_;
  WritingCoordinatorUi ui_;
  WritingPollingPolicy policy_;
  std::map<std::string, std::string> pending_;  // attempt id -> part id
  std::set<std::string> processed_;
  std::set<std::string> handling_;  // a road is storing this attempt's correction right now
  std::map<std::string, PollState> timers_;
  // A new session makes every running poll and push handling of the old one moot.
  std::shared_ptr<int> epoch_ = std::make_shared<int>(0);
};

}  // namespace sorvani::app
