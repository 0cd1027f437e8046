/*
 * Serves the speaking parts, their attempt history and the evaluation of a transcript from device
 * storage and the server together. Parts come from the cache when it has some, and local progress
 * is laid over them. History is read locally, joined with submissions still in the queue, and
 * refreshed from the server either before or after the answer. An evaluation is checked first and
 * only then stored as an attempt, which later history and progress reads pick up.
 */
#include "app/features/speaking/data/speaking_repository.h"

#include <algorithm>

#include "app/models/logging/log.h"
#include "app/storage/attempt_store_helpers.h"
#include "app/sync/offline_submit_queue_replay.h"
#include "app/sync/post_submit_with_attempt_id.h"

namespace sorvani::app {

namespace {
constexpr const char* kTeilsPath = "/api/speaking/teils";
constexpr const char* kSessionsPath = "/api/speaking/sessions";
constexpr const char* kEvaluatePath = "/api/speaking/evaluate";
constexpr const char* kModule = "speaking";

// Goes through text to turn the client's JSON type into the plain one that the parsers here take.
nlohmann::json toPlain(const http::Json& j) { return nlohmann::json::parse(j.dump()); }
}  // namespace

// One entry of the wrong kind fails the whole list, so getExerciseTypes never caches a partly read
// answer.
std::vector<SpeakingExerciseType> speakingTypesFromAnswer(const nlohmann::json& body) {
  std::vector<SpeakingExerciseType> out;
  if (body.is_null()) return out;
  if (!body.is_array()) throw SpeakingFormatError("the part list is not an array");
  for (const auto& e : body) {
    if (!e.is_object()) throw SpeakingFormatError("a part is not an object");
    out.push_back(SpeakingExerciseType::fromJson(e));
  }
  return out;
}

SpeakingRepositoryImpl::SpeakingRepositoryImpl(std::shared_ptr<http::HttpClient> client,
                                               std::shared_ptr<OfflineSubmitQueue> queue, AttemptsStoreFactory attempts,
                                               std::function<bool()> remoteSync, prefs::PreferenceStore* store)
    : client_(std::move(client)),
      queue_(queue ? std::move(queue) : std::make_shared<OfflineSubmitQueue>(store)),
      attempts_(std::move(attempts)),
      remoteSync_(std::move(remoteSync)),
      teils_(store) {}

SpeakingRepositoryImpl::~SpeakingRepositoryImpl() = default;

async::Task<std::vector<SpeakingExerciseType>> SpeakingRepositoryImpl::getExerciseTypes() {
  std::vector<SpeakingExerciseType> types;
  auto cached = co_await teils_.readTypes();
  // An empty cached list counts as a miss, so an empty answer is asked for again on the next
  // visit.
  if (cached && !cached->empty()) {
    types = std::move(*cached);
  } else {
    auto r = co_await client_->get(kTeilsPath);
    auto parsed = speakingTypesFromAnswer(toPlain(r.data));
    co_await teils_.saveTypes(parsed);
    // The device keeps only the first parts that fit its cap: this visit shows the whole answer.
    auto back = co_await teils_.readTypes();
    // Equal sizes mean that the cache took everything. If 9 parts were parsed and 6 came back, the
    // 9 are returned.
    types = back && back->size() == parsed.size() ? std::move(*back) : std::move(parsed);
  }
  auto store = attempts_();
  for (auto& t : types) {
    int local = clampPercent(co_await store->getLatestProgressPercent(t.id));
    // A local 0 leaves the progress that the part already carries, while a local 40 replaces it.
    if (local >= 1) t.progress = local;
  }
  co_return types;
}

// Returns stored attempts merged with queued ones. With remote sync on, an empty result waits for
// the server and is read again; otherwise the caller gets the local list at once and the sync runs
// in the background, to show up on a later call.
async::Task<std::vector<ExerciseAttempt>> SpeakingRepositoryImpl::getAttempts(std::string typeId) {
  auto local = co_await attempts_()->getAttempts(typeId);
  auto merged = co_await withPendingQueueAttempts(local, kModule, *queue_, typeId);
  if (!remoteSync_ || !remoteSync_()) co_return merged;
  if (merged.empty()) {
    co_await syncAttemptsFromRemote(typeId);
    local = co_await attempts_()->getAttempts(typeId);
    co_return co_await withPendingQueueAttempts(local, kModule, *queue_, typeId);
  }
  std::weak_ptr<int> alive = alive_;
  // The values are passed as arguments because a coroutine copies its parameters into its frame,
  // whereas captures would die with the temporary lambda. The weak pointer is tested before self
  // is touched.
  async::spawn(
      [](SpeakingRepositoryImpl* self, std::weak_ptr<int> alive, std::string id) -> async::Task<void> {
        if (alive.expired()) co_return;
        co_await self->syncAttemptsFromRemote(id);
      }(this, alive, typeId),
      "speaking history sync");
  co_return merged;
}

// Replaces the stored history of one part with the server's list. Failures are logged and
// swallowed, so the stored attempts stay as they were when the request or the parsing fails.
async::Task<void> SpeakingRepositoryImpl::syncAttemptsFromRemote(std::string typeId) {
  std::weak_ptr<int> alive = alive_;
  try {
    http::Options o;
    // An id that reads as a number is sent as that number's decimal text, any other id unchanged.
    auto n = speakingParseInt(typeId);
    o.query = {{"teilNumber", n ? std::to_string(*n) : typeId}};
    auto client = client_;
    auto r = co_await client->get(kSessionsPath, o);
    // The repository may have been destroyed during the request, and attempts_ below belongs to
    // it.
    if (alive.expired()) co_return;
    auto body = toPlain(r.data);
    std::vector<ExerciseAttempt> remote;
    if (body.is_array()) {
      for (const auto& e : body) {
        if (!e.is_object()) continue;
        remote.push_back(exerciseAttemptFromSessionJson(e));
      }
    } else if (!body.is_null()) {
      // Lands in the catch below and so skips the replacement; a null answer instead goes on as an
      // empty list.
      throw SpeakingFormatError("the session list is not an array");
    }
    remote = sortAttemptsNewestFirst(std::move(remote));
    co_await attempts_()->replaceAttempts(typeId, remote);
  } catch (const std::exception&) {
    log::swallowed("speaking", "syncing a part's history");
  }
}

async::Task<EvaluationResult> SpeakingRepositoryImpl::evaluate(std::string attemptId, int durationSeconds,
                                                               int modelltestNumber, int teilNumber,
                                                               std::string transcript) {
  (void)modelltestNumber;  // always model test 1 in the body
  auto body = speakingEvaluateBody(teilNumber, transcript, attemptId, durationSeconds);
  nlohmann::json answer;
  // With remote sync on, the submission goes through the helper that is given the queue; otherwise
  // it is a single post whose failure reaches the caller.
  if (remoteSync_ && remoteSync_()) {
    answer =
        co_await postSubmitWithAttemptId(body, client_, kEvaluatePath, kModule, *queue_, std::to_string(teilNumber));
  } else {
    auto r = co_await client_->post(kEvaluatePath, body);
    // A null answer becomes an empty object, so it is turned down by the scores check and not by
    // the object check.
    answer = r.data.is_null() ? nlohmann::json::object() : toPlain(r.data);
  }
  if (!answer.is_object()) throw SpeakingFormatError("the evaluation answer is not an object");
  // An answer without scores is not an evaluation; storing it would show a 0 % attempt.
  if (!speakingAnswerHasScores(answer)) throw SpeakingFormatError("the evaluation answer has no scores");
  auto result = SpeakingEvaluationMapper::fromJson(answer);
  std::string storedId = attemptId;
  // An id sent back by the server takes the place of the caller's, and the attempt is stored under
  // it.
  if (auto it = answer.find("attemptId"); it != answer.end() && !it->is_null()) {
    if (!it->is_string()) throw SpeakingFormatError("\"attemptId\" is not a text");
    storedId = it->get<std::string>();
  }
  ExerciseAttempt a;
  a.id = storedId;
  a.date = speakingNowIso();
  a.score = clampPercent(result.scores.overall);
  a.feedback = result.evaluationText;
  // A duration of 0 or less leaves the field unset.
  if (durationSeconds >= 1) a.durationSeconds = durationSeconds;
  // Filed under the part number as text, so part 3 is found again by getAttempts("3").
  co_await attempts_()->appendAttempt(a, std::to_string(teilNumber));
  co_return result;
}

}  // namespace sorvani::app
