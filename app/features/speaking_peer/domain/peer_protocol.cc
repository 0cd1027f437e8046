/*
 * Translates between the room server's JSON messages and typed peer events, and holds the rules
 * for room ids, join links, expiry times and display names. An incoming event enters through
 * mapServerEvent, which reads its fields with the small helpers above it and returns nothing for
 * an unknown name or a payload it cannot use. The payload builders produce the outgoing side in a
 * fixed key order. Typed join input and opened links share one query reader and one room id check,
 * and valid ids leave both in lower case. The functions keep no changing state between calls.
 */
#include "app/features/speaking_peer/domain/peer_protocol.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <regex>

namespace sorvani::app::peer {

namespace {

// Covers the six ASCII blanks whatever the locale; a no-break space, for example, is not one of
// them and survives trimming.
bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A text field: absent (nullopt, ok), a text (value), or another kind (drops the event).
struct TextField {
  bool present = false;
  bool wrongKind = false;
  std::string value;
};

TextField textField(const Json& object, const char* key) {
  TextField f;
  auto it = object.find(key);
  // A JSON null counts as absent, so {"roomId": null} reads the same as {}.
  if (it == object.end() || it->is_null()) return f;
  f.present = true;
  if (!it->is_string()) {
    f.wrongKind = true;
    return f;
  }
  f.value = it->get<std::string>();
  return f;
}

// An integer; another number is truncated; anything else (or out of range) counts as absent.
std::optional<int> intField(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_number_integer()) {
    // Unsigned values are read as unsigned before the range check. Read as signed,
    // 18446744073709551615 would become -1 and pass as a valid int.
    auto v = it->is_number_unsigned() ? static_cast<long double>(it->get<unsigned long long>())
                                      : static_cast<long double>(it->get<long long>());
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(v);
  }
  if (it->is_number_float()) {
    double d = it->get<double>();
    // Converting a double outside the int range is undefined behaviour, so infinities, NaN and
    // large values are turned away before the cast. Truncation comes before the range check: 2.9
    // gives 2, -0.5 gives 0, and 2147483647.5 still fits as 2147483647.
    if (!std::isfinite(d)) return std::nullopt;
    d = std::trunc(d);
    if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(d);
  }
  return std::nullopt;
}

// Accepts the nested form {"offer": {"type", "sdp"}} and the flat form {"type", "sdp"}. The flat
// form is tried only when the key is missing: a key holding null or a text gives nothing. Both
// fields must be non-empty, and they are passed on untrimmed.
std::optional<SpeakingPeerWebRtcDescription> readDescription(const Json& payload, const char* key) {
  const Json* source = &payload;
  auto it = payload.find(key);
  if (it != payload.end()) {
    if (!it->is_object()) return std::nullopt;
    source = &*it;
  }
  auto type = textField(*source, "type");
  auto sdp = textField(*source, "sdp");
  if (type.wrongKind || sdp.wrongKind || type.value.empty() || sdp.value.empty()) return std::nullopt;
  return SpeakingPeerWebRtcDescription{type.value, sdp.value};
}

// The "candidate" key may hold an object with the fields or be the candidate text itself, with
// sdpMid and sdpMLineIndex beside it. An empty candidate text or a field of the wrong kind gives
// nothing, whereas an unreadable line index is merely left unset.
std::optional<SpeakingPeerIceCandidate> readCandidate(const Json& payload) {
  const Json* source = &payload;
  auto it = payload.find("candidate");
  if (it != payload.end() && it->is_object()) source = &*it;
  auto text = textField(*source, "candidate");
  auto mid = textField(*source, "sdpMid");
  if (text.wrongKind || mid.wrongKind || text.value.empty()) return std::nullopt;
  SpeakingPeerIceCandidate c;
  c.candidate = text.value;
  if (mid.present) c.sdpMid = mid.value;
  c.sdpMLineIndex = intField(*source, "sdpMLineIndex");
  return c;
}

// A "count" that is not null decides alone, even when it is unreadable: {"count": "3",
// "queuePosition": 2} gives no position rather than 2.
std::optional<int> waitingPosition(const Json& payload) {
  auto it = payload.find("count");
  if (it != payload.end() && !it->is_null()) return intField(payload, "count");
  return intField(payload, "queuePosition");
}

SpeakingPeerSocketEvent plain(SpeakingPeerEventKind kind) { return SpeakingPeerSocketEvent{kind}; }

// Counts UTF-16 code units, not bytes or characters: a letter such as "é" is 1, and an emoji from
// U+10000 upwards is 2. So "aé" followed by one such emoji is 4 units from 7 bytes.
int utf16Length(std::string_view text) {
  int n = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    gunichar c = g_utf8_get_char_validated(p, end - p);
    // A broken or cut-off sequence counts as one unit per byte. Stepping a single byte keeps the
    // loop moving and never passes the end of the text.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      ++n;
      ++p;
      continue;
    }
    n += c >= 0x10000 ? 2 : 1;
    p = g_utf8_next_char(p);
  }
  return n;
}

