#include "app/features/sprachbausteine/data/sprachbausteine_repository.h"

#include <stdexcept>

#include "app/storage/attempt_store_helpers.h"
#include "app/sync/offline_submit_queue_replay.h"
#include "app/sync/practice_attempt_sync.h"

namespace sorvani::app {

namespace {
constexpr const char* kModule = "sprachbausteine";
constexpr const char* kSubmitPath = "/api/sprachbausteine/submit";
}  // namespace

nlohmann::ordered_json SprachbausteineSubmitPayload::toJson() const {
  nlohmann::ordered_json o = nlohmann::ordered_json::object();
  o["id"] = attemptId;
  o["exercise_type_id"] = exerciseTypeId;
  o["teil_id"] = teilId;
  o["score_percent"] = scorePercent;
  o["remark"] = remark;
  o["tested_at"] = testedAt;
  o["duration_seconds"] = durationSeconds;
  nlohmann::ordered_json a = nlohmann::ordered_json::object();
  for (const auto& [k, v] : answers) a[k] = v;
  o["answers"] = std::move(a);
  o["correct_count"] = correctCount;
  o["total_gaps"] = totalGaps;
  o["timed"] = timed;
  return o;
}

SprachbausteineSubmitResult SprachbausteineSubmitResult::fromJson(const nlohmann::json& j) {
  SprachbausteineSubmitResult r;
  r.score = readSubmitAnswerScore(j, "SprachbausteineSubmitResult");
  return r;
}

SprachbausteineRepositoryImpl::SprachbausteineRepositoryImpl(std::shared_ptr<http::HttpClient> client,
                                                             std::shared_ptr<OfflineSubmitQueue> queue,
                                                             StoreFactory attemptsStore,
                                                             std::function<bool()> remoteSyncEnabled,
                                                             prefs::PreferenceStore* prefs)
    : client_(std::move(client)),
      queue_(queue ? std::move(queue) : std::make_shared<OfflineSubmitQueue>(prefs)),
      attemptsStore_(std::move(attemptsStore)),
      remoteSyncEnabled_(remoteSyncEnabled ? std::move(remoteSyncEnabled) : [] { return true; }),
      payloadCache_(prefs) {}

async::Task<SprachbausteineExercisePayload> SprachbausteineRepositoryImpl::getExercise(int modelltestNumber) {
  if (auto cached = co_await payloadCache_.readPayload(modelltestNumber)) co_return std::move(*cached);
  http::Options options;
  options.query = {{"modelltest", std::to_string(modelltestNumber)}};
  auto response = co_await client_->get("/api/sprachbausteine/exercise", std::move(options));
  if (response.data.is_null()) throw std::logic_error("Sprachbausteine exercise: empty response body");
  if (!response.data.is_object()) throw ModelFormatError("Sprachbausteine exercise: expected a JSON object");
  auto payload = SprachbausteineExercisePayload::fromJson(response.data);
  co_await payloadCache_.savePayload(payload, modelltestNumber);
  co_return payload;
}

async::Task<std::vector<ExerciseAttempt>> SprachbausteineRepositoryImpl::getAttempts(std::string teilId) {
  auto stored = co_await attemptsStore_()->getAttempts(teilId);
  auto merged = co_await withPendingQueueAttempts(std::move(stored), kModule, *queue_, teilId);
  if (!remoteSyncEnabled_()) co_return merged;
  if (merged.empty()) {
    co_await syncAttemptsFromRemote(teilId);
    stored = co_await attemptsStore_()->getAttempts(teilId);
    co_return co_await withPendingQueueAttempts(std::move(stored), kModule, *queue_, teilId);
  }
  async::spawn(backgroundSync(shared_from_this(), teilId), "Sprachbausteine session refresh");
  co_return merged;
}

async::Task<void> SprachbausteineRepositoryImpl::backgroundSync(std::shared_ptr<SprachbausteineRepositoryImpl> self,
                                                                std::string teilId) {
  co_await self->syncAttemptsFromRemote(std::move(teilId));
}

async::Task<void> SprachbausteineRepositoryImpl::syncAttemptsFromRemote(std::string teilId) {
  auto replace = [store = attemptsStore_(), teilId](std::vector<ExerciseAttempt> attempts) -> async::Task<void> {
    co_await store->replaceAttemptsKeepingDetails(teilId, std::move(attempts));
  };
  auto call = syncPracticeSessions(client_, "/api/sprachbausteine/sessions", teilId, syncs_, replace);
  co_await std::move(call);
}

void SprachbausteineRepositoryImpl::endSession() {
  syncs_.cancel();
  syncs_ = http::CancelToken();
}

async::Task<int> SprachbausteineRepositoryImpl::getLatestProgressPercent(std::string teilId) {
  co_return co_await attemptsStore_()->getLatestProgressPercent(std::move(teilId));
}

async::Task<std::optional<SprachbausteineAttemptDetail>> SprachbausteineRepositoryImpl::getAttemptDetail(
    std::string teilId, std::string attemptId) {
  co_return co_await attemptsStore_()->getAttemptDetail<SprachbausteineCorrectionItem>(std::move(teilId),
                                                                                       std::move(attemptId));
}

nlohmann::ordered_json SprachbausteineRepositoryImpl::submitBody(const SprachbausteineSubmitPayload& p) {
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body["modelltestNumber"] = p.modelltestNumber;
  body["teil_id"] = p.teilId;
  nlohmann::ordered_json answers = nlohmann::ordered_json::object();
  for (const auto& [k, v] : p.answers) answers[k] = v;
  body["answers"] = std::move(answers);
  body["contentRevision"] = p.contentRevision.value_or("");
  body["attemptId"] = p.attemptId;
  body["durationSeconds"] = p.durationSeconds;
  return body;
}

async::Task<void> SprachbausteineRepositoryImpl::appendLocal(const SprachbausteineSubmitPayload& p,
                                                             std::string attemptId) {
  ExerciseAttempt attempt;
  attempt.id = std::move(attemptId);
  attempt.date = p.testedAt;
  attempt.score = p.scorePercent;
  attempt.feedback = p.remark;
  attempt.durationSeconds = p.durationSeconds;
  CorrectedAttemptAppend<SprachbausteineCorrectionItem> args;
  args.teilId = p.teilId;
  args.attempt = std::move(attempt);
  args.answers = TextMap(p.answers.begin(), p.answers.end());
  args.corrections = p.corrections;
  args.correctCount = p.correctCount;
  args.total = p.totalGaps;
  args.timed = p.timed;
  co_await attemptsStore_()->appendAttempt(std::move(args));
}

async::Task<SprachbausteineSubmitResult> SprachbausteineRepositoryImpl::submitAttempt(
    SprachbausteineSubmitPayload payload) {
  if (payload.modelltestNumber < 1) {
    throw SprachbausteineArgumentError(
        "modelltestNumber", "Remote Sprachbausteine submit requires modelltestNumber >= 1", payload.modelltestNumber);
  }
  if (!payload.contentRevision || payload.contentRevision->empty()) {
    throw SprachbausteineArgumentError("contentRevision", "Remote Sprachbausteine submit requires contentRevision");
  }
  auto keep = [this, payload](std::string attemptId) -> async::Task<void> {
    co_await appendLocal(payload, std::move(attemptId));
  };
  // Temporaries with destructors stay out of co_await expressions (GCC 12).
  auto call = submitAndKeepAttempt(submitBody(payload), client_, kSubmitPath, kModule, *queue_, payload.teilId,
                                   payload.scorePercent, payload.attemptId, keep);
  auto kept = co_await std::move(call);
  SprachbausteineSubmitResult result;
  result.score = payload.scorePercent;
  if (kept.answer.contains("score")) result = SprachbausteineSubmitResult::fromJson(kept.answer);
  result.attemptId = kept.attemptId;
  co_return result;
}

}  // namespace sorvani::app
