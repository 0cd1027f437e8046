/*
 * Creates, finds and joins peer speaking rooms over HTTP and remembers on the device which room
 * the user hosts or has joined. The API client sends each request, turns failures that callers
 * treat alike into message keys, and parses answers strictly, so a malformed one surfaces as a bad
 * answer. The repository sits on top: it combines the client with the host token storage and two
 * room records, one for hosting and one for being a guest. Stored records are read leniently
 * instead, and unusable text counts as no record.
 */
#include "app/features/speaking_peer/data/room_repository.h"

#include <glib.h>

#include <cmath>

#include "app/models/logging/log.h"
#include "app/network/api_endpoints.h"
#include "app/features/speaking_peer/data/session_record_wipes.h"
#include "app/storage/vx_secure_storage.h"
#include "app/models/time/iso8601.h"
#include "app/features/speaking_peer/domain/peer_protocol.h"
#include "sorvani/json/bounded.h"
#include "sorvani/prefs/preference_store.h"

namespace sorvani::app::peer {

namespace {

using nlohmann::json;

// An empty string passes; only a missing key or a value of another type, null included, is
// refused. Callers that need real content check for it themselves.
std::string requiredText(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) throw std::invalid_argument(std::string("Missing or invalid ") + key);
  return it->get<std::string>();
}

// Missing and null both mean no value, but a value of the wrong type still throws, so a malformed
// answer is not mistaken for an absent field.
std::optional<std::string> optionalText(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw std::invalid_argument(std::string("Invalid ") + key);
  return it->get<std::string>();
}

bool optionalBool(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return false;
  if (!it->is_boolean()) throw std::invalid_argument(std::string("Invalid ") + key);
  return it->get<bool>();
}

// A clock time far beyond the clock's range (the year 2262 for nanoseconds) is no time at all.
std::optional<TimePoint> fromMicros(std::int64_t us) {
  constexpr auto kLimit = std::chrono::duration_cast<std::chrono::microseconds>(TimePoint::duration::max()).count();
  // Checked before the conversion because scaling microseconds up to a finer clock unit multiplies
  // the number and could overflow. With nanoseconds the limit is 9223372036854775 microseconds.
  if (us > kLimit || us < -kLimit) return std::nullopt;
  return TimePoint(std::chrono::duration_cast<TimePoint::duration>(std::chrono::microseconds(us)));
}
std::int64_t toMicros(TimePoint t) {
  return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

void requireObject(const json& j) {
  if (!j.is_object()) throw std::invalid_argument("The answer is not an object");
}

}  // namespace

// Throws in three cases: the field is missing or not text, the text is not a readable time, or the
// time lies outside the clock's range. The message quotes the value, with "null" for a missing
// key.
TimePoint readExpiresAt(const json& j) {
  auto it = j.find("expiresAt");
  if (it == j.end() || !it->is_string()) {
    throw std::invalid_argument("Invalid expiresAt: " + (it == j.end() ? std::string("null") : it->dump()));
  }
  auto us = iso8601::parseMicros(it->get<std::string>());
  auto at = us ? fromMicros(*us) : std::nullopt;
  if (!at) throw std::invalid_argument("Invalid expiresAt: " + it->get<std::string>());
  return *at;
}

SpeakingRoomCreateResponse SpeakingRoomCreateResponse::fromJson(const json& j) {
  requireObject(j);
  SpeakingRoomCreateResponse r;
  r.roomId = requiredText(j, "roomId");
  r.hostToken = requiredText(j, "hostToken");
  r.expiresAt = readExpiresAt(j);
  r.shortCode = optionalText(j, "shortCode");
  return r;
}

SpeakingRoomStatusResponse SpeakingRoomStatusResponse::fromJson(const json& j) {
  requireObject(j);
  SpeakingRoomStatusResponse r;
  r.roomId = optionalText(j, "roomId");
  auto status = j.find("status");
  // Comparing a JSON value with text is false for any other type, so a number or null here ends in
  // the same exception as an unknown word.
  if (status != j.end() && *status == "waiting") r.status = SpeakingRoomLifecycleStatus::waiting;
  else if (status != j.end() && *status == "active") r.status = SpeakingRoomLifecycleStatus::active;
  else throw std::invalid_argument("status must be one of: waiting, active");
  // A missing presence flag reads as false, so joinSession treats an answer without hasHost as a
  // room whose host is not there.
  r.hasHost = optionalBool(j, "hasHost");
  r.hasGuest = optionalBool(j, "hasGuest");
  r.expiresAt = readExpiresAt(j);
  return r;
}

bool SpeakingRoomIceServersResponse::hasTurn() const {
  for (const auto& e : iceServers)
    if (e.urls.rfind("turn:", 0) == 0) return true;
  return false;
}

json SpeakingRoomIceServersResponse::toRtcIceServers() const {
  json list = json::array();
  for (const auto& e : iceServers) {
    json o = {{"urls", e.urls}};
    // Absent fields are left out of the object rather than written as null, so an entry with only
    // an address becomes just {"urls": ...}.
    if (e.username) o["username"] = *e.username;
    if (e.credential) o["credential"] = *e.credential;
    if (e.credentialType) o["credentialType"] = *e.credentialType;
    list.push_back(std::move(o));
  }
  return list;
}

SpeakingRoomIceServersResponse SpeakingRoomIceServersResponse::fromJson(const json& j) {
  requireObject(j);
  SpeakingRoomIceServersResponse r;
  auto servers = j.find("iceServers");
  if (servers == j.end() || !servers->is_array()) throw std::invalid_argument("iceServers must be a list");
  for (const auto& s : *servers) {
    // One malformed entry rejects the entire answer; entries are not skipped one by one. An empty
    // list is accepted.
    requireObject(s);
    SpeakingRoomIceServerEntry e;
    e.urls = requiredText(s, "urls");
    e.username = optionalText(s, "username");
    e.credential = optionalText(s, "credential");
    e.credentialType = optionalText(s, "credentialType");
    r.iceServers.push_back(std::move(e));
  }
  auto ttl = j.find("ttlSeconds");
  if (ttl == j.end() || !ttl->is_number()) throw std::invalid_argument("ttlSeconds must be a number");
  double t = ttl->get<double>();
  // The range is checked before the cast, since converting a non-finite or too large double to an
  // integer is undefined. Up to 9e15 a double still holds whole numbers exactly.
  if (!std::isfinite(t) || std::fabs(t) > 9e15) throw std::invalid_argument("ttlSeconds out of range");
  // Fractions are cut towards zero: 3599.9 becomes 3599.
  r.ttlSeconds = static_cast<long long>(std::trunc(t));
  return r;
}

// Answers that break a read rule surface as a bad answer of the HTTP layer's kind.
template <class T>
static T readAnswer(const http::Response& response) {
  try {
    // Both the explicit checks in fromJson and the JSON library's own errors end up as BadAnswer,
    // so callers handle one kind of exception.
    return T::fromJson(response.data);
  } catch (const std::invalid_argument& e) {
    throw http::BadAnswer(e.what());
  } catch (const nlohmann::json::exception& e) {
    throw http::BadAnswer(e.what());
  }
}

// Answers every caller treats alike get the rooms' own keys: too many rooms (any request), and
// no such room (the two look-ups). Everything else passes on as the HTTP layer gave it.
[[noreturn]] static void rethrowRoomFailure(std::exception_ptr failure, bool lookup) {
  try {
    std::rethrow_exception(failure);
  } catch (const http::HttpError& e) {
    // A failure without a response, where no status exists, counts as 0. It matches neither
    // special case and is rethrown unchanged.
    const int status = e.response ? e.response->status : 0;
    if (status == 429) throw SpeakingPeerException("speakingPeerRoomRateLimited");
    if (lookup && status == 404) throw SpeakingPeerException("speakingPeerRoomNotFound");
    // Rethrows the original exception object with its full type. Failures that are not an
    // HttpError never enter this handler and leave the function as they are.
    throw;
  }
}

async::Task<SpeakingRoomCreateResponse> SpeakingRoomApiClient::createRoom() {
  http::Options o;
  o.query = {{"level", "B1"}};
  std::exception_ptr failure;
  http::Response response;
  try {
    response = co_await http_->post("/api/speaking/rooms", std::nullopt, o);
  } catch (...) {
    // The failure is carried out of the handler and translated below. The answer is parsed only
    // after that check, so a parsing error never passes through the translation of request
    // failures.
    failure = std::current_exception();
  }
  if (failure) rethrowRoomFailure(failure, false);
  co_return readAnswer<SpeakingRoomCreateResponse>(response);
}

async::Task<SpeakingRoomStatusResponse> SpeakingRoomApiClient::getRoomStatus(
    std::string roomId, std::optional<std::chrono::milliseconds> limit) {
  http::Options o;
  // A limit caps both the wait for data and the request as a whole, so a slowly trickling answer
  // cannot stretch it. Without one, the options keep their defaults.
  if (limit) {
    o.receiveTimeout = *limit;
    o.totalTimeout = *limit;
  }
  std::exception_ptr failure;
  http::Response response;
  try {
    response = co_await http_->get(ApiEndpoints::speakingRoom(roomId), o);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) rethrowRoomFailure(failure, true);
  co_return readAnswer<SpeakingRoomStatusResponse>(response);
}

async::Task<SpeakingRoomStatusResponse> SpeakingRoomApiClient::getRoomByCode(std::string code) {
  std::exception_ptr failure;
  http::Response response;
  try {
    response = co_await http_->get(ApiEndpoints::speakingRoomByCode(code));
  } catch (...) {
    failure = std::current_exception();
  }
  // This is a look-up, so a 404 becomes the "room not found" key, just as in getRoomStatus.
  if (failure) rethrowRoomFailure(failure, true);
  co_return readAnswer<SpeakingRoomStatusResponse>(response);
}

async::Task<SpeakingRoomIceServersResponse> SpeakingRoomApiClient::getIceServers() {
  std::exception_ptr failure;
  http::Response response;
  try {
    response = co_await http_->get("/api/speaking/rooms/ice-servers");
  } catch (...) {
    failure = std::current_exception();
  }
  // Not a look-up: a 404 here says nothing about a room and is passed on, while 429 still gets the
  // shared key.
  if (failure) rethrowRoomFailure(failure, false);
  co_return readAnswer<SpeakingRoomIceServersResponse>(response);
}

async::Task<void> SpeakingPeerHostTokenStorage::save(std::string token, std::string roomId) {
  co_await secure_.setSpeakingPeerHostToken(std::move(token), std::move(roomId));
}
async::Task<std::optional<std::string>> SpeakingPeerHostTokenStorage::read(std::string roomId) {
  co_return co_await secure_.getSpeakingPeerHostToken(std::move(roomId));
}
async::Task<void> SpeakingPeerHostTokenStorage::clear(std::string roomId) {
  co_await secure_.clearSpeakingPeerHostToken(std::move(roomId));
}

// Unlike the fromJson readers this never throws on a bad field; each failed check gives no record.
// A record needs a non-empty room id and an expiry that can be read.
std::optional<SpeakingPeerRoomRecord> SpeakingPeerRoomRecordStore::parse(const std::string& text) {
  if (text.empty()) return std::nullopt;
  auto j = sorvani::jsonread::tryParse(text);
  if (!j || !j->is_object()) return std::nullopt;
  auto room = j->find("roomId");
  auto expires = j->find("expiresAt");
  // The type test has to come before get_ref, which throws when the value is not a string.
  if (room == j->end() || !room->is_string() || room->get_ref<const std::string&>().empty()) return std::nullopt;
  if (expires == j->end() || !expires->is_string() || expires->get_ref<const std::string&>().empty())
    return std::nullopt;
  auto us = iso8601::parseMicros(expires->get<std::string>());
  auto at = us ? fromMicros(*us) : std::nullopt;
  if (!at) return std::nullopt;
  return SpeakingPeerRoomRecord{room->get<std::string>(), *at};
}

std::optional<SpeakingPeerRoomRecord> SpeakingPeerRoomRecordStore::read() {
  auto text = store_.getString(key_);
  return text ? parse(*text) : std::nullopt;
}

async::Task<void> SpeakingPeerRoomRecordStore::save(TimePoint expiresAt, std::string roomId) {
  // The ordered type writes the keys in the order they are set. The expiry is stored as UTC text
  // with microsecond input, the form that parse reads back.
  nlohmann::ordered_json j;
  j["roomId"] = roomId;
  j["expiresAt"] = iso8601::formatUtc(toMicros(expiresAt));
  store_.setString(key_, j.dump());
  co_await store_.flush();
}

async::Task<void> SpeakingPeerRoomRecordStore::remove() {
  store_.remove(key_);
  co_await store_.flush();
}

std::optional<std::string> SpeakingPeerDisplayNameStorage::read() {
  auto v = store_.getString(kKey);
  if (!v) return std::nullopt;
  // Text of only spaces counts as no name, so a returned name is trimmed and never empty.
  auto t = trimText(*v);
  if (t.empty()) return std::nullopt;
  return t;
}

async::Task<void> SpeakingPeerDisplayNameStorage::save(std::string name) {
  // The validator's result is set when there is an objection. Such a name is dropped silently and
  // the stored one stays, so a caller that wants to show the reason must validate first.
  if (validateSpeakingPeerDisplayName(name)) co_return;
  store_.setString(kKey, trimText(name));
  co_await store_.flush();
}

SpeakingPeerRepository::SpeakingPeerRepository(std::shared_ptr<SpeakingRoomApiClient> api,
                                               std::shared_ptr<SpeakingPeerHostTokenStorage> tokens,
                                               prefs::PreferenceStore& store)
    : api_(std::move(api)),
      tokens_(std::move(tokens)),
      host_(SpeakingPeerSessionKeys::kActiveHost, store),
      guest_(SpeakingPeerSessionKeys::kActiveGuest, store) {}

// A dash decides how the input is read: with one it is a room id and goes to lower case, otherwise
// a short code in upper case. " ab12 " becomes "AB12", "3F-A9" becomes "3f-a9". The ASCII
// functions do not depend on the user's locale.
std::string SpeakingPeerRepository::normalizeJoinCode(const std::string& input) {
  std::string t = trimText(input);
  bool dash = t.find('-') != std::string::npos;
  for (auto& ch : t) ch = static_cast<char>(dash ? g_ascii_tolower(ch) : g_ascii_toupper(ch));
  return t;
}

async::Task<SpeakingPeerSession> SpeakingPeerRepository::createSession() {
  auto created = co_await api_->createRoom();
  // The token is stored before the host record, so a failure here leaves no record pointing to a
  // room whose token was never saved.
  co_await tokens_->save(created.hostToken, created.roomId);
  std::string code = created.shortCode ? trimText(*created.shortCode) : "";
  for (auto& ch : code) ch = static_cast<char>(g_ascii_toupper(ch));
  // Without a usable short code the room id itself is what the host passes on; joinSession takes
  // ids that contain a dash.
  if (code.empty()) code = created.roomId;
  co_await host_.save(created.expiresAt, created.roomId);
  co_return SpeakingPeerSession{created.roomId, code, 0, SpeakingPeerSessionStatus::waiting, created.expiresAt};
}

async::Task<SpeakingPeerSession> SpeakingPeerRepository::joinSession(std::string input) {
  std::string normalized = normalizeJoinCode(input);
  if (normalized.empty()) throw SpeakingPeerException("speakingPeerInvalidCode");
  SpeakingRoomStatusResponse status;
  std::string roomId, code;
  if (normalized.find('-') != std::string::npos) {
    status = co_await api_->getRoomStatus(normalized);
    // The id in the answer wins when it has content; otherwise the id that was asked for is still
    // valid to use.
    roomId = status.roomId && !trimText(*status.roomId).empty() ? trimText(*status.roomId) : normalized;
    code = roomId;
  } else {
    status = co_await api_->getRoomByCode(normalized);
    roomId = status.roomId ? trimText(*status.roomId) : "";
    // A short code cannot stand in for the room id, so an answer without one is treated as no room
    // found.
    if (roomId.empty()) throw SpeakingPeerException("speakingPeerRoomNotFound");
    code = normalized;
  }
  if (!status.hasHost) throw SpeakingPeerException("speakingPeerHostNotPresent");
  // Both conditions must hold. A guest flag in a room still marked as waiting does not block the
  // join.
  if (status.hasGuest && status.status == SpeakingRoomLifecycleStatus::active) {
    throw SpeakingPeerException("speakingPeerRoomFull");
  }
  // Saved only after all the checks, so a refused join leaves an earlier guest record untouched.
  co_await guest_.save(status.expiresAt, roomId);
  co_return SpeakingPeerSession{roomId, code, 0,
                                status.status == SpeakingRoomLifecycleStatus::active
                                    ? SpeakingPeerSessionStatus::connected
                                    : SpeakingPeerSessionStatus::waiting,
                                status.expiresAt};
}

async::Task<SpeakingPeerRoomStatus> SpeakingPeerRepository::getRoomStatus(
    std::string roomId, std::optional<std::chrono::milliseconds> limit) {
  auto s = co_await api_->getRoomStatus(std::move(roomId), limit);
  co_return SpeakingPeerRoomStatus{s.status == SpeakingRoomLifecycleStatus::active
                                       ? SpeakingPeerSessionStatus::connected
                                       : SpeakingPeerSessionStatus::waiting,
                                   s.hasHost, s.hasGuest, s.expiresAt};
}

// Works on the device only and sends no request. The token of the given room is cleared first,
// then both records, whichever role the user had.
async::Task<SpeakingPeerSession> SpeakingPeerRepository::leaveSession(std::string roomId) {
  co_await tokens_->clear(roomId);
  co_await clearPersistedActiveHostSession();
  co_await clearPersistedActiveGuestSession();
  co_return SpeakingPeerSession{roomId, roomId, 0, SpeakingPeerSessionStatus::ended, std::nullopt};
}

std::optional<SpeakingPeerSession> SpeakingPeerRepository::readPersistedActiveHostSession() {
  auto r = host_.read();
  if (!r) return std::nullopt;
  // The record holds no short code, so the room id fills that place too. Expiry is not checked
  // here; the caller has to compare expiresAt with the present time.
  return SpeakingPeerSession{r->roomId, r->roomId, 0, SpeakingPeerSessionStatus::waiting, r->expiresAt};
}

std::optional<SpeakingPeerSession> SpeakingPeerRepository::readPersistedActiveGuestSession() {
  auto r = guest_.read();
  if (!r) return std::nullopt;
  return SpeakingPeerSession{r->roomId, r->roomId, 0, SpeakingPeerSessionStatus::connected, r->expiresAt};
}

async::Task<void> SpeakingPeerRepository::clearPersistedActiveHostSession() {
  // The record is read before it is removed because it alone names the room whose token must go.
  // With no usable record the token step is skipped, but the key is still removed.
  if (auto r = host_.read()) {
    try {
      co_await tokens_->clear(r->roomId);
    } catch (const std::exception&) {
      // The record goes even when its token cannot be deleted.
      log::swallowed("speaking rooms", "deleting a host token");
    }
  }
  co_await host_.remove();
}

async::Task<void> SpeakingPeerRepository::clearPersistedActiveGuestSession() { co_await guest_.remove(); }

}  // namespace sorvani::app::peer