std::string firstUpper(std::string_view word) {
  // The whole word is validated first because g_utf8_get_char needs valid UTF-8 and, without a
  // length, could read past the view. For invalid text the first byte stands in, upper-cased if it
  // is an ASCII letter.
  if (word.empty() || !g_utf8_validate(word.data(), static_cast<gssize>(word.size()), nullptr)) {
    return word.empty() ? "" : std::string(1, static_cast<char>(g_ascii_toupper(word[0])));
  }
  gunichar c = g_unichar_toupper(g_utf8_get_char(word.data()));
  char buf[8] = {0};
  int len = g_unichar_to_utf8(c, buf);
  // g_unichar_to_utf8 writes no terminator, so the returned length bounds the string.
  return std::string(buf, len);
}

// Gives one initial per non-blank part, so "ada" with an empty last name gives "A"; two blank
// parts give "?" so that the result is never empty.
std::string initialsOf(std::string_view first, std::string_view last) {
  std::string a = trimText(first), b = trimText(last);
  std::string out = firstUpper(a) + firstUpper(b);
  return out.empty() ? "?" : out;
}

// The query parameter `key` of a URI, percent-decoded; nothing when absent.
std::optional<std::string> queryParameter(std::string_view uri, const std::string& key) {
  auto q = uri.find('?');
  if (q == std::string_view::npos) return std::nullopt;
  auto hash = uri.find('#', q);
  // Cuts the query off at a following "#", so a fragment does not become part of the last value.
  std::string_view query = uri.substr(q + 1, hash == std::string_view::npos ? std::string_view::npos : hash - q - 1);
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    auto eq = pair.find('=');
    std::string name(pair.substr(0, eq));
    std::string value(eq == std::string_view::npos ? "" : pair.substr(eq + 1));
    // The plus signs are replaced before percent-decoding, so an escaped plus survives: "a+b%2Bc"
    // becomes "a b+c". In the other order both would turn into spaces.
    for (auto& ch : value)
      if (ch == '+') ch = ' ';
    g_autofree char* n = g_uri_unescape_string(name.c_str(), nullptr);
    if (n && key == n) {
      g_autofree char* v = g_uri_unescape_string(value.c_str(), nullptr);
      // The first parameter with a matching name wins. A value with a broken escape comes back as
      // an empty text, not as absent, and the callers skip it like a blank one.
      return v ? std::string(v) : std::string();
    }
    if (amp == std::string_view::npos) break;
    query = query.substr(amp + 1);
  }
  return std::nullopt;
}

struct UriParts {
  std::string scheme, host, path;
};

