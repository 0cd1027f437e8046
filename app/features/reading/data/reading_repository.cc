/*
 * Binds the reading module's names, endpoints and JSON keys to the shared corrected-practice
 * repository, which does the fetching, storing and sending. The exercise list is built from a
 * fetched payload plus one progress lookup per part. A submission is turned into a request body
 * first, then handed on together with its payload.
 */
#include "app/features/reading/data/reading_repository.h"

#include <stdexcept>

#include "app/storage/attempt_store_helpers.h"
#include "app/sync/offline_submit_queue_replay.h"
#include "app/sync/practice_attempt_sync.h"
#include "sorvani/async/task.h"

namespace sorvani::app {

namespace {
constexpr CorrectedPracticeNames kNames{"reading",
                                        "Reading exercise",
                                        "/api/reading/exercise",
                                        "/api/reading/sessions",
                                        "/api/reading/submit",
                                        "reading session refresh"};
}  // namespace

std::string readingTeilNumberQuery(const std::string& teilId) { return practiceTeilNumberQuery(teilId); }

// id and totalQuestions belong to this struct, not to the shared base, so they are passed beside
// it.
nlohmann::ordered_json ReadingLesenSubmitPayload::toJson() const {
  return correctedSubmissionJson(*this, id, "total_questions", totalQuestions);
}

ReadingSubmitResult ReadingSubmitResult::fromJson(const nlohmann::json& j) {
  return correctedSubmitResultOf<ReadingSubmitResult>(j, "ReadingSubmitResult");
}

ReadingRepositoryImpl::ReadingRepositoryImpl(std::shared_ptr<http::HttpClient> client,
                                             std::shared_ptr<OfflineSubmitQueue> queue, StoreFactory attemptsStore,
                                             std::function<bool()> remoteSyncEnabled, prefs::PreferenceStore* prefs)
    : CorrectedPracticeRepository(kNames, std::move(client), std::move(queue), std::move(attemptsStore),
                                  std::move(remoteSyncEnabled), prefs) {}

async::Task<ReadingExercisePayload> ReadingRepositoryImpl::getExercise(int modelltestNumber) {
  // shared_from_this needs the repository to be owned by a shared_ptr already.
  return fetchExercise(modelltestNumber, &parseReadingExercisePayload, shared_from_this());
}

async::Task<ReadingExerciseTypesResult> ReadingRepositoryImpl::getExerciseTypes() {
  // The list describes model test 1 only. The progress lookups below run one after another, in
  // slot order.
  auto payload = co_await getExercise(1);
  std::map<std::string, int> progress;
  for (const auto& slot : payload.teile) {
    const std::string id = readingSlotId(slot);
    // Keyed by slot id: two slots with the same id share one entry, and the later lookup
    // overwrites the earlier.
    progress[id] = co_await getLatestProgressPercent(id);
  }
  co_return ReadingExerciseTypesResult{exerciseTypesFromPayload(payload, progress), nullptr};
}

nlohmann::ordered_json ReadingRepositoryImpl::submitBody(const ReadingLesenSubmitPayload& p) {
  // An ordered object, so the assignments below fix the key order of the body; moving one changes
  // what is sent.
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
  // A number of 0 or less leaves the key out altogether.
  if (p.modelltestNumber > 0) body["modelltestNumber"] = p.modelltestNumber;
  body["durationSeconds"] = p.durationSeconds;
  return body;
}

async::Task<ReadingSubmitResult> ReadingRepositoryImpl::submitLesenAttempt(ReadingLesenSubmitPayload payload) {
  // The body, id and total are copied out before the payload is moved; reading payload.id inside
  // the call itself could see an emptied string, as argument order is not fixed.
  auto body = submitBody(payload);
  const std::string id = payload.id;
  const int total = payload.totalQuestions;
  return submitAndStore<ReadingSubmitResult>(std::move(body), std::move(payload), id, total);
}

}  // namespace sorvani::app
