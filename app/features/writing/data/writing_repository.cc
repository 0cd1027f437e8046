/*
 * Serves writing exercises, submissions, corrections and the attempt history, joining local stores
 * with the HTTP API. Exercises and corrections are looked up locally, fetched when missing and
 * then saved. A submission goes out together with the offline queue, and its attempt id is what
 * later finds the matching session record. The history is the local one plus pending queue
 * entries, refreshed from the server when remote sync is on.
 */
#include "app/features/writing/data/writing_repository.h"

#include <algorithm>

#include "app/models/logging/log.h"
#include "app/storage/attempt_store_helpers.h"
#include "app/sync/offline_submit_queue_replay.h"
#include "app/sync/post_submit_with_attempt_id.h"
#include "app/features/writing/utils/writing_json.h"

namespace sorvani::app {

namespace {
constexpr const char* kSubmitPath = "/api/writing/submit";
constexpr const char* kSessionsPath = "/api/writing/sessions";
constexpr const char* kExercisePath = "/api/writing/exercise";
constexpr const char* kModule = "writing";

// Goes through text to turn the HTTP layer's JSON into the plain nlohmann::json the mappers take.
nlohmann::json toPlain(const http::Json& j) { return nlohmann::json::parse(j.dump()); }
}  // namespace

ExerciseType exerciseTypeFromWritingPayload(const WritingExercisePayload& p) {
  ExerciseType t;
  t.id = "1";
  t.title = p.title;
  t.subtitle = p.subtitle;
  // The intro stands in when the task instructions are blank.
  t.prompt = isBlank(p.taskInstructions) ? p.intro : p.taskInstructions;
  t.imagePath = "";
  t.progress = 0;
  // Parts start at 1, so a payload with part 0 is shown as part 1, while 3 stays 3.
  t.part = p.part >= 1 ? p.part : 1;
  t.durationMinutes = 30;
  t.playsAllowed = 0;
  return t;
}

std::vector<ExerciseType> exerciseTypesWithModuleImageFallback(std::vector<ExerciseType> types) {
  for (auto& t : types)
    if (isBlank(t.imagePath)) t.imagePath = kWritingModuleImageFallback;
  return types;
}

// Without a queue from the caller, one is made on the same preference store. The attempts come
// from a factory that is called anew for each operation, not from a store held here.
WritingRepositoryImpl::WritingRepositoryImpl(std::shared_ptr<http::HttpClient> client,
                                             std::shared_ptr<OfflineSubmitQueue> queue, AttemptsStoreFactory attempts,
                                             std::function<bool()> remoteSync, prefs::PreferenceStore* store)
    : client_(std::move(client)),
      queue_(queue ? std::move(queue) : std::make_shared<OfflineSubmitQueue>(store)),
      attempts_(std::move(attempts)),
      remoteSync_(std::move(remoteSync)),
      teils_(store),
      payloads_(store),
      corrections_(store) {}

async::Task<WritingExercisePayload> WritingRepositoryImpl::getExercise(std::string teilId, int modelltest) {
  // A cached payload is returned without asking the server, so it stays in use until the cache is
  // cleared or overwritten.
  if (auto cached = co_await payloads_.readPayload(teilId, modelltest)) co_return *cached;
  http::Options o;
  o.query = {{"modelltest", std::to_string(modelltest)}};
  auto r = co_await client_->get(kExercisePath, o);
  if (r.data.is_null()) throw WritingStateError("Writing exercise: empty response body");
  auto payload = WritingExercisePayloadMapper::fromJson(toPlain(r.data));
  // Saved only after the mapping has succeeded: an empty body or a failed mapping throws earlier
  // and leaves the cache as it was.
  co_await payloads_.savePayload(teilId, payload, modelltest);
  co_return payload;
}

async::Task<WritingExerciseTypesResult> WritingRepositoryImpl::getExerciseTypes(int modelltest) {
  std::vector<ExerciseType> types;
  auto cached = co_await teils_.readTypes();
  if (cached && !cached->empty()) {
    types = *cached;
    // The week's task already on the device names the part: after a change of week the
    // hub and the configuration show the task the exercise opens, not last week's.
    if (auto task = co_await payloads_.readPayload("1", modelltest)) {
      auto fromTask = exerciseTypesWithModuleImageFallback({exerciseTypeFromWritingPayload(*task)});
      auto shown = exerciseTypesWithModuleImageFallback(types);
      // The entry built from the task has progress 0 and a filled image path. The cached one is
      // brought to the same state first, or a mere difference in progress would count as a new
      // task.
      shown.front().progress = 0;
      if (shown.size() != 1 || shown.front() != fromTask.front()) {
        types = fromTask;
        co_await teils_.saveTypes(types);
      }
    }
  } else {
    auto payload = co_await getExercise("1", modelltest);
    types = exerciseTypesWithModuleImageFallback({exerciseTypeFromWritingPayload(payload)});
    co_await teils_.saveTypes(types);
  }
  // Needed for a cached list that was kept, because the fallback above was applied to a copy. The
  // progress set next goes into the returned list only, after any saving, and is read afresh from
  // the history on each call.
  types = exerciseTypesWithModuleImageFallback(std::move(types));
  for (auto& t : types) t.progress = std::clamp(co_await getLatestProgressPercent(t.id), 0, 100);
  co_return WritingExerciseTypesResult{std::move(types)};
}

async::Task<std::string> WritingRepositoryImpl::submitExercise(std::string exerciseId, std::string content,
                                                               std::string attemptId) {
  nlohmann::json body = nlohmann::json::object();
  body["exerciseId"] = exerciseId;
  body["content"] = content;
  body["attemptId"] = attemptId;
  auto answer = co_await postSubmitWithAttemptId(body, client_, kSubmitPath, kModule, *queue_);
  // The server's id wins if it is a non-empty string. With "attemptId" missing, empty or a number,
  // the caller's own id is returned, so later lookups still have one.
  auto it = answer.find("attemptId");
  if (it != answer.end() && it->is_string() && !it->get<std::string>().empty()) co_return it->get<std::string>();
  co_return attemptId;
}

async::Task<void> WritingRepositoryImpl::registerSubmittedAttempt(std::string attemptId, std::string teilId) {
  // Records only the part of the attempt; the history gets its entry in saveCompletedAttempt or by
  // a sync.
  co_await attempts_()->registerAttemptTeil(attemptId, teilId);
}

async::Task<void> WritingRepositoryImpl::saveCompletedAttempt(ExerciseAttempt attempt, std::string teilId) {
  auto store = attempts_();
  std::string id = attempt.id;
  co_await store->appendAttempt(attempt, teilId);
  co_await store->registerAttemptTeil(id, teilId);
}

async::Task<std::vector<nlohmann::json>> WritingRepositoryImpl::fetchSessions(std::optional<std::string> teil) {
  http::Options o;
  if (teil) {
    // A part that parses as an integer is sent as that number, other text unchanged.
    auto n = writing_json::parseInteger(*teil);
    o.query = {{"teilNumber", n ? std::to_string(*n) : *teil}};
  }
  auto r = co_await client_->get(kSessionsPath, o);
  std::vector<nlohmann::json> out;
  // An answer that is not an array gives an empty list, which callers cannot tell from having no
  // sessions.
  if (r.data.is_array())
    for (const auto& e : r.data)
      if (e.is_object()) out.push_back(toPlain(e));
  co_return out;
}

async::Task<std::optional<ExerciseAttempt>> WritingRepositoryImpl::fetchCompletedAttempt(std::string attemptId) {
  auto records = co_await fetchSessions(std::nullopt);
  for (const auto& rec : records) {
    auto c = WritingCorrectionPayloadMapper::fromPayload(rec);
    if (c.attemptId != attemptId || !c.isComplete()) continue;
    try {
      auto attempt = exerciseAttemptFromSessionJson(rec);
      // Reached only when the attempt itself could be read, so a kept correction belongs to an
      // attempt that was returned. lastPolledCorrection hands it over without a second request.
      polled_[attemptId] = c;
      co_return attempt;
    } catch (const std::exception&) {
      // A record of the wrong shape is passed over like an incomplete one.
      log::swallowed("writing", "reading the server's record of a corrected attempt (passed over)");
    }
  }
  co_return std::nullopt;
}

std::optional<WritingCorrectionResult> WritingRepositoryImpl::lastPolledCorrection(const std::string& attemptId) {
  auto it = polled_.find(attemptId);
  if (it == polled_.end()) return std::nullopt;
  // Taking the correction removes it, so a second call for the same id finds none until another
  // poll succeeds.
  auto c = std::move(it->second);
  polled_.erase(it);
  return c;
}

async::Task<std::optional<WritingCorrectionResult>> WritingRepositoryImpl::fetchCorrectionResult(std::string attemptId,
                                                                                                 std::string teilId) {
  // Stored corrections are filed by part, so without a part the store is neither asked nor
  // written, and the server's result is returned directly.
  if (!teilId.empty())
    if (auto cached = co_await corrections_.getCorrection(attemptId, teilId)) co_return cached;
  auto records = co_await fetchSessions(std::nullopt);
  for (const auto& rec : records) {
    auto c = WritingCorrectionPayloadMapper::fromPayload(rec);
    if (c.attemptId != attemptId) continue;
    // The first record with this id decides; while it is incomplete, nothing is stored and the
    // caller can ask again.
    if (!c.isComplete()) co_return std::nullopt;
    if (teilId.empty()) co_return c;
    co_await corrections_.saveCorrection(attemptId, c, teilId);
    // Read back so that the caller gets the same stored form as on later calls.
    co_return co_await corrections_.getCorrection(attemptId, teilId);
  }
  co_return std::nullopt;
}

async::Task<std::vector<ExerciseAttempt>> WritingRepositoryImpl::getAttempts(std::string teilId) {
  auto local = co_await attempts_()->getAttempts(teilId);
  auto merged = co_await withPendingQueueAttempts(local, kModule, *queue_, teilId);
  if (!remoteSync_ || !remoteSync_()) co_return merged;
  // With nothing to show, the caller waits for the server. Otherwise the known attempts are
  // returned at once and the refresh runs in the background, so its result appears on a later
  // call.
  if (merged.empty()) {
    co_await syncAttemptsFromRemote(teilId);
    local = co_await attempts_()->getAttempts(teilId);
    co_return co_await withPendingQueueAttempts(local, kModule, *queue_, teilId);
  }
  std::weak_ptr<int> alive = alive_;
  // The lambda captures nothing and takes its values as parameters, because a coroutine copies
  // parameters into its frame, while captures would go with the temporary lambda at the end of
  // this statement.
  async::spawn(
      [](WritingRepositoryImpl* self, std::weak_ptr<int> alive, std::string teil) -> async::Task<void> {
        if (alive.expired()) co_return;
        co_await self->syncAttemptsFromRemote(teil);
      }(this, alive, teilId),
      "writing history sync");
  co_return merged;
}

async::Task<void> WritingRepositoryImpl::syncAttemptsFromRemote(std::string teilId) {
  try {
    auto records = co_await fetchSessions(teilId);
    std::vector<ExerciseAttempt> remote;
    for (const auto& rec : records) {
      try {
        remote.push_back(exerciseAttemptFromSessionJson(rec));
      } catch (const std::exception&) {
        log::swallowed("writing", "reading one stored attempt of the server (skipped)");
      }
    }
    // The local list is read after the request has finished, so attempts saved during the wait are
    // included.
    auto store = attempts_();
    // Attempts saved here that the server does not list yet (a correction that arrived by
    // push before the history caught up) stay.
    auto local = co_await store->getAttempts(teilId);
    // replaceAttempts below swaps the whole list, so local attempts must be added first. With A
    // and B from the server and B and C here, the result holds A, B and C, with B in the server's
    // version. An unlisted attempt without an id is dropped.
    for (auto& a : local) {
      bool listed = std::any_of(remote.begin(), remote.end(), [&](const ExerciseAttempt& r) { return r.id == a.id; });
      if (!listed && !a.id.empty()) remote.push_back(a);
    }
    remote = sortAttemptsNewestFirst(std::move(remote));
    // A failed request jumps past this line to the outer catch, so the stored list is replaced
    // only after the server has answered.
    co_await store->replaceAttempts(teilId, remote);
    for (const auto& a : remote)
      if (!a.id.empty()) co_await store->registerAttemptTeil(a.id, teilId);
  } catch (const std::exception&) {
    // The history keeps what it had; the next visit asks again.
    log::swallowed("writing", "bringing the part's history up to date with the server");
  }
}

async::Task<int> WritingRepositoryImpl::getLatestProgressPercent(std::string teilId) {
  co_return co_await attempts_()->getLatestProgressPercent(teilId);
}

}  // namespace sorvani::app