// Splits into lower-cased scheme and host plus the path with its case kept; query and fragment are
// dropped. A text without a scheme gives nothing, so a bare "/speaking-peer/join" is not split.
std::optional<UriParts> splitUri(std::string_view uri) {
  auto colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  UriParts parts;
  parts.scheme = std::string(uri.substr(0, colon));
  for (auto& ch : parts.scheme) ch = static_cast<char>(g_ascii_tolower(ch));
  // The first colon may belong to something else, as in "a/b:c"; the slash is not allowed in a
  // scheme, so such a text is refused here.
  for (char ch : parts.scheme) {
    if (!g_ascii_isalnum(ch) && ch != '+' && ch != '-' && ch != '.') return std::nullopt;
  }
  std::string_view rest = uri.substr(colon + 1);
  auto end = rest.find_first_of("?#");
  std::string_view hier = rest.substr(0, end);
  if (hier.substr(0, 2) == "//") {
    hier = hier.substr(2);
    auto slash = hier.find('/');
    std::string_view authority = hier.substr(0, slash);
    // The user part goes before the port is looked for, since it may hold a colon too:
    // "u:p@Host:80" becomes "Host:80", then "Host".
    auto at = authority.rfind('@');
    if (at != std::string_view::npos) authority = authority.substr(at + 1);
    auto port = authority.rfind(':');
    // A bracketed IPv6 host has colons of its own, so with a "]" present nothing is cut and a port
    // stays in the host text.
    if (port != std::string_view::npos && authority.find(']') == std::string_view::npos)
      authority = authority.substr(0, port);
    parts.host = std::string(authority);
    for (auto& ch : parts.host) ch = static_cast<char>(g_ascii_tolower(ch));
    parts.path = slash == std::string_view::npos ? "" : std::string(hier.substr(slash));
  } else {
    parts.path = std::string(hier);
  }
  return parts;
}

bool endsWith(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::string trimText(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && isSpace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && isSpace(static_cast<unsigned char>(text[e - 1]))) --e;
  return std::string(text.substr(b, e - b));
}

// The title is required and must not be blank. A missing id or description becomes an empty text,
// but one of the wrong kind drops the whole topic.
std::optional<SpeakingPeerTopic> SpeakingPeerTopic::fromJson(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  auto title = textField(object, "title");
  if (title.wrongKind) return std::nullopt;
  SpeakingPeerTopic t;
  t.title = trimText(title.value);
  if (t.title.empty()) return std::nullopt;
  auto id = textField(object, "id");
  auto description = textField(object, "description");
  if (id.wrongKind || description.wrongKind) return std::nullopt;
  t.id = trimText(id.value);
  t.description = trimText(description.value);
  auto points = object.find("talkingPoints");
  if (points != object.end() && points->is_array()) {
    for (const auto& p : *points) {
      // Talking points are read leniently, each on its own: [" a ", 3, ""] gives just "a", and a
      // list that is not an array gives none.
      if (!p.is_string()) continue;
      auto text = trimText(p.get<std::string>());
      if (!text.empty()) t.talkingPoints.push_back(std::move(text));
    }
  }
  return t;
}

OrderedJson descriptionToJson(const SpeakingPeerWebRtcDescription& d) {
  OrderedJson j;
  j["type"] = d.type;
  j["sdp"] = d.sdp;
  return j;
}

OrderedJson candidateToJson(const SpeakingPeerIceCandidate& c) {
  OrderedJson j;
  j["candidate"] = c.candidate;
  // Missing values are written as null instead of being left out, so both keys are present in each
  // candidate sent.
  j["sdpMid"] = c.sdpMid ? OrderedJson(*c.sdpMid) : OrderedJson(nullptr);
  j["sdpMLineIndex"] = c.sdpMLineIndex ? OrderedJson(*c.sdpMLineIndex) : OrderedJson(nullptr);
  return j;
}

// An event without a room id counts as concerning whichever room is asked about. Ids are compared
// trimmed and in lower case, so a different spelling by the server does not hide an event.
bool SpeakingPeerSocketEvent::concernsRoom(const std::string& roomId) const {
  return !payloadRoomId || normalizeRoomId(*payloadRoomId) == normalizeRoomId(roomId);
}

// Each name listed has a branch in mapServerEvent; a name added here alone would be mapped to
// nothing. The list is built on the first call and the reference stays valid afterwards.
const std::vector<std::string>& speakingPeerServerEventNames() {
  static const std::vector<std::string> names = {"guest-joined",
                                                 "room-ended",
                                                 "partner-left",
                                                 "host-disconnected",
                                                 "host-reconnected",
                                                 "guest-disconnected",
                                                 "guest-reconnected",
                                                 "room-not-found",
                                                 "room-full",
                                                 "already-in-room",
                                                 "server-shutting-down",
                                                 "offer",
                                                 "answer",
                                                 "ice-candidate",
                                                 "unauthorized",
                                                 "no-guest-ready",
                                                 "topic-changed",
                                                 "waiting",
                                                 "waiting-count",
                                                 "partner-found",
                                                 "partner-reported",
                                                 "already-searching",
                                                 "lobby-full",
                                                 "search-cancelled"};
  return names;
}

