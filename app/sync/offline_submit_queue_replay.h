#pragma once
// Replaying the offline submit queue when the device is back online, and listing the
// submissions that wait in it as pending attempts.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/storage/offline_submit_queue.h"
#include "app/models/exercise_attempt.h"
#include "sorvani/async/completer.h"
#include "sorvani/async/task.h"
#include "sorvani/http/client.h"

namespace sorvani::app {

// What the replay does with an item after its request.
enum class ReplayVerdict {
  remove,  // delivered, already taken ("ATTEMPT_ID_TAKEN") or refused for good (4xx but 408, 429)
  keep,    // no answer, 5xx, 408, 429, an HTML page: kept for the next replay, which stops here
};
ReplayVerdict replayVerdictFor(const http::HttpError& error);

// Replays the queue once, oldest first, over the items loaded at its start. Stops at the
// first item that stays queued. Reports nothing and passes no failure on.
async::Task<void> flushOfflineSubmitQueue(std::shared_ptr<http::HttpClient> client, OfflineSubmitQueue queue);

// The items of one module whose part is absent or `teilId`, as pending attempts in queue order.
std::vector<ExerciseAttempt> pendingAttemptsFromQueue(const std::string& module,
                                                      const std::vector<OfflineSubmitQueueItem>& items,
                                                      const std::string& teilId);

// A part's history with the pending attempts merged in, newest first; unchanged without any.
async::Task<std::vector<ExerciseAttempt>> withPendingQueueAttempts(std::vector<ExerciseAttempt> attempts,
                                                                   std::string module, OfflineSubmitQueue queue,
                                                                   std::string teilId);

// Runs replays one at a time. Requests that arrive before a replay has started share it;
// a request that arrives while one runs (its items already loaded) gets one more replay
// after it, so a reconnection during a replay is not missed.
class OfflineSubmitQueueReplayer {
 public:
  using Replay = std::function<async::Task<void>()>;
  explicit OfflineSubmitQueueReplayer(Replay replay);

  // Completes when the replay that serves this request has finished.
  async::Task<void> request();
  // The same without waiting.
  void trigger();
  bool running() const noexcept { return static_cast<bool>(state_->active); }
  // Number of replays started so far.
  int replaysStarted() const noexcept { return state_->started; }

 private:
  struct State {
    Replay replay;
    std::shared_ptr<async::Completer<void>> pending;  // requested, not started
    std::shared_ptr<async::Completer<void>> active;   // running
    bool driving = false;                             // a driver loop is alive
    int started = 0;
  };
  // The state is taken when the request is made, so the task outlives the replayer safely.
  static async::Task<void> requestOn(std::shared_ptr<State> state);
  static async::Task<void> drive(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

// The two reconnection triggers of the replay. Both may fire on one reconnection; the
// replayer folds them into one replay. The reachability wiring (stream subscription and
// online-flag listener) lives with the reachability providers and calls these.
class OfflineSubmitQueueReconnectTrigger {
 public:
  explicit OfflineSubmitQueueReconnectTrigger(std::function<void()> flusher) : flusher_(std::move(flusher)) {}

  // Every status event of the reachability stream: a connected one starts the flusher.
  void onConnectivityStatus(bool connected) const {
    if (connected) flusher_();
  }
  // A change of the online flag, each side with the value it carries (none without one):
  // from a known false to a known true starts the flusher.
  void onOnlineChanged(std::optional<bool> previous, std::optional<bool> next) const {
    if (previous == false && next == true) flusher_();
  }

 private:
  std::function<void()> flusher_;
};

}  // namespace sorvani::app
