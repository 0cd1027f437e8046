/*
 * Builds API paths, passing each text argument through segment exactly once. Longer paths grow
 * from shorter ones: an answers path extends a block path, which extends an attempt path. The
 * results start at /api/ and carry no host or query.
 */
#include "app/network/api_endpoints.h"

#include <stdexcept>

namespace sorvani::app {

std::string ApiEndpoints::segment(std::string_view value) {
  if (value.empty()) throw std::invalid_argument("an API path segment must not be empty");
  // Dots pass the loop below unencoded, so a value that is just one or two of them is handled
  // here. "a..b" is no dot segment and keeps its dots.
  if (value == ".") return "%2E";
  if (value == "..") return "%2E%2E";
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  // Unsigned, because a byte above 127 could otherwise be negative and index before the start of
  // hex. The percent sign is encoded too, so callers pass raw values: "%2F" would become "%252F".
  for (unsigned char c : value) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High half first: a slash is 0x2F and gives %2F.
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

std::string ApiEndpoints::examAttempt(std::string_view attempt) { return "/api/exams/attempts/" + segment(attempt); }
std::string ApiEndpoints::examBlock(std::string_view attempt, std::string_view block) {
  // examAttempt has already encoded the attempt; encoding its result again would turn the slashes
  // into %2F.
  return examAttempt(attempt) + "/blocks/" + segment(block);
}
std::string ApiEndpoints::examBlockStart(std::string_view attempt, std::string_view block) {
  return examBlock(attempt, block) + "/start";
}
std::string ApiEndpoints::examBlockAnswers(std::string_view attempt, std::string_view block) {
  return examBlock(attempt, block) + "/answers";
}
std::string ApiEndpoints::examBlockSubmit(std::string_view attempt, std::string_view block) {
  return examBlock(attempt, block) + "/submit";
}
std::string ApiEndpoints::examAudioPlay(std::string_view attempt, std::string_view audio) {
  return examAttempt(attempt) + "/audio/" + segment(audio) + "/play";
}
std::string ApiEndpoints::examSpeaking(std::string_view attempt) { return examAttempt(attempt) + "/speaking"; }
std::string ApiEndpoints::examResult(std::string_view attempt) { return examAttempt(attempt) + "/result"; }
std::string ApiEndpoints::examSessionStart(std::string_view session) {
  return "/api/exams/sessions/" + segment(session) + "/start";
}
std::string ApiEndpoints::meNotificationRead(std::string_view notification) {
  return "/api/me/notifications/" + segment(notification) + "/read";
}
std::string ApiEndpoints::listeningAudioPlay(std::string_view audio) {
  return "/api/listening/audio/" + segment(audio) + "/play";
}
std::string ApiEndpoints::speakingRoom(std::string_view room) { return "/api/speaking/rooms/" + segment(room); }
std::string ApiEndpoints::speakingRoomByCode(std::string_view code) {
  return "/api/speaking/rooms/code/" + segment(code);
}
std::string ApiEndpoints::vocabEntry(std::string_view entry) { return "/api/vocab/entries/" + segment(entry); }
std::string ApiEndpoints::prepTip(std::string_view key, long long number) {
  // The number needs no encoding, as digits and a minus sign are unreserved.
  return "/api/prep-tips/" + segment(key) + "/" + std::to_string(number);
}

}  // namespace sorvani::app
