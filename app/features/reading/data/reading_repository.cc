#include "app/features/reading/data/reading_repository.h"

#include <stdexcept>

#include "app/storage/attempt_store_helpers.h"
#include "app/sync/offline_submit_queue_replay.h"
#include "app/sync/practice_attempt_sync.h"
#include "sorvani/async/task.h"

namespace sorvani::app {

namespace {
constexpr const char* kModule = "reading";
constexpr const char* kSubmitPath = "/api/reading/submit";
}  // namespace

std::string readingTeilNumberQuery(const std::string& teilId) { return practiceTeilNumberQuery(teilId); }

nlohmann::ordered_json ReadingLesenSubmitPayload::toJson() const {
  nlohmann::ordered_json o = nlohmann::ordered_json::object();
  o["id"] = id;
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
  o["total_questions"] = totalQuestions;
  o["timed"] = timed;
  return o;
}

ReadingSubmitResult ReadingSubmitResult::fromJson(const nlohmann::json& j) {
  ReadingSubmitResult r;
  r.score = readSubmitAnswerScore(j, "ReadingSubmitResult");
  return r;
}

ReadingRepositoryImpl::ReadingRepositoryImpl(std::shared_ptr<http::HttpClient> client,
                                             std::shared_ptr<OfflineSubmitQueue> queue, StoreFactory attemptsStore,
                                             std::function<bool()> remoteSyncEnabled, prefs::PreferenceStore* prefs)
    : client_(std::move(client)),
      queue_(queue ? std::move(queue) : std::make_shared<OfflineSubmitQueue>(prefs)),
      attemptsStore_(std::move(attemptsStore)),
      remoteSyncEnabled_(remoteSyncEnabled ? std::move(remoteSyncEnabled) : [] { return true; }),
      payloadCache_(prefs) {}

async::Task<ReadingExercisePayload> ReadingRepositoryImpl::getExercise(int modelltestNumber) {
  if (auto cached = co_await payloadCache_.readPayload(modelltestNumber)) co_return std::move(*cached);
  http::Options options;
  options.query = {{"modelltest", std::to_string(modelltestNumber)}};
  auto response = co_await client_->get("/api/reading/exercise", std::move(options));
  if (response.data.is_null()) throw std::logic_error("Reading exercise: empty response body");
  auto payload = parseReadingExercisePayload(response.data);
  co_await payloadCache_.savePayload(payload, modelltestNumber);
  co_return payload;
}

async::Task<ReadingExerciseTypesResult> ReadingRepositoryImpl::getExerciseTypes() {
  auto payload = co_await getExercise(1);
  std::map<std::string, int> progress;
  for (const auto& slot : payload.teile) {
    const std::string id = readingSlotId(slot);
    progress[id] = co_await getLatestProgressPercent(id);
  }
  co_return ReadingExerciseTypesResult{exerciseTypesFromPayload(payload, progress), nullptr};
}

async::Task<std::vector<ExerciseAttempt>> ReadingRepositoryImpl::getAttempts(std::string teilId) {
  auto stored = co_await attemptsStore_()->getAttempts(teilId);
  auto merged = co_await withPendingQueueAttempts(std::move(stored), kModule, *queue_, teilId);
  if (!remoteSyncEnabled_()) co_return merged;
  if (merged.empty()) {
    co_await syncAttemptsFromRemote(teilId);
    stored = co_await attemptsStore_()->getAttempts(teilId);
    co_return co_await withPendingQueueAttempts(std::move(stored), kModule, *queue_, teilId);
  }
  async::spawn(backgroundSync(shared_from_this(), teilId), "reading session refresh");
  co_return merged;
}

async::Task<void> ReadingRepositoryImpl::backgroundSync(std::shared_ptr<ReadingRepositoryImpl> self,
                                                        std::string teilId) {
  ++*self->running_;
  co_await self->syncAttemptsFromRemote(teilId);
  --*self->running_;
}

async::Task<void> ReadingRepositoryImpl::syncAttemptsFromRemote(std::string teilId) {
  auto replace = [store = attemptsStore_(), teilId](std::vector<ExerciseAttempt> attempts) -> async::Task<void> {
    co_await store->replaceAttemptsKeepingDetails(teilId, std::move(attempts));
  };
  auto call = syncPracticeSessions(client_, "/api/reading/sessions", teilId, syncs_, replace);
  co_await std::move(call);
}

void ReadingRepositoryImpl::endSession() {
  syncs_.cancel();
  syncs_ = http::CancelToken();
}

async::Task<int> ReadingRepositoryImpl::getLatestProgressPercent(std::string teilId) {
  co_return co_await attemptsStore_()->getLatestProgressPercent(std::move(teilId));
}

async::Task<std::optional<ReadingAttemptDetail>> ReadingRepositoryImpl::getAttemptDetail(std::string teilId,
                                                                                         std::string attemptId) {
  co_return co_await attemptsStore_()->getAttemptDetail<ReadingCorrectionItem>(std::move(teilId), std::move(attemptId));
}

nlohmann::ordered_json ReadingRepositoryImpl::submitBody(const ReadingLesenSubmitPayload& p) {
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body["id"] = p.id;
  body["exercise_type_id"] = p.exerciseTypeId;
  body["teil_id"] = p.teilId;
  body["score_percent"] = p.scorePercent;
  body["remark"] = p.remark;
  body["tested_at"] = p.testedAt;
  nlohmann::ordered_json answers = nlohmann::ordered_json::object();
  for (const auto& [k, v] : p.answers) answers[k] = v;
  body["answers"] = std::move(answers);
  body["attemptId"] = p.id;
  if (p.modelltestNumber > 0) body["modelltestNumber"] = p.modelltestNumber;
  body["durationSeconds"] = p.durationSeconds;
  return body;
}

async::Task<void> ReadingRepositoryImpl::appendLocal(const ReadingLesenSubmitPayload& p, std::string attemptId) {
  ExerciseAttempt attempt;
  attempt.id = std::move(attemptId);
  attempt.date = p.testedAt;
  attempt.score = p.scorePercent;
  attempt.feedback = p.remark;
  attempt.durationSeconds = p.durationSeconds;
  CorrectedAttemptAppend<ReadingCorrectionItem> args;
  args.teilId = p.teilId;
  args.attempt = std::move(attempt);
  args.answers = TextMap(p.answers.begin(), p.answers.end());
  args.corrections = p.corrections;
  args.correctCount = p.correctCount;
  args.total = p.totalQuestions;
  args.timed = p.timed;
  co_await attemptsStore_()->appendAttempt(std::move(args));
}

async::Task<ReadingSubmitResult> ReadingRepositoryImpl::submitLesenAttempt(ReadingLesenSubmitPayload payload) {
  auto keep = [this, payload](std::string attemptId) -> async::Task<void> {
    co_await appendLocal(payload, std::move(attemptId));
  };
  // Temporaries with destructors stay out of co_await expressions (GCC 12).
  auto call = submitAndKeepAttempt(submitBody(payload), client_, kSubmitPath, kModule, *queue_, payload.teilId,
                                   payload.scorePercent, payload.id, keep);
  auto kept = co_await std::move(call);
  ReadingSubmitResult result;
  result.score = payload.scorePercent;
  if (kept.answer.contains("score")) result = ReadingSubmitResult::fromJson(kept.answer);
  result.attemptId = kept.attemptId;
  co_return result;
}

}  // namespace sorvani::app