std::optional<SpeakingPeerSocketEvent> mapServerEvent(std::string_view name, const Json& payload) {
  using K = SpeakingPeerEventKind;
  if (!payload.is_object()) return std::nullopt;
  std::optional<std::string> payloadRoom;
  {
    auto room = textField(payload, "roomId");
    // A room id of the wrong kind is left unset and does not drop the event by itself;
    // concernsRoom then accepts the event for any room.
    if (room.present && !room.wrongKind) payloadRoom = room.value;
  }
  // Attaches the room id for concernsRoom. Branches that return without it, such as the lobby ones
  // and the server shutdown, produce events that are not tied to a room that way.
  auto withRoom = [&](SpeakingPeerSocketEvent e) {
    e.payloadRoomId = payloadRoom;
    return std::optional<SpeakingPeerSocketEvent>(std::move(e));
  };
  if (name == "guest-joined") {
    auto display = textField(payload, "displayName");
    auto participant = textField(payload, "participantId");
    if (display.wrongKind || participant.wrongKind) return std::nullopt;
    std::string trimmed = trimText(display.value);
    if (trimmed.empty()) return std::nullopt;
    SpeakingPeerSocketEvent e{K::participantJoined};
    e.displayName = trimmed;
    // Without a participant id the display name stands in exactly as sent: " Ada " gives the name
    // "Ada" and the id " Ada ".
    e.participantId = participant.present ? participant.value : display.value;
    return e;
  }
  if (name == "room-ended" || name == "partner-left") {
    // The reason is checked for its kind but not passed on; a number there drops the event, a
    // missing reason does not.
    if (textField(payload, "reason").wrongKind) return std::nullopt;
    return withRoom(plain(name == "room-ended" ? K::roomEnded : K::partnerLeft));
  }
  if (name == "host-disconnected") return withRoom(plain(K::hostDisconnected));
  if (name == "host-reconnected") return withRoom(plain(K::hostReconnected));
  if (name == "guest-disconnected") return withRoom(plain(K::guestDisconnected));
  if (name == "guest-reconnected") return withRoom(plain(K::guestReconnected));
  if (name == "room-not-found") return withRoom(plain(K::roomNotFound));
  if (name == "room-full") return withRoom(plain(K::roomFull));
  if (name == "already-in-room") return withRoom(plain(K::alreadyInRoom));
  if (name == "server-shutting-down") return plain(K::serverShuttingDown);
  if (name == "offer" || name == "answer") {
    auto d = readDescription(payload, name == "offer" ? "offer" : "answer");
    if (!d) return std::nullopt;
    SpeakingPeerSocketEvent e{name == "offer" ? K::offerReceived : K::answerReceived};
    e.description = *d;
    return withRoom(std::move(e));
  }
  if (name == "ice-candidate") {
    auto c = readCandidate(payload);
    if (!c) return std::nullopt;
    SpeakingPeerSocketEvent e{K::iceCandidateReceived};
    e.candidate = *c;
    return withRoom(std::move(e));
  }
  if (name == "unauthorized" || name == "no-guest-ready") {
    SpeakingPeerSocketEvent e{K::signalingError};
    e.key = name == "unauthorized" ? "speakingPeerSignalingUnauthorized" : "speakingPeerSignalingNoGuestReady";
    return withRoom(std::move(e));
  }
  if (name == "topic-changed") {
    auto it = payload.find("topic");
    // The topic may be nested under "topic" or spread over the payload itself. Unlike the
    // descriptions above, a "topic" that is not an object falls back to the payload's own fields.
    auto topic = SpeakingPeerTopic::fromJson(it != payload.end() && it->is_object() ? *it : payload);
    if (!topic) return std::nullopt;
    SpeakingPeerSocketEvent e{K::topicChanged};
    e.topic = *topic;
    return withRoom(std::move(e));
  }
  if (name == "waiting" || name == "waiting-count") {
    SpeakingPeerSocketEvent e{K::lobbyWaiting};
    // The event is sent even when no position can be read; the position is then unset.
    e.queuePosition = waitingPosition(payload);
    return e;
  }
  if (name == "partner-found") {
    auto room = textField(payload, "roomId");
    // This event names the room to enter, so a missing or blank id drops it. The id goes into
    // roomId and not payloadRoomId, which leaves concernsRoom true for every room.
    if (room.wrongKind || trimText(room.value).empty()) return std::nullopt;
    auto display = textField(payload, "displayName");
    // The second name is consulted only when "displayName" is absent or null; an empty
    // "displayName" hides it.
    if (!display.present) display = textField(payload, "partnerDisplayName");
    auto token = textField(payload, "hostToken");
    if (display.wrongKind || token.wrongKind) return std::nullopt;
    SpeakingPeerSocketEvent e{K::lobbyPartnerFound};
    e.roomId = trimText(room.value);
    if (auto d = trimText(display.value); !d.empty()) e.partnerDisplayName = d;
    // A blank token is left unset, like the blank name above, so the receiver can test for
    // presence alone.
    if (auto t = trimText(token.value); !t.empty()) e.hostToken = t;
    return e;
  }
  if (name == "partner-reported") return plain(K::lobbyPartnerReported);
  if (name == "already-searching") return plain(K::lobbyAlreadySearching);
  if (name == "lobby-full") return plain(K::lobbyFull);
  if (name == "search-cancelled") return plain(K::lobbySearchCancelled);
  return std::nullopt;
}

