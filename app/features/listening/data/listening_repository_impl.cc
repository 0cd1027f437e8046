/*
 * Serves the listening module's data from the back end, the local caches and the offline submit
 * queue. Part lists and exercises come from the cache when it holds usable ones and are otherwise
 * fetched and stored, while a play grant is requested anew each time. The attempt history merges
 * stored attempts with those in the queue that submits are given. History syncs carry a cancel
 * token and compare session epochs, so endSession can cut off those under way without stopping
 * later ones.
 */
#include "app/features/listening/data/listening_repository_impl.h"

#include "app/models/trimmed_text.h"

#include <cctype>
#include <optional>
#include "app/models/logging/log.h"

#include "app/network/api_endpoints.h"
#include "app/network/resolve_exam_audio_play_url.h"
#include "app/storage/attempt_store_helpers.h"
#include "app/storage/store_support.h"
#include "app/sync/offline_submit_queue_replay.h"
#include "app/sync/post_submit_with_attempt_id.h"
#include "app/features/listening/data/listening_exercise_local_storage.h"
#include "app/features/listening/domain/listening_scoring.h"

namespace sorvani::app {

namespace {

using Json = nlohmann::json;

constexpr const char* kModule = "listening";

async::Task<void> syncInBackground(std::shared_ptr<http::HttpClient> client,
                                   ListeningRepositoryImpl::AttemptsStoreFactory attempts, std::string teilId,
                                   http::CancelToken cancel);

// Everything is taken by value because the coroutine may go on after its caller has returned.
// Standard exceptions end here, so a network or format error never reaches the awaiting caller,
// who just finds the history unchanged.
async::Task<void> syncNow(std::shared_ptr<http::HttpClient> client,
                          ListeningRepositoryImpl::AttemptsStoreFactory attempts, std::string teilId,
                          http::CancelToken cancel) {
  try {
    // Taken before the request so that the check after it can notice a session change during the
    // wait.
    const auto epoch = currentSessionEpoch();
    http::Options o;
    o.cancelToken = cancel;
    o.query = {{"teilNumber", listeningTeilQueryValue(teilId)}};
    auto res = co_await client->get("/api/listening/sessions", o);
    std::vector<ExerciseAttempt> list;
    // A null body counts as an empty list and still reaches replaceAttempts. Entries that are not
    // objects are skipped, while any other kind of body leaves the stored history alone.
    if (res.data.is_array()) {
      for (const auto& r : res.data) {
        if (r.is_object()) list.push_back(exerciseAttemptFromSessionJson(r));
      }
    } else if (!res.data.is_null()) {
      throw ModelFormatError("Listening sessions: expected a list");
    }
    // A sync that outlived its session must not write into the next one.
    if (epoch != currentSessionEpoch() || cancel.isCancelled()) co_return;
    co_await attempts()->replaceAttempts(teilId, sortAttemptsNewestFirst(std::move(list)));
  } catch (const std::exception&) {
    // The stored history stays as it was; the next sync tries again.
    log::swallowed("listening", "syncing the history of attempts");
  }
}

async::Task<void> syncInBackground(std::shared_ptr<http::HttpClient> client,
                                   ListeningRepositoryImpl::AttemptsStoreFactory attempts, std::string teilId,
                                   http::CancelToken cancel) {
  co_await syncNow(std::move(client), std::move(attempts), std::move(teilId), std::move(cancel));
}

}  // namespace

// Brings whole numbers to one spelling: "02" and "+2" both give "2". Any other text is returned
// unchanged.
std::string listeningTeilQueryValue(const std::string& teilId) {
  const std::string& t = teilId;
  if (t.empty()) return t;
  std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  // Eighteen digits always fit a long long, so stoll below cannot throw; a lone sign or a longer
  // number is passed through as it stands.
  if (i >= t.size() || t.size() - i > 18) return t;
  for (std::size_t k = i; k < t.size(); ++k) {
    if (!std::isdigit(static_cast<unsigned char>(t[k]))) return t;
  }
  return std::to_string(std::stoll(t));
}

ListeningRepositoryImpl::ListeningRepositoryImpl(std::shared_ptr<http::HttpClient> client,
                                                 std::shared_ptr<OfflineSubmitQueue> queue,
                                                 AttemptsStoreFactory attempts, std::function<bool()> remoteSyncEnabled,
                                                 prefs::PreferenceStore* store)
    : client_(std::move(client)),
      queue_(queue ? std::move(queue) : std::make_shared<OfflineSubmitQueue>(store)),
      attempts_(std::move(attempts)),
      remoteSyncEnabled_(std::move(remoteSyncEnabled)),
      store_(store) {
  // Calling an empty std::function throws, so getAttempts relies on this default, which leaves
  // syncing on.
  if (!remoteSyncEnabled_) remoteSyncEnabled_ = [] { return true; };
}

async::Task<ListeningExerciseTypesResult> ListeningRepositoryImpl::getExerciseTypes(int modelltestNumber) {
  ListeningTeilsLocalStorage cache(store_);
  auto factory = attempts_;
  // The lambda is itself a coroutine and reaches factory through the lambda object, so it must
  // finish before this method's frame goes; both uses await it at once.
  auto withLocalProgress = [factory](std::vector<ExerciseType> types) -> async::Task<ListeningExerciseTypesResult> {
    std::vector<std::string> ids;
    ids.reserve(types.size());
    for (const auto& t : types) ids.push_back(t.id);
    // One read of the stored histories for the whole list.
    auto latest = co_await factory()->getLatestProgressPercents(std::move(ids));
    for (std::size_t i = 0; i < types.size(); ++i) {
      auto& t = types[i];
      // latest[i] belongs to types[i]. A local result below 1 keeps the progress already in the
      // list: 0 leaves a 40 standing, 75 replaces it.
      if (latest[i] >= 1) t.progress = latest[i];
      if (t.durationMinutes < 1) t.durationMinutes = 10;
    }
    co_return ListeningExerciseTypesResult{std::move(types)};
  };
  // One list answers for every model test.
  if (auto cached = co_await cache.readTypes(); cached && !cached->empty()) {
    co_return co_await withLocalProgress(std::move(*cached));
  }
  // Also reached when the cached list is empty, so an empty answer is asked for again on the next
  // call.
  http::Options o;
  o.query = {{"modelltest", std::to_string(modelltestNumber)}};
  auto res = co_await client_->get("/api/listening/teils", o);
  std::vector<ExerciseType> types;
  if (!res.data.is_null()) {
    if (!res.data.is_array()) throw ModelFormatError("Listening part list: expected a list");
    for (const auto& r : res.data) {
      if (!r.is_object()) throw ModelFormatError("Listening part list: expected a list of objects");
      auto t = ExerciseType::fromJson(r);
      // A last score found in the raw entry takes precedence over the progress that fromJson set.
      if (auto last = lastScoreFromTeilJson(r)) t.progress = *last;
      types.push_back(std::move(t));
    }
  }
  // Saved before the local results are laid over it, so the cache keeps the server's figures and
  // each call adds the current local ones.
  co_await cache.saveTypes(types);
  co_return co_await withLocalProgress(std::move(types));
}

async::Task<ListeningExercisePayload> ListeningRepositoryImpl::getExercise(std::string teilId, int modelltestNumber) {
  ListeningExerciseLocalStorage<ListeningExercisePayload> payloads(store_);
  // A cached payload with a blank audio id counts as a miss; it is fetched again and overwritten.
  if (auto cached = co_await payloads.readPayload(teilId, modelltestNumber);
      cached && !trimmed(cached->audioId).empty()) {
    co_return *cached;
  }
  http::Options o;
  o.query = {{"teil", listeningTeilQueryValue(teilId)}, {"modelltest", std::to_string(modelltestNumber)}};
  auto res = co_await client_->get("/api/listening/exercise", o);
  if (res.data.is_null()) throw std::logic_error("Listening exercise: empty response body");
  auto payload = ListeningExercisePayload::fromJson(res.data);
  co_await payloads.savePayload(teilId, payload, modelltestNumber);
  co_return payload;
}

async::Task<ListeningAudioPlay> ListeningRepositoryImpl::playAudio(std::string audioId) {
  auto res = co_await client_->post(ApiEndpoints::listeningAudioPlay(audioId));
  if (res.data.is_null()) throw std::logic_error("Listening audio play: empty response body");
  auto grant = ListeningAudioPlay::fromJson(res.data);
  grant.url = resolveExamAudioPlayUrl(grant.url, client_->options().baseUrl);
  co_return grant;
}

async::Task<ListeningSubmitResult> ListeningRepositoryImpl::fetchAnswerKey(ListeningAnswerKeyRequest request) {
  Json answers = Json::object();
  for (const auto& [id, a] : listeningAnswersForApi(request.answers)) answers[id] = a;
  Json body = Json::object();
  body["type"] = request.type;
  body["modelltestNumber"] = request.modelltestNumber;
  body["timed"] = request.timed;
  body["content_revision"] = request.contentRevision;
  body["answers"] = std::move(answers);
  body["attemptId"] = request.attemptId;
  body["durationSeconds"] = request.durationSeconds;
  // Passes the same queue and module name that getAttempts merges from; keep the two in step.
  auto answer = co_await postSubmitWithAttemptId(std::move(body), client_, "/api/listening/submit", kModule, *queue_,
                                                 request.type);
  co_return ListeningSubmitResult::fromJson(answer);
}

async::Task<void> ListeningRepositoryImpl::saveAttempt(ListeningSubmitPayload payload) {
  ExerciseAttempt a;
  a.id = payload.attemptId;
  a.date = payload.completedAt;
  a.score = payload.score;
  a.feedback = payload.remark;
  a.durationSeconds = payload.durationSeconds;
  ListeningAttemptUpsert up;
  // The payload's type serves as the part id, the key by which getAttempts and getAttemptDetail
  // look the attempt up again.
  up.teilId = payload.type;
  up.attempt = std::move(a);
  up.answers = payload.answers;
  up.answerKey = payload.answerKey;
  up.correctCount = payload.correctCount;
  up.totalQuestions = payload.totalQuestions;
  up.timed = payload.timed;
  co_await attempts_()->upsertAttempt(std::move(up));
}

// When there are attempts to show, they are returned at once and the background sync's result
// appears only on a later call. When there are none, the sync is awaited and the store read again,
// so a first visit can already show the server's list.
async::Task<std::vector<ExerciseAttempt>> ListeningRepositoryImpl::getAttempts(std::string teilId) {
  auto store = attempts_();
  auto merged = co_await withPendingQueueAttempts(co_await store->getAttempts(teilId), kModule, *queue_, teilId);
  if (!remoteSyncEnabled_()) co_return merged;
  if (merged.empty()) {
    co_await syncNow(client_, attempts_, teilId, syncs_);
    co_return co_await withPendingQueueAttempts(co_await attempts_()->getAttempts(teilId), kModule, *queue_, teilId);
  }
  async::spawn(syncInBackground(client_, attempts_, teilId, syncs_), "listening history sync");
  co_return merged;
}

async::Task<void> ListeningRepositoryImpl::syncAttemptsFromRemote(std::string teilId) {
  co_await syncNow(client_, attempts_, std::move(teilId), syncs_);
}

// A sync under way holds its own copy of the old token and drops its result once that is
// cancelled. The fresh token is needed because syncNow discards every result under a cancelled
// one.
void ListeningRepositoryImpl::endSession() {
  syncs_.cancel();
  syncs_ = http::CancelToken();
}

async::Task<std::optional<ListeningAttemptDetail>> ListeningRepositoryImpl::getAttemptDetail(std::string teilId,
                                                                                             std::string attemptId) {
  co_return co_await attempts_()->getAttemptDetail(std::move(teilId), std::move(attemptId));
}

}  // namespace sorvani::app
