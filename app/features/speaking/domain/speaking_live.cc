/*
 * Runs a live speaking session from request to transcript. The API client turns transport errors
 * into message keys and checks answers strictly; the session service remembers the one open
 * session and ends it before starting another. The controller stops what was running, passes the
 * microphone and audio gates, obtains a session and connects, in that order. Transcript lines come
 * back through the connector's sink into the accumulator, whose full list is then published to the
 * observable's listeners.
 */
#include "app/features/speaking/domain/speaking_live.h"

#include <atomic>
#include <cmath>

#include "app/models/logging/log.h"
#include "app/network/map_api_exception.h"
#include "app/network/network_exceptions.h"
#include "app/features/speaking/domain/speaking_models.h"

namespace sorvani::app {

namespace {
using nlohmann::json;
// Serves both for a request with the wrong arguments and for an unusable answer;
// speakingVessaErrorText maps it to the start-failed text.
constexpr const char* kInvalid = "speakingLiveTokenInvalidResponse";

json plainAnswer(const http::Json& j) { return json::parse(j.dump()); }

// A text field: absent/null gives none; another kind fails the whole call.
std::optional<std::string> textField(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw SpeakingFormatError(std::string("\"") + key + "\" is not a text");
  return it->get<std::string>();
}
}  // namespace

// Leaves out the token, so printing a session doesn't reveal it.
std::string SpeakingLiveSession::toString() const {
  return "SpeakingLiveSession(sessionId: " + sessionId + ", model: " + model + ")";
}

nlohmann::ordered_json speakingLiveTokenBody(std::optional<int> teilNumber, std::optional<std::string> topicId) {
  std::string topic = speakingTrim(topicId.value_or(""));
  bool hasTopic = !topic.empty();
  // Exactly one of the two must be given. Part 2 with a blank topic passes, since the topic trims
  // to nothing; part 2 with topic "a" makes both sides true and throws, and so does giving
  // neither.
  if (hasTopic == teilNumber.has_value()) throw SpeakingException(kInvalid);
  nlohmann::ordered_json b;
  if (hasTopic) b["topicId"] = topic;
  else b["teilNumber"] = *teilNumber;
  return b;
}

// Missing or empty required fields give the invalid-response key, while a field of the wrong kind
// throws a format error from textField.
SpeakingLiveSession speakingLiveSessionFromAnswer(const json& body) {
  if (!body.is_object()) throw SpeakingException(kInvalid);
  SpeakingLiveSession s;
  auto sid = textField(body, "sessionId");
  auto token = textField(body, "token");
  auto model = textField(body, "model");
  if (!sid || sid->empty() || !token || token->empty() || !model || model->empty()) throw SpeakingException(kInvalid);
  // Both numbers must be present for the answer to count, though neither is copied into the
  // session.
  for (const char* k : {"expiresInSeconds", "teilNumber"}) {
    auto it = body.find(k);
    if (it == body.end() || !it->is_number()) throw SpeakingException(kInvalid);
  }
  s.sessionId = *sid;
  s.token = *token;
  s.model = *model;
  // The topic is optional, and one that isn't an object is ignored; inside an object, fields of
  // the wrong kind still fail the call.
  if (auto it = body.find("topic"); it != body.end() && it->is_object()) {
    auto title = textField(*it, "title");
    auto desc = textField(*it, "description");
    if (title) s.topicTitle = speakingTrim(*title);
    if (desc) s.topicDescription = speakingTrim(*desc);
    if (auto p = it->find("points"); p != it->end() && !p->is_null()) {
      if (!p->is_array()) throw SpeakingFormatError("\"points\" is not a list");
      for (const auto& e : *p)
        if (!e.is_string()) throw SpeakingFormatError("a point is not a text");
    }
  }
  return s;
}

// Tolerates gaps but not wrong kinds: entries that aren't objects or lack an id or title are left
// out, while a mistyped field fails the whole catalogue. Null gives an empty list.
std::vector<VessaTopic> vessaTopicsFromAnswer(const json& body) {
  std::vector<VessaTopic> out;
  if (body.is_null()) return out;
  if (!body.is_array()) throw SpeakingFormatError("the topic catalogue is not a list");
  for (const auto& e : body) {
    if (!e.is_object()) continue;
    VessaTopic t;
    t.id = speakingTrim(textField(e, "id").value_or(""));
    t.title = speakingTrim(textField(e, "title").value_or(""));
    t.positionA = speakingTrim(textField(e, "positionA").value_or(""));
    t.positionB = speakingTrim(textField(e, "positionB").value_or(""));
    (void)textField(e, "level");
    if (auto teil = e.find("teil"); teil != e.end() && !teil->is_null() && !teil->is_number())
      throw SpeakingFormatError("\"teil\" is not a number");
    if (auto f = e.find("followUpQuestions"); f != e.end() && !f->is_null()) {
      if (!f->is_array()) throw SpeakingFormatError("\"followUpQuestions\" is not a list");
      for (const auto& q : *f) {
        if (!q.is_string()) throw SpeakingFormatError("a follow-up question is not a text");
        auto s = speakingTrim(q.get<std::string>());
        if (!s.empty()) t.followUpQuestions.push_back(std::move(s));
      }
    }
    // Comes after the field checks, so a mistyped field throws even in an entry that would have
    // been left out here.
    if (t.id.empty() || t.title.empty()) continue;
    out.push_back(std::move(t));
  }
  return out;
}

// Gives nothing for an unknown key or one without a translation, leaving the fallback to the
// caller.
std::optional<std::string> speakingVessaErrorText(const AppLocalizations& l10n, const std::string& key) {
  static const std::map<std::string, std::string> keys = {
      {"vessaRequiresAccount", "speakingErrRequiresAccount"},
      {"vessaBusyToday", "speakingErrBusyToday"},
      {"vessaBusyNow", "speakingErrBusyNow"},
      {"speakingVessaLiveWebOnly", "speakingErrWebOnly"},
      {"speakingVessaLiveBridgeMissing", "speakingErrBridgeMissing"},
      {"speakingVessaNoConnection", "speakingErrNoConnection"},
      {"speakingLiveRequestFailed", "speakingErrStartFailed"},
      {"speakingLiveTokenInvalidResponse", "speakingErrStartFailed"},
  };
  auto it = keys.find(key);
  if (it == keys.end() || !l10n.has(it->second)) return std::nullopt;
  return l10n.text(it->second);
}

// Translates an HTTP failure into a message key the screen can show. Errors of other types match
// no handler and leave unchanged. Each path throws, and callers rely on it, because they read the
// response right after this call.
void rethrowSpeakingLiveError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const http::HttpError& e) {
    if (e.response && e.response->status == 429) {
      const auto& d = e.response->data;
      // A 429 with an object body keeps one of three known keys and falls back to vessaBusyNow for
      // others; without an object it goes on to the general mapping.
      if (d.is_object()) {
        std::string key;
        if (auto it = d.find("messageKey"); it != d.end() && it->is_string()) key = it->get<std::string>();
        if (key == "vessaBusyNow" || key == "vessaBusyToday" || key == "vessaRequiresAccount")
          throw SpeakingException(key);
        throw SpeakingException("vessaBusyNow");
      }
    }
    if (e.error) {
      bool noInternet = false;
      try {
        std::rethrow_exception(e.error);
      } catch (const NoInternetException&) {
        noInternet = true;
      } catch (...) {
        // Not a missing connection: the failure is passed on below as it is.
        log::debug("speaking", "live request failed with a transport error other than no connection");
      }
      if (noInternet) throw SpeakingException("speakingVessaNoConnection");
      // A call that got no answer at all (refused, reset, timed out) is a lost connection
      // to the learner; an unreadable answer passes on as it is.
      if (e.response) std::rethrow_exception(e.error);
    }
    // Reached without a transport error, or with one that came without an answer. Only the
    // no-connection case keeps its own key; the rest become the general request failure.
    auto mapped = mapApiException(e);
    try {
      std::rethrow_exception(mapped);
    } catch (const NoInternetException&) {
      throw SpeakingException("speakingVessaNoConnection");
    } catch (...) {
      throw SpeakingException("speakingLiveRequestFailed");
    }
  }
}