OrderedJson joinRoomPayload(const std::string& roomId, const std::string& displayName,
                            const std::optional<std::string>& hostToken) {
  OrderedJson j;
  j["roomId"] = roomId;
  j["displayName"] = displayName;
  // Without a token the key is left out altogether, not sent as null.
  if (hostToken) j["hostToken"] = *hostToken;
  return j;
}

OrderedJson findPartnerPayload(const std::string& displayName) {
  OrderedJson j;
  j["displayName"] = displayName;
  j["level"] = "B1";
  return j;
}

// Both parameters are strings, so swapped arguments would still compile: the reason comes first,
// the room id second, the reverse of the order in the JSON.
OrderedJson reportPartnerPayload(const std::string& reason, const std::string& roomId) {
  OrderedJson j;
  j["roomId"] = roomId;
  j["reason"] = reason;
  return j;
}

OrderedJson offerPayload(const SpeakingPeerWebRtcDescription& d, const std::string& roomId) {
  OrderedJson j;
  j["roomId"] = roomId;
  // Nested under the key that readDescription looks for in an "offer" event, so both directions
  // share one shape; answerPayload does the same with "answer".
  j["offer"] = descriptionToJson(d);
  return j;
}

OrderedJson answerPayload(const SpeakingPeerWebRtcDescription& d, const std::string& roomId) {
  OrderedJson j;
  j["roomId"] = roomId;
  j["answer"] = descriptionToJson(d);
  return j;
}

OrderedJson iceCandidatePayload(const SpeakingPeerIceCandidate& c, const std::string& roomId) {
  OrderedJson j;
  j["roomId"] = roomId;
  // Produces a "candidate" object that has a "candidate" text inside, the nested form that
  // readCandidate unwraps.
  j["candidate"] = candidateToJson(c);
  return j;
}

OrderedJson shuffleTopicPayload(const std::string& roomId) {
  OrderedJson j;
  j["roomId"] = roomId;
  return j;
}

bool isValidRoomId(std::string_view text) {
  static const std::regex pattern("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$", std::regex::icase);
  std::string t = trimText(text);
  // 36 is 32 hex digits plus 4 dashes; testing the size first keeps the regex away from long
  // input. Surrounding blanks and upper case are accepted, so a caller that goes on to use the
  // text must still normalize it.
  return t.size() == 36 && std::regex_match(t, pattern);
}

// Does not check the form: any text is trimmed and its ASCII letters lowered.
std::string normalizeRoomId(std::string_view text) {
  std::string t = trimText(text);
  for (auto& ch : t) ch = static_cast<char>(g_ascii_tolower(ch));
  return t;
}

