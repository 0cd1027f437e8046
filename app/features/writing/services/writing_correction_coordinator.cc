#include "app/features/writing/services/writing_correction_coordinator.h"

#include "app/models/logging/log.h"
#include "app/storage/store_support.h"
#include "sorvani/async/task.h"

namespace sorvani::app {

namespace {
std::string nowIsoUtc() { return formatIsoUtc(nowMicros()); }
std::string messageOf(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "unknown error";
  }
}
}  // namespace

WritingCorrectionCoordinator::WritingCorrectionCoordinator(std::function<std::shared_ptr<WritingService>()> service,
                                                           std::shared_ptr<WritingCorrectionStore> store,
                                                           std::shared_ptr<WritingScheduler> scheduler,
                                                           WritingCoordinatorUi ui, WritingPollingPolicy policy)
    : service_(std::move(service)),
      store_(store ? std::move(store) : std::make_shared<WritingCorrectionStore>()),
      scheduler_(scheduler ? std::move(scheduler) : mainLoopWritingScheduler()),
      ui_(std::move(ui)),
      policy_(policy) {}

WritingCorrectionCoordinator::~WritingCorrectionCoordinator() { clearSessionState(); }

void WritingCorrectionCoordinator::registerPending(const std::string& attemptId, const std::string& teilId) {
  if (!attemptId.empty()) pending_[attemptId] = teilId;
}

void WritingCorrectionCoordinator::scheduleFallbackPolling(const std::string& attemptId, const std::string& teilId) {
  if (attemptId.empty()) return;
  cancelFallbackPolling(attemptId);
  auto& st = timers_[attemptId];
  st.teilId = teilId;
  std::weak_ptr<int> epoch = epoch_;
  st.timer = scheduler_->once(policy_.firstDelay, [this, epoch, attemptId] {
    if (epoch.expired() || !timers_.count(attemptId)) return;
    armNext(attemptId, policy_.interval);
  });
}

void WritingCorrectionCoordinator::armNext(const std::string& attemptId, std::chrono::milliseconds after) {
  auto it = timers_.find(attemptId);
  if (it == timers_.end()) return;
  std::weak_ptr<int> epoch = epoch_;
  it->second.timer = scheduler_->once(after, [this, epoch, attemptId] {
    if (epoch.expired()) return;
    pollOnce(attemptId);
  });
}

void WritingCorrectionCoordinator::cancelFallbackPolling(const std::string& attemptId) {
  auto it = timers_.find(attemptId);
  if (it == timers_.end()) return;
  if (it->second.timer) scheduler_->cancel(it->second.timer);
  timers_.erase(it);
}

bool WritingCorrectionCoordinator::alreadyHandled(const std::string& attemptId) const {
  return processed_.count(attemptId) > 0 || (ui_.lastHandled && ui_.lastHandled() == attemptId);
}

void WritingCorrectionCoordinator::markHandled(const std::string& attemptId) {
  processed_.insert(attemptId);
  if (ui_.handled) ui_.handled(attemptId);
}

void WritingCorrectionCoordinator::pollOnce(const std::string& attemptId) {
  if (alreadyHandled(attemptId)) return cancelFallbackPolling(attemptId);
  auto it = timers_.find(attemptId);
  if (it == timers_.end()) return;
  auto& st = it->second;
  st.timer = 0;
  armNext(attemptId, policy_.interval);
  if (st.inFlight) return;  // a slow request: this tick is skipped, never overlapped
  st.inFlight = true;
  std::weak_ptr<int> epoch = epoch_;
  async::spawn(
      [](WritingCorrectionCoordinator* self, std::weak_ptr<int> epoch, std::string attemptId,
         std::string teilId) -> async::Task<void> {
        try {
          auto service = self->service_();
          auto attempt = co_await service->fetchCompletedAttempt(attemptId);
          if (epoch.expired()) co_return;
          if (attempt) co_await self->onPollingCompletedAttempt(*attempt, teilId);
        } catch (...) {
          // The next tick tries again.
          log::swallowed("writing", "asking the server for a correction");
        }
        if (epoch.expired()) co_return;
        auto it = self->timers_.find(attemptId);
        if (it != self->timers_.end()) it->second.inFlight = false;
      }(this, epoch, attemptId, st.teilId),
      "writing correction poll");
}