async::Task<SpeakingLiveSession> SpeakingLiveApiClient::requestLiveToken(std::optional<int> teilNumber,
                                                                         std::optional<std::string> topicId) {
  // Built ahead of the try, so wrong arguments throw before anything is sent and skip the HTTP
  // mapping.
  auto body = speakingLiveTokenBody(teilNumber, topicId);
  std::exception_ptr failure;
  http::Response r;
  try {
    r = co_await client_->post("/api/speaking/live-token", body);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) rethrowSpeakingLiveError(failure);
  if (r.data.is_null()) throw SpeakingException(kInvalid);
  co_return speakingLiveSessionFromAnswer(plainAnswer(r.data));
}

async::Task<void> SpeakingLiveApiClient::endLiveSession(std::string sessionId) {
  nlohmann::ordered_json body;
  body["sessionId"] = sessionId;
  std::exception_ptr failure;
  try {
    co_await client_->post("/api/speaking/live-session/end", body);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) rethrowSpeakingLiveError(failure);
}

async::Task<std::vector<VessaTopic>> SpeakingLiveApiClient::listVessaTopics() {
  std::exception_ptr failure;
  http::Response r;
  try {
    r = co_await client_->get("/api/speaking/vessa-topics");
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) rethrowSpeakingLiveError(failure);
  // A null answer is not an error here, unlike for the token: it reads as an empty catalogue.
  co_return vessaTopicsFromAnswer(plainAnswer(r.data));
}