// Text that is not a room id keeps its case, since lowering could change its meaning: " AbC "
// becomes "AbC".
std::string roomIdAsSent(std::string_view text) { return isValidRoomId(text) ? normalizeRoomId(text) : trimText(text); }

std::string buildInviteLink(const std::string& webAppUrl, const std::string& roomId) {
  // The slash is part of the added path, so webAppUrl is expected without one at its end. The path
  // is the one isJoinUri recognizes.
  return webAppUrl + "/speaking-peer/join?roomId=" + normalizeRoomId(roomId);
}

// The first parameter that is not blank decides. An empty "roomId" lets "code" be tried, but a
// malformed "roomId" ends the search even if "code" holds a valid id. Six-character codes are not
// accepted here, unlike in parseJoinInput.
std::optional<std::string> parseRoomIdFromUri(std::string_view uri) {
  for (const char* key : {"roomId", "code"}) {
    auto v = queryParameter(uri, key);
    if (!v) continue;
    std::string t = trimText(*v);
    if (t.empty()) continue;
    if (isValidRoomId(t)) return normalizeRoomId(t);
    return std::nullopt;
  }
  return std::nullopt;
}

SpeakingPeerJoinInput parseJoinInput(std::string_view raw) {
  using Kind = SpeakingPeerJoinInput::Kind;
  std::string t = trimText(raw);
  if (t.empty()) return {};
  auto upper = [](std::string v) {
    for (auto& ch : v) ch = static_cast<char>(g_ascii_toupper(ch));
    return v;
  };
  // A "?" or "/" is enough to treat the input as a link, so one pasted without its scheme works
  // too. The path is not checked, just the two parameters.
  const bool link = t.find('?') != std::string::npos || t.find('/') != std::string::npos;
  if (link) {
    std::optional<std::string> inner;
    for (const char* key : {"roomId", "code"}) {
      auto v = queryParameter(t, key);
      if (v && !trimText(*v).empty()) {
        inner = trimText(*v);
        break;
      }
    }
    // A link with neither parameter is reported as invalid with the whole text in upper case.
    if (!inner) return {Kind::invalid, upper(t)};
    t = *inner;
  }
  if (isValidRoomId(t)) return {Kind::roomId, normalizeRoomId(t)};
  // The code the host's page shows and copies: six letters and digits.
  const bool code = t.size() == 6 && std::all_of(t.begin(), t.end(), [](char ch) { return g_ascii_isalnum(ch); });
  // "ab12cd" gives the code "AB12CD", while "abc" is invalid and comes back as "ABC". The room id
  // test has to come first because ids are kept in lower case and codes in upper case.
  return {code ? Kind::code : Kind::invalid, upper(t)};
}

bool isJoinUri(std::string_view uri) {
  auto parts = splitUri(uri);
  if (!parts) return false;
  // In the app's own scheme the part after "//" is read as the host, so "speaking-peer" is found
  // there and the path is just "/join". A final slash is accepted in this form but not in the one
  // below.
  if (parts->scheme == "zarn" && parts->host == "speaking-peer" &&
      (parts->path == "/join" || parts->path == "/join/")) {
    return true;
  }
  // Here the path alone decides. The suffix test also admits a web app served below a prefix, as
  // in "/app/speaking-peer/join".
  return parts->path == "/speaking-peer/join" || endsWith(parts->path, "/speaking-peer/join");
}

std::optional<std::string> parseJoinRoomId(std::string_view uri) {
  if (!isJoinUri(uri)) return std::nullopt;
  return parseRoomIdFromUri(uri);
}

// Builds the location anew from the room id alone, so other parameters of the opened link do not
// reach it.
std::optional<std::string> toJoinLocation(std::string_view uri) {
  auto room = parseJoinRoomId(uri);
  if (!room) return std::nullopt;
  // A valid room id holds only hex digits and dashes: nothing to escape.
  return "/speaking-peer/join?roomId=" + *room;
}

// The moment of expiry itself already counts as expired, which matches the warning below ending
// there.
bool isRoomExpired(Clock::time_point expiresAt, Clock::time_point now) { return !(now < expiresAt); }

