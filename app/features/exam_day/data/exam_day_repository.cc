/*
 * Sends the exam-day requests and turns the answers into records. Requests go through guarded,
 * which maps refusals to ExamApiException; an answer that is read is then copied to plain JSON and
 * handed to a fromJson reader. Sessions and results also pass through the local store: a stored
 * copy is returned at once while a spawned task refreshes it, and without one the caller waits for
 * the server. Client and store sit in one block held by shared_ptr, so a background refresh can
 * outlive the repository.
 */
#include "app/features/exam_day/data/exam_day_repository.h"

#include "app/models/logging/log.h"
#include "app/network/api_endpoints.h"
#include "app/network/nest_api_error.h"
#include "app/network/resolve_exam_audio_play_url.h"
#include "app/foundation/utils/shown_text.h"

namespace sorvani::app {

namespace {
// Copies by writing the whole value out as text and parsing it again, so the cost grows with the
// answer. Check or cut large values before calling this.
nlohmann::json plain(const http::Json& data) { return nlohmann::json::parse(data.dump()); }

// What the session list shows and keeps on the device. A centre lists a handful of sessions:
// an answer of thousands would stall the page and fill the preference file. Ids beyond any
// real length cannot be addressed and leave their row out.
constexpr std::size_t kMaxSessions = 100;
constexpr std::size_t kMaxIdBytes = 256;
// Serves both as the limit sent with the request and as the cut applied to the answer.
constexpr std::size_t kMaxNotifications = 50;

// What the notifications read of a payload, its name cut as a line shows it: the list is
// kept while the exam-day pages are open, a huge payload need not be.
nlohmann::json shownPayload(const nlohmann::json& payload) {
  nlohmann::json out = nlohmann::json::object();
  if (const auto* name = examread::at(payload, "name"); name && !name->is_null())
    out["name"] = shownText(examread::text(name));
  // Kept in the form it was sent, but only if it parses as a date, so whoever reads the payload
  // later can parse it again.
  if (const auto* opens = examread::at(payload, "opensAt"); opens && examread::date(opens)) out["opensAt"] = *opens;
  if (const auto* sid = examread::at(payload, "sessionId");
      sid && sid->is_string() && sid->get_ref<const std::string&>().size() <= kMaxIdBytes)
    out["sessionId"] = *sid;
  return out;
}
}  // namespace

// The type is tested before the copy, so an array or text answer costs nothing and the readers see
// an empty object.
nlohmann::json examAnswerObject(const http::Json& data) {
  if (!data.is_object()) return nlohmann::json::object();
  return plain(data);
}

ExamDayRepository::ExamDayRepository(std::shared_ptr<http::HttpClient> client,
                                     std::shared_ptr<ExamDayLocalStorage> store)
    : s_(std::make_shared<Shared>(
          Shared{std::move(client), store ? std::move(store) : std::make_shared<ExamDayLocalStorage>()})) {}

http::Json ExamDayRepository::answersBody(const ExamAnswers& answers) {
  // Starting from object() matters for empty input: no answers must give {"answers": {}}, where a
  // default JSON value would be null. The same holds for a part without items.
  http::Json inner = http::Json::object();
  for (const auto& [part, items] : answers) {
    http::Json obj = http::Json::object();
    for (const auto& [item, value] : items) obj[item] = http::Json::parse(value.dump());
    inner[part] = std::move(obj);
  }
  http::Json body = http::Json::object();
  body["answers"] = std::move(inner);
  return body;
}

// The parameters are taken by value because the coroutine frame must own them across the
// suspension. Any method other than GET and PUT is sent as POST, and a GET ignores the body.
async::Task<http::Response> ExamDayRepository::guarded(std::shared_ptr<Shared> s, std::string method, std::string path,
                                                       std::optional<http::Json> body, http::Options options) {
  try {
    // Awaiting inside the try is what lets the handler below see a failure; handing the task back
    // unawaited would let the error surface outside it.
    if (method == "GET") co_return co_await s->client->get(std::move(path), std::move(options));
    if (method == "PUT") co_return co_await s->client->put(std::move(path), std::move(body), std::move(options));
    co_return co_await s->client->post(std::move(path), std::move(body), std::move(options));
  } catch (const http::HttpError& e) {
    // No response means that the request got no answer, so there is no status to report and the
    // client's own error goes on to the caller.
    if (!e.response) throw;
    // Stays when the body is not an object or has no business code: a 502 with an HTML page
    // becomes UNKNOWN with status 502.
    std::string code = "UNKNOWN";
    if (e.response->data.is_object()) {
      if (auto c = NestApiError::businessCode(plain(e.response->data))) code = *c;
    }
    throw ExamApiException(code, e.response->status);
  }
}

// Fetches and trims the list but leaves storing to the callers, which each pass it to
// replaceSessions and treat a store failure differently. An answer that is not an array gives an
// empty list.
async::Task<std::vector<ExamSessionSummary>> ExamDayRepository::fetchAndStoreSessions(std::shared_ptr<Shared> s) {
  auto resp = co_await guarded(s, "GET", "/api/exams/sessions", std::nullopt);
  std::vector<ExamSessionSummary> list;
  if (resp.data.is_array()) {
    for (const auto& row : resp.data) {
      // Counts the rows kept, not the rows read: if 10 of the first 110 rows are skipped, all the
      // other 100 are still taken.
      if (list.size() == kMaxSessions) break;
      if (!row.is_object()) continue;
      // From here to the end of the loop body, s is the row's record and hides the shared block of
      // the same name.
      auto s = ExamSessionSummary::fromJson(plain(row));
      // An overlong id drops the whole row, since a shortened id would name a different session or
      // attempt. Names and levels are only for display and can be cut.
      if (s.sessionId.size() > kMaxIdBytes || (s.attemptId && s.attemptId->size() > kMaxIdBytes)) continue;
      s.name = shownText(s.name, 120);  // a card shows two lines of it
      s.level = shownText(s.level, 40);
      list.push_back(std::move(s));
    }
  }
  co_return list;
}

// Runs as a spawned task that no caller awaits, so a failed fetch or store is logged here and the
// stored list stays in use until a later refresh.
async::Task<void> ExamDayRepository::refreshSessionsQuietly(std::shared_ptr<Shared> s) {
  try {
    auto list = co_await fetchAndStoreSessions(s);
    co_await s->store->replaceSessions(std::move(list));
  } catch (...) {
    log::swallowed("exam day", "refreshing the session list");
  }
}

async::Task<std::vector<ExamSessionSummary>> ExamDayRepository::getSessions() {
  // The local copy keeps the shared block alive across the awaits without going through this.
  auto s = s_;
  auto stored = co_await s->store->getSessions();
  // An empty stored list counts as none, so a learner without sessions waits for the server on
  // each call.
  if (!stored.empty()) {
    async::spawn(refreshSessionsQuietly(s), "exam sessions refresh");
    co_return stored;
  }
  auto list = co_await fetchAndStoreSessions(s);
  co_await s->store->replaceSessions(list);
  // Returns what the store now holds, not the fetched list. A store failure on this path reaches
  // the caller, unlike in fetchSessions.
  co_return co_await s->store->getSessions();
}

async::Task<std::vector<ExamSessionSummary>> ExamDayRepository::fetchSessions() {
  auto s = s_;
  auto list = co_await fetchAndStoreSessions(s);
  // A store that cannot take the list does not hide the server's answer.
  try {
    co_await s->store->replaceSessions(list);
  } catch (...) {
    log::swallowed("exam day", "storing the refreshed session list");
  }
  co_return list;
}

async::Task<ExamAttempt> ExamDayRepository::startSession(std::string sessionId) {
  auto resp = co_await guarded(s_, "POST", ApiEndpoints::examSessionStart(sessionId), std::nullopt);
  co_return ExamAttempt::fromJson(examAnswerObject(resp.data));
}

async::Task<ExamAttempt> ExamDayRepository::getAttempt(std::string attemptId) {
  auto resp = co_await guarded(s_, "GET", ApiEndpoints::examAttempt(attemptId), std::nullopt);
  co_return ExamAttempt::fromJson(examAnswerObject(resp.data));
}

async::Task<ExamBlockTimer> ExamDayRepository::startBlock(std::string attemptId, ExamBlockId block) {
  auto resp = co_await guarded(s_, "POST", ApiEndpoints::examBlockStart(attemptId, examBlockWire(block)), std::nullopt);
  auto timer = ExamBlockTimer::fromJson(examAnswerObject(resp.data));
  // The reader gives none for an unusable answer; the error thrown then has a code but no HTTP
  // status, since the request itself succeeded.
  if (!timer) throw ExamApiException::invalidResponse();
  co_return *timer;
}

async::Task<ExamBlockContent> ExamDayRepository::getBlock(std::string attemptId, ExamBlockId block) {
  auto resp = co_await guarded(s_, "GET", ApiEndpoints::examBlock(attemptId, examBlockWire(block)), std::nullopt);
  auto content = ExamBlockContent::fromJson(examAnswerObject(resp.data));
  if (!content) throw ExamApiException::invalidResponse();
  co_return std::move(*content);
}

// The answer's body is ignored: finishing without an exception is the only sign that the answers
// were taken.
async::Task<void> ExamDayRepository::saveAnswers(std::string attemptId, ExamBlockId block, ExamAnswers answers) {
  co_await guarded(s_, "PUT", ApiEndpoints::examBlockAnswers(attemptId, examBlockWire(block)), answersBody(answers));
}

async::Task<ExamBlockSubmitResult> ExamDayRepository::submitBlock(std::string attemptId, ExamBlockId block,
                                                                  ExamAnswers answers) {
  auto resp = co_await guarded(s_, "POST", ApiEndpoints::examBlockSubmit(attemptId, examBlockWire(block)),
                               answersBody(answers));
  auto result = ExamBlockSubmitResult::fromJson(examAnswerObject(resp.data));
  if (!result) throw ExamApiException::invalidResponse();
  co_return *result;
}

async::Task<ExamAudioPlay> ExamDayRepository::playAudio(std::string attemptId, std::string audioId) {
  auto resp = co_await guarded(s_, "POST", ApiEndpoints::examAudioPlay(attemptId, audioId), std::nullopt);
  auto play = ExamAudioPlay::fromJson(examAnswerObject(resp.data));
  const auto base = s_->client ? s_->client->options().baseUrl : std::string();
  // Resolved first, so that the check below judges the very address the caller receives.
  play.url = resolveExamAudioPlayUrl(play.url, base);
  // Only https anywhere, or http on the API's own origin, reaches the player.
  if (!isPlayableGrantAddress(play.url, base)) throw ExamApiException::invalidResponse();
  co_return play;
}

async::Task<void> ExamDayRepository::submitSpeaking(std::string attemptId, int teilNumber, std::string transcript) {
  http::Json body = http::Json::object();
  body["teilNumber"] = teilNumber;
  body["transcript"] = std::move(transcript);
  co_await guarded(s_, "POST", ApiEndpoints::examSpeaking(attemptId), std::move(body));
}

// Asks the server, records the outcome in the store and answers from the store. With swallow set,
// a failed request falls through to whatever is stored; errors from the store itself still
// propagate.
async::Task<ExamResultQuery> ExamDayRepository::syncResult(std::shared_ptr<Shared> s, std::string attemptId,
                                                           bool swallow) {
  std::optional<ExamResult> released;
  bool notReleased = false;
  // The outcome is carried out of the handlers in these variables because C++ forbids co_await
  // inside a catch block, and saving to the store has to be awaited.
  std::exception_ptr failure;
  try {
    auto resp = co_await guarded(s, "GET", ApiEndpoints::examResult(attemptId), std::nullopt);
    released = ExamResult::fromJson(examAnswerObject(resp.data));
  } catch (const ExamApiException& e) {
    // This refusal is a normal answer and gets stored; any other one is a failure and leaves the
    // stored result untouched.
    if (e.isResultNotReleased()) notReleased = true;
    else failure = std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  if (released) co_await s->store->saveResultReleased(attemptId, std::move(*released));
  else if (notReleased) co_await s->store->saveResultAwaiting(attemptId);
  else if (failure && !swallow) std::rethrow_exception(failure);
  auto stored = co_await s->store->getResultQuery(attemptId);
  if (stored) co_return *stored;
  // With nothing stored, the result is reported as still awaiting release.
  co_return ExamResultAwaitingRelease{};
}

// Passing true covers request failures only, so the catch is still needed for errors from the
// store.
async::Task<void> ExamDayRepository::syncResultQuietly(std::shared_ptr<Shared> s, std::string attemptId) {
  try {
    co_await syncResult(s, attemptId, true);
  } catch (...) {
    log::swallowed("exam day", "refreshing a result");
  }
}

async::Task<ExamResultQuery> ExamDayRepository::getResult(std::string attemptId) {
  auto s = s_;
  auto stored = co_await s->store->getResultQuery(attemptId);
  if (stored) {
    // The caller gets the older stored answer; what the refresh brings is seen by a later call.
    async::spawn(syncResultQuietly(s, attemptId), "exam result refresh");
    co_return *stored;
  }
  co_return co_await syncResult(s, attemptId, false);
}

async::Task<ExamNotifications> ExamDayRepository::getNotifications() {
  http::Options o;
  o.query = {{"unreadOnly", "false"}, {"limit", std::to_string(kMaxNotifications)}};
  auto resp = co_await guarded(s_, "GET", "/api/me/notifications", std::nullopt, std::move(o));
  // No more than asked for: a longer list is cut before it is copied.
  if (resp.data.is_object()) {
    // Cuts the response in place, before examAnswerObject copies it through text. Of 80 entries
    // the last 30 are erased; a missing or mistyped list is left to the reader.
    if (auto it = resp.data.find("notifications");
        it != resp.data.end() && it->is_array() && it->size() > kMaxNotifications)
      it->erase(it->begin() + kMaxNotifications, it->end());
  }
  auto notifications = ExamNotifications::fromJson(examAnswerObject(resp.data));
  for (auto& n : notifications.items) n.payload = shownPayload(n.payload);
  co_return notifications;
}

async::Task<void> ExamDayRepository::markNotificationRead(std::string id) {
  co_await guarded(s_, "POST", ApiEndpoints::meNotificationRead(id), std::nullopt);
}

async::Task<void> ExamDayRepository::markAllNotificationsRead() {
  co_await guarded(s_, "POST", "/api/me/notifications/read", std::nullopt);
}

}  // namespace sorvani::app
