/*
 * Sends queued submissions again one after another and presents the waiting ones as pending
 * attempts. The replayer decides when a replay runs: requests wait on a completer in a shared
 * state, and a single driver loop takes that completer and runs the replay callback for it. A
 * replay posts an item, turns an HTTP failure into a verdict, then deletes the item or stops. The
 * session epoch taken at its start is compared before each post and before each removal.
 */
#include "app/sync/offline_submit_queue_replay.h"

#include <algorithm>
#include <set>

#include "app/models/logging/log.h"
#include "app/storage/attempt_store_helpers.h"
#include "app/storage/store_support.h"
#include "app/sync/post_submit_with_attempt_id.h"
#include "sorvani/async/timer.h"

namespace sorvani::app {

namespace {

bool answeredWithHtml(const http::Response& r) {
  // A missing header counts as not HTML. Lower-casing and searching, rather than comparing whole
  // values, let "Text/HTML; charset=UTF-8" match.
  auto type = r.headers.get("content-type").value_or("");
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
  return type.find("text/html") != std::string::npos;
}

}  // namespace

ReplayVerdict replayVerdictFor(const http::HttpError& error) {
  if (isAttemptIdTaken(error)) return ReplayVerdict::remove;
  // Tested before the status, so a 404 that carries an HTML page is kept while a 404 with a JSON
  // body is removed below.
  if (!error.response || answeredWithHtml(*error.response)) return ReplayVerdict::keep;
  const int status = error.response->status;
  if (status >= 400 && status < 500 && status != 408 && status != 429) return ReplayVerdict::remove;
  return ReplayVerdict::keep;
}

async::Task<void> flushOfflineSubmitQueue(std::shared_ptr<http::HttpClient> client, OfflineSubmitQueue queue) {
  const auto epoch = currentSessionEpoch();
  std::vector<OfflineSubmitQueueItem> items;
  try {
    items = queue.loadNow();
  } catch (const std::exception& e) {
    log::warning("offline queue replay", std::string("cannot read the queue: ") + e.what());
    co_return;
  }
  for (auto& item : items) {
    // The session wipe empties the queue; its items must not go out with the next session.
    if (currentSessionEpoch() != epoch) co_return;
    // A post that returns without throwing leaves this value as it is; only an HttpError replaces
    // it.
    ReplayVerdict verdict = ReplayVerdict::remove;
    try {
      auto call = client->post(item.endpoint, item.body);
      co_await std::move(call);
    } catch (const http::HttpError& e) {
      verdict = replayVerdictFor(e);
      if (verdict == ReplayVerdict::remove && !isAttemptIdTaken(e)) {
        log::warning("offline queue replay", item.attemptId + " refused with " +
                                                 std::to_string(e.response ? e.response->status : 0) + ", dropped");
      }
    } catch (const std::exception& e) {
      log::warning("offline queue replay", std::string("stopped: ") + e.what());
      co_return;
    }
    // Stopping instead of skipping keeps the order: with A, B, C queued and a 503 for B, A is gone
    // while B and C wait for the next replay.
    if (verdict == ReplayVerdict::keep) co_return;
    // The session may have ended while the post was awaited, so the epoch is compared again before
    // the queue is changed.
    if (currentSessionEpoch() != epoch) co_return;
    // If the removal throws, the item was already posted but may still be queued. A later replay
    // then posts it under the same identifier, and an "ATTEMPT_ID_TAKEN" answer removes it.
    try {
      auto remove = queue.removeByAttemptId(item.attemptId);
      co_await std::move(remove);
    } catch (const std::exception& e) {
      log::warning("offline queue replay", std::string("stopped: ") + e.what());
      co_return;
    }
  }
}

std::vector<ExerciseAttempt> pendingAttemptsFromQueue(const std::string& module,
                                                      const std::vector<OfflineSubmitQueueItem>& items,
                                                      const std::string& teilId) {
  std::vector<ExerciseAttempt> out;
  for (const auto& item : items) {
    if (item.module != module) continue;
    // An item without a part passes this test for whichever part is asked for.
    if (item.teilId && *item.teilId != teilId) continue;
    ExerciseAttempt a;
    a.id = item.attemptId;
    a.date = item.queuedAtIso;
    a.score = static_cast<int>(clampPercent(item.localScore.value_or(0)));
    a.feedback = "pending";
    out.push_back(std::move(a));
  }
  return out;
}

async::Task<std::vector<ExerciseAttempt>> withPendingQueueAttempts(std::vector<ExerciseAttempt> attempts,
                                                                   std::string module, OfflineSubmitQueue queue,
                                                                   std::string teilId) {
  auto pending = pendingAttemptsFromQueue(module, queue.loadNow(), teilId);
  if (pending.empty()) co_return attempts;
  // On a shared id the pending entry wins: stored a and b with b pending gives a once from the
  // history and b once from the queue.
  std::set<std::string> pendingIds;
  for (const auto& p : pending) pendingIds.insert(p.id);
  for (auto& a : attempts) {
    if (!pendingIds.count(a.id)) pending.push_back(std::move(a));
  }
  co_return sortAttemptsNewestFirst(std::move(pending));
}

OfflineSubmitQueueReplayer::OfflineSubmitQueueReplayer(Replay replay) : state_(std::make_shared<State>()) {
  state_->replay = std::move(replay);
}

async::Task<void> OfflineSubmitQueueReplayer::drive(std::shared_ptr<State> state) {
  for (;;) {
    // Requests made in the same turn of the loop (both reconnection triggers) join this one.
    co_await async::yieldToLoop();
    if (!state->pending) break;
    // Emptying the pending slot before the replay starts makes later requests create a new
    // completer, which the next turn of this loop serves.
    auto run = std::exchange(state->pending, nullptr);
    state->active = run;
    ++state->started;
    try {
      co_await state->replay();
    } catch (const std::exception& e) {
      log::warning("offline queue replay", std::string("failed: ") + e.what());
    }
    // Cleared before completing, so code resumed by the completion no longer sees this run as
    // active.
    state->active = nullptr;
    run->complete();  // may ask for the next replay at once; this loop serves it
  }
  // No co_await lies between finding the slot empty and this reset, so a request on the same loop
  // cannot slip in and rely on a driver that is leaving.
  state->driving = false;
}

async::Task<void> OfflineSubmitQueueReplayer::request() { return requestOn(state_); }

async::Task<void> OfflineSubmitQueueReplayer::requestOn(std::shared_ptr<State> state) {
  if (!state->pending) state->pending = std::make_shared<async::Completer<void>>();
  // Holds its own reference because the driver empties the slot before the replay has finished.
  auto mine = state->pending;
  if (!state->driving) {
    state->driving = true;
    async::spawn(drive(state), "offline queue replay");
  }
  co_await mine->wait();
}

void OfflineSubmitQueueReplayer::trigger() { async::spawn(request(), "offline queue replay request"); }

}  // namespace sorvani::app