async::Task<bool> WritingCorrectionCoordinator::onPollingCompletedAttempt(ExerciseAttempt attempt, std::string teilId) {
  const std::string id = attempt.id;
  if (id.empty() || alreadyHandled(id) || handling_.count(id)) {
    cancelFallbackPolling(id);
    co_return false;
  }
  std::weak_ptr<int> epoch = epoch_;
  auto service = service_();
  if (co_await store_->getCorrection(id, teilId)) {
    if (epoch.expired()) co_return false;
    processed_.insert(id);
    cancelFallbackPolling(id);
    co_return false;
  }
  if (epoch.expired()) co_return false;
  auto correction = service->lastPolledCorrection(id);
  if (correction) {
    handling_.insert(id);
    std::exception_ptr failed;
    try {
      co_await store_->saveCorrection(id, *correction, teilId);
    } catch (...) {
      failed = std::current_exception();
    }
    if (epoch.expired()) co_return false;
    handling_.erase(id);
    if (failed) {
      // Not marked processed: the next poll finds it again and retries the write.
      if (ui_.storeFailed) ui_.storeFailed(messageOf(failed));
      co_return false;
    }
  }
  markHandled(id);
  pending_.erase(id);
  cancelFallbackPolling(id);
  co_await service->saveCompletedAttempt(attempt, teilId);
  if (epoch.expired()) co_return false;
  if (ui_.refresh) ui_.refresh(teilId, id);
  if (ui_.polledCorrection) ui_.polledCorrection(id, teilId, attempt.score, attempt.feedback);
  co_return true;
}

async::Task<bool> WritingCorrectionCoordinator::onCorrectionReady(nlohmann::json payload) {
  auto result = WritingCorrectionPayloadMapper::fromPayload(payload);
  const std::string id = result.attemptId;
  if (!result.isCompletedStatus() || id.empty() || alreadyHandled(id) || handling_.count(id)) co_return false;
  auto p = pending_.find(id);
  if (p == pending_.end() || p->second.empty()) co_return false;
  const std::string teilId = p->second;
  std::weak_ptr<int> epoch = epoch_;
  if (co_await store_->getCorrection(id, teilId)) {
    if (!epoch.expired()) processed_.insert(id);
    co_return false;
  }
  if (epoch.expired()) co_return false;
  handling_.insert(id);
  std::exception_ptr failed;
  try {
    co_await store_->saveCorrection(id, result, teilId);
  } catch (...) {
    failed = std::current_exception();
  }
  if (epoch.expired()) co_return false;
  handling_.erase(id);
  if (failed) {
    // Stays pending and polled: the poll road stores it later.
    if (ui_.storeFailed) ui_.storeFailed(messageOf(failed));
    co_return false;
  }
  pending_.erase(id);
  markHandled(id);
  cancelFallbackPolling(id);
  auto attempt = toExerciseAttempt(result);
  try {
    co_await service_()->saveCompletedAttempt(attempt, teilId);
  } catch (const std::exception&) {
    // The correction itself is stored; the history shows the attempt once it is synced.
    log::swallowed("writing", "saving the corrected attempt to the part's history");
  }
  if (epoch.expired()) co_return false;
  if (ui_.refresh) ui_.refresh(teilId, id);
  if (ui_.correctionReady) ui_.correctionReady(id, teilId, result.score.value_or(0));
  co_return true;
}

ExerciseAttempt WritingCorrectionCoordinator::toExerciseAttempt(const WritingCorrectionResult& r) {
  ExerciseAttempt a;
  a.id = r.attemptId;
  a.date = nowIsoUtc();
  a.score = r.score.value_or(0);
  a.feedback = r.feedback.value_or("");
  a.durationSeconds = r.durationSeconds;
  return a;
}

void WritingCorrectionCoordinator::clearSessionState() {
  pending_.clear();
  processed_.clear();
  handling_.clear();
  for (auto& [id, st] : timers_)
    if (st.timer) scheduler_->cancel(st.timer);
  timers_.clear();
  epoch_ = std::make_shared<int>(0);
}

}  // namespace sorvani::app