async::Task<SpeakingLiveSession> SpeakingLiveSessionService::start(std::optional<int> teilNumber,
                                                                   std::optional<std::string> topicId) {
  // The previous session is ended before a new one is requested, so active_ never has to hold two
  // ids.
  co_await endActive();
  auto api = api_;
  auto session = co_await api->requestLiveToken(teilNumber, topicId);
  // Recorded as soon as the server has granted the session, before any connection exists, so
  // endActive can give it back if connecting fails.
  active_ = session.sessionId;
  co_return session;
}

async::Task<void> SpeakingLiveSessionService::endActive() {
  if (!active_) co_return;
  std::string id = *active_;
  // Cleared before the wait, so a second call during the request finds nothing to end. A failed
  // request is therefore not repeated.
  active_.reset();
  auto api = api_;
  try {
    co_await api->endLiveSession(id);
  } catch (...) {
    // Swallowed so that start and stop can carry on when the server can't be told.
    log::swallowed("speaking", "ending a live session");
  }
}

// ---- platform ----

async::Task<void> SpeakingVessaLiveUnsupportedPlatform::ensureMic() {
  throw SpeakingStateError(kSpeakingWebOnlyKey);
  // Never reached, but it makes the function a coroutine, so the error travels through the
  // returned task to whoever awaits it.
  co_return;
}
async::Task<void> SpeakingVessaLiveUnsupportedPlatform::ensureAudioOutput() {
  throw SpeakingStateError(kSpeakingWebOnlyKey);
  co_return;
}
async::Task<void> SpeakingVessaLiveUnsupportedPlatform::connect(SpeakingLiveSession) {
  throw SpeakingStateError(kSpeakingWebOnlyKey);
  co_return;
}
// Muting and disconnecting succeed without doing anything, since connect never gets as far as a
// connection.
async::Task<void> SpeakingVessaLiveUnsupportedPlatform::setMicMuted(bool) { co_return; }
async::Task<void> SpeakingVessaLiveUnsupportedPlatform::disconnect() { co_return; }

std::shared_ptr<SpeakingVessaLivePlatform> createSpeakingVessaLivePlatform() {
  return std::make_shared<SpeakingVessaLiveUnsupportedPlatform>();
}

// ---- thread ----

namespace {
// Gives m-0, m-1 and so on from one counter for the whole process, so ids don't repeat between
// accumulators. The counter has no lock, so calls must not run in parallel.
std::string nextMessageId() {
  static long long counter = 0;
  return "m-" + std::to_string(counter++);
}
}  // namespace

SpeakingVessaThreadAccumulator::SpeakingVessaThreadAccumulator(IdFactory ids)
    : ids_(ids ? std::move(ids) : IdFactory(nextMessageId)) {}

void SpeakingVessaThreadAccumulator::add(bool partner, std::string text) {
  messages_.push_back({ids_(), partner, std::move(text)});
}

// Joins the learner's trimmed lines with single spaces, skipping the partner and blanks. The
// learner's " Ja ", "" and "gern" give "Ja gern".
std::string SpeakingVessaThreadAccumulator::userTranscriptFromMessages(
    const std::vector<SpeakingVessaThreadMessage>& messages) {
  std::string out;
  for (const auto& m : messages) {
    if (m.partner) continue;
    auto t = speakingTrim(m.text);
    if (t.empty()) continue;
    if (!out.empty()) out += " ";
    out += t;
  }
  return out;
}