bool shouldShowExpiryWarning(Clock::time_point expiresAt, Clock::time_point now) {
  // With exactly 300 seconds left the warning shows, with 301 it does not, and from the moment of
  // expiry on it is off again.
  return now < expiresAt && expiresAt - now <= std::chrono::seconds(300);
}

Clock::duration remainingDuration(Clock::time_point expiresAt, Clock::time_point now) {
  auto d = expiresAt - now;
  // Clamped at zero so that a countdown does not go negative after the room has expired.
  return d < Clock::duration::zero() ? Clock::duration::zero() : d;
}

long long remainingSeconds(Clock::time_point expiresAt, Clock::time_point now) {
  // Fractions are cut off: 1.9 seconds left gives 1, and 0.5 gives 0 although isRoomExpired is
  // still false.
  return std::chrono::duration_cast<std::chrono::seconds>(remainingDuration(expiresAt, now)).count();
}

// Returns a message key for the broken rule, or nothing when the name is fine. The length is taken
// after trimming and in UTF-16 units: 100 units pass, 101 do not, and 50 two-unit emoji reach the
// limit.
std::optional<std::string> validateSpeakingPeerDisplayName(std::string_view name) {
  int n = utf16Length(trimText(name));
  if (n == 0) return std::string("speakingPeerDisplayNameRequired");
  if (n > 100) return std::string("speakingPeerDisplayNameTooLong");
  return std::nullopt;
}

std::optional<std::string> validateSpeakingPeerLobbyDisplayName(std::string_view name) {
  std::string t = trimText(name);
  int n = utf16Length(t);
  if (n == 0) return std::string("speakingPeerDisplayNameRequired");
  // Length is tested before digits, so a name that breaks both rules is reported as too long.
  if (n > 30) return std::string("speakingPeerLobbyDisplayNameTooLong");
  for (char ch : t) {
    // A byte test is enough for UTF-8, where the bytes of a multi-byte character are never ASCII
    // digits. Digits of other scripts are not caught.
    if (ch >= '0' && ch <= '9') return std::string("speakingPeerLobbyDisplayNameNoDigits");
  }
  return std::nullopt;
}

// Picks the first source that is not blank: the user's names, then the stored name, then the
// fallback label.
SpeakingPeerDisplayIdentity resolveSpeakingPeerLocalIdentity(const std::optional<SpeakingPeerUserNames>& user,
                                                             const std::optional<std::string>& storedName,
                                                             const std::string& fallbackLabel) {
  if (user) {
    // The inner trims clean each name, and the outer one removes the joining space when one of
    // them is empty: "Ada" with no last name gives "Ada ", then "Ada".
    std::string full = trimText(trimText(user->firstName) + " " + trimText(user->lastName));
    if (!full.empty()) return {full, initialsOf(user->firstName, user->lastName)};
  }
  if (storedName) {
    std::string name = trimText(*storedName);
    if (!name.empty()) {
      std::vector<std::string> words;
      std::string word;
      for (char ch : name) {
        if (isSpace(static_cast<unsigned char>(ch))) {
          // std::exchange hands over the word and leaves an empty one behind; together with the
          // test this keeps a run of blanks from adding empty words.
          if (!word.empty()) words.push_back(std::exchange(word, {}));
        } else {
          word += ch;
        }
      }
      if (!word.empty()) words.push_back(word);
      std::string rest;
      // The second initial comes from the second word, not the last: "one two three" splits into
      // "one" and "two three" and gives "OT".
      for (std::size_t i = 1; i < words.size(); ++i) rest += (i > 1 ? " " : "") + words[i];
      return {name, initialsOf(words.empty() ? "" : words[0], rest)};
    }
  }
  std::string label = trimText(fallbackLabel);
  // A label gets a single initial, however many words it has.
  return {label, label.empty() ? "?" : firstUpper(label)};
}

// Must stay in step with resolveSpeakingPeerLocalIdentity: it is true exactly when that function
// would fall through to the label.
bool needsSpeakingPeerDisplayNamePrompt(const std::optional<SpeakingPeerUserNames>& user,
                                        const std::optional<std::string>& storedName) {
  if (user && !trimText(trimText(user->firstName) + " " + trimText(user->lastName)).empty()) return false;
  return !storedName || trimText(*storedName).empty();
}

}  // namespace sorvani::app::peer