void SpeakingThreadObservable::set(std::vector<SpeakingVessaThreadMessage> v) {
  value_ = std::move(v);
  // Iterates over a copy, so a listener may add or remove listeners while it is called. One
  // removed during the round is still called in that round.
  auto copy = listeners_;
  for (auto& [id, l] : copy) {
    (void)id;
    if (l) l(value_);
  }
}

int SpeakingThreadObservable::addListener(Listener l) {
  // Ids only count up, so an old id can't remove a listener added later.
  int id = next_++;
  listeners_[id] = std::move(l);
  return id;
}

void SpeakingThreadObservable::removeListener(int id) { listeners_.erase(id); }

// ---- controller ----

SpeakingVessaLiveController::SpeakingVessaLiveController(std::shared_ptr<SpeakingLiveSessionService> sessions,
                                                         std::shared_ptr<SpeakingVessaMicGate> mic,
                                                         std::shared_ptr<SpeakingVessaAudioContextGate> audio,
                                                         std::shared_ptr<SpeakingVessaLiveConnector> connector)
    : sessions_(std::move(sessions)), mic_(std::move(mic)), audio_(std::move(audio)), connector_(std::move(connector)) {
  // The connector is shared and may outlive the controller, so the sink tests this token before it
  // uses the raw pointer.
  std::weak_ptr<int> alive = alive_;
  connector_->setTranscriptSink([this, alive](bool partner, std::string text) {
    if (!alive.expired()) appendMessage(partner, std::move(text));
  });
}

SpeakingVessaLiveController::~SpeakingVessaLiveController() = default;

// Microphone and audio come before the session request, so a refusal there leaves no session open
// on the server. The thread is emptied and published first, which clears the old conversation even
// when the start then fails.
async::Task<SpeakingLiveSession> SpeakingVessaLiveController::start(std::optional<int> teilNumber,
                                                                    std::optional<std::string> topicId) {
  co_await stop();
  accumulator_.clear();
  thread_.set(accumulator_.messages());
  // Local copies keep these objects alive across the waits, whatever happens to the members
  // meanwhile.
  auto mic = mic_;
  auto audio = audio_;
  auto sessions = sessions_;
  auto connector = connector_;
  co_await mic->ensureMic();
  co_await audio->ensureAudioOutput();
  auto session = co_await sessions->start(teilNumber, topicId);
  // C++ forbids co_await inside a catch block, so the error is kept here and the session is ended
  // after it.
  std::exception_ptr failed;
  try {
    co_await connector->connect(session);
  } catch (...) {
    failed = std::current_exception();
  }
  if (failed) {
    // The grant is not left open behind a connection that never came up.
    co_await sessions->endActive();
    std::rethrow_exception(failed);
  }
  // Set only once connected, so stop doesn't disconnect a connection that never came up.
  active_ = true;
  micEnabled_ = true;
  co_return session;
}

async::Task<void> SpeakingVessaLiveController::stop() {
  auto connector = connector_;
  auto sessions = sessions_;
  if (active_) {
    // Lowered before the wait, so a second stop during it doesn't disconnect again; the microphone
    // flag returns to its default for the next session.
    active_ = false;
    micEnabled_ = true;
    try {
      co_await connector->disconnect();
    } catch (...) {
      log::swallowed("speaking", "closing the live connection");
    }
  }
  // Runs even when not active, because a session may have been granted without its connection
  // being up yet.
  co_await sessions->endActive();
}

// Does nothing without a connection or a change. The new value is set before the wait, so a
// repeated request returns early, and is put back if the connector fails; the connector takes the
// opposite sense, muted.
async::Task<void> SpeakingVessaLiveController::setMicEnabled(bool enabled) {
  if (!active_ || enabled == micEnabled_) co_return;
  bool previous = micEnabled_;
  micEnabled_ = enabled;
  auto connector = connector_;
  std::exception_ptr failed;
  try {
    co_await connector->setMicMuted(!enabled);
  } catch (...) {
    failed = std::current_exception();
  }
  if (failed) {
    micEnabled_ = previous;
    std::rethrow_exception(failed);
  }
}

// Publishes the whole list after each line, so listeners need not piece updates together.
void SpeakingVessaLiveController::appendMessage(bool partner, std::string text) {
  accumulator_.add(partner, std::move(text));
  thread_.set(accumulator_.messages());
}

}  // namespace sorvani::app
