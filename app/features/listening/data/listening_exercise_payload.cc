/*
 * Turns the JSON of the listening back end and of the local cache into typed records and back. The
 * readers first check that they were given an object, look keys up through a helper that treats
 * null as absent, and convert each value with a helper that throws ModelFormatError naming the
 * record and key. The submit result is read more loosely: its score may be a number or a text, and
 * its answer values are brought to one normal form so that a mark compares equal however it was
 * spelled. Times are parsed into and printed from system clock instants.
 */
#include "app/features/listening/data/listening_exercise_payload.h"

#include "app/models/trimmed_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <limits>

#include "app/models/time/iso8601.h"

namespace sorvani::app {

namespace {

using Json = nlohmann::json;

// The pointer leads into j, so it must not outlive it.
const Json* field(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return nullptr;
  return &*it;
}

// The first key when it holds a value, else the second.
const Json* field2(const Json& j, const char* first, const char* second) {
  if (const Json* v = field(j, first)) return v;
  return field(j, second);
}

[[noreturn]] void wrongKind(std::string_view record, const char* key, const char* expected) {
  throw ModelFormatError(std::string(record) + ": \"" + key + "\" must be " + expected);
}

void requireObject(const Json& j, std::string_view record) {
  if (!j.is_object()) throw ModelFormatError(std::string(record) + ": expected a JSON object");
}

std::string text(const Json* v, std::string_view record, const char* key) {
  if (!v) return {};
  if (!v->is_string()) wrongKind(record, key, "a text");
  return v->get<std::string>();
}

// Whole part of any JSON number, kept within the range of int.
int number(const Json* v, std::string_view record, const char* key) {
  if (!v) return 0;
  if (v->is_number_integer()) {
    // The library reports unsigned values as integers too, and one above the signed 64-bit range
    // would turn negative if read as int64, so they are capped first: 3000000000 becomes
    // 2147483647.
    if (v->is_number_unsigned()) {
      auto u = v->get<std::uint64_t>();
      return u > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                             : static_cast<int>(u);
    }
    auto i = v->get<std::int64_t>();
    return static_cast<int>(
        std::clamp<std::int64_t>(i, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  }
  if (v->is_number_float()) {
    double d = std::trunc(v->get<double>());
    // Converting NaN or an out-of-range double to int is undefined, and clamp lets NaN through, so
    // NaN is turned into 0 first. By now 2.9 has been cut to 2 and -2.9 to -2.
    if (std::isnan(d)) return 0;
    d = std::clamp(d, static_cast<double>(std::numeric_limits<int>::min()),
                   static_cast<double>(std::numeric_limits<int>::max()));
    return static_cast<int>(d);
  }
  wrongKind(record, key, "a number");
}

// The text form of a JSON value: a text as it is, anything else as written.
std::string textForm(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  // The replace handler keeps dump from throwing on invalid UTF-8. A JSON true comes out as
  // "true", which normalizeListeningAnswer then turns into "+".
  return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Accepts one optional sign followed by digits only: "+7" gives 7, while "-", "7.5" and " 7" give
// none.
std::optional<int> parseDecimalInt(const std::string& t) {
  if (t.empty()) return std::nullopt;
  std::size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
  if (i >= t.size()) return std::nullopt;
  long long value = 0;
  for (; i < t.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return std::nullopt;
    value = value * 10 + (t[i] - '0');
    // Checking after each digit stops long before value itself could overflow. The sign is applied
    // later, so the limit is the same on both sides and -2147483647 is the lowest result.
    if (value > std::numeric_limits<int>::max()) return std::nullopt;
  }
  return t[0] == '-' ? -static_cast<int>(value) : static_cast<int>(value);
}

}  // namespace

std::string normalizeListeningAnswer(std::string_view answer) {
  std::string t = trimmed(answer);
  // Only this copy is lowered for the comparison; t goes back with its case, so " B " gives "B"
  // while " Richtig " gives "+".
  std::string lower = t;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "plus" || lower == "+" || lower == "true" || lower == "richtig" || lower == "r") return "+";
  if (lower == "minus" || lower == "-" || lower == "false" || lower == "falsch" || lower == "f") return "-";
  return t;
}

ListeningAnswerOption ListeningAnswerOption::fromJson(const Json& j) {
  constexpr std::string_view r = "ListeningAnswerOption";
  requireObject(j, r);
  return {text(field(j, "id"), r, "id"), text(field(j, "label"), r, "label")};
}

nlohmann::ordered_json ListeningAnswerOption::toJson() const {
  nlohmann::ordered_json j;
  j["id"] = id;
  j["label"] = label;
  return j;
}

ListeningQuestion ListeningQuestion::fromJson(const Json& j) {
  constexpr std::string_view r = "ListeningQuestion";
  requireObject(j, r);
  ListeningQuestion q;
  q.id = text(field(j, "id"), r, "id");
  q.prompt = text(field(j, "prompt"), r, "prompt");
  if (const Json* opts = field(j, "options")) {
    if (!opts->is_array()) wrongKind(r, "options", "a list");
    for (const auto& o : *opts) {
      if (!o.is_object()) wrongKind(r, "options", "a list of objects");
      q.options.push_back(ListeningAnswerOption::fromJson(o));
    }
  }
  return q;
}

nlohmann::ordered_json ListeningQuestion::toJson() const {
  nlohmann::ordered_json j;
  j["id"] = id;
  j["prompt"] = prompt;
  j["options"] = nlohmann::ordered_json::array();
  for (const auto& o : options) j["options"].push_back(o.toJson());
  return j;
}

ListeningExercisePayload ListeningExercisePayload::fromJson(const Json& j) {
  constexpr std::string_view r = "ListeningExercisePayload";
  requireObject(j, r);
  ListeningExercisePayload p;
  p.contentRevision = text(field2(j, "contentRevision", "content_revision"), r, "contentRevision");
  p.audioId = text(field(j, "audioId"), r, "audioId");
  p.imagePath = text(field(j, "imagePath"), r, "imagePath");
  p.durationMinutes = number(field(j, "durationMinutes"), r, "durationMinutes");
  p.playsAllowed = number(field(j, "playsAllowed"), r, "playsAllowed");
  // Only a list counts; any other value means no questions.
  if (const Json* qs = field(j, "questions"); qs && qs->is_array()) {
    for (const auto& q : *qs) {
      // One entry that is not an object fails the whole payload instead of being skipped, so a
      // shortened exercise is never returned.
      if (!q.is_object()) wrongKind(r, "questions", "a list of objects");
      p.questions.push_back(ListeningQuestion::fromJson(q));
    }
  }
  return p;
}

nlohmann::ordered_json ListeningExercisePayload::toJson() const {
  nlohmann::ordered_json j;
  j["contentRevision"] = contentRevision;
  j["audioId"] = audioId;
  j["imagePath"] = imagePath;
  j["durationMinutes"] = durationMinutes;
  j["playsAllowed"] = playsAllowed;
  j["questions"] = nlohmann::ordered_json::array();
  for (const auto& q : questions) j["questions"].push_back(q.toJson());
  return j;
}

ListeningAudioPlay ListeningAudioPlay::fromJson(const Json& j) {
  constexpr std::string_view r = "ListeningAudioPlay";
  requireObject(j, r);
  ListeningAudioPlay g;
  g.audioId = text(field(j, "audioId"), r, "audioId");
  g.url = text(field(j, "url"), r, "url");
  g.playsRemaining = number(field(j, "playsRemaining"), r, "playsRemaining");
  // A missing, empty or non-text expiry leaves expiresAt unset, as does a text that does not
  // parse; isExpired then answers false for every time.
  if (const Json* e = field(j, "expiresAt"); e && e->is_string() && !e->get<std::string>().empty()) {
    g.expiresAt = parseListeningIsoInstant(e->get<std::string>());
  }
  return g;
}

bool ListeningAudioPlay::isExpired(ListeningClock::time_point now) const {
  if (!expiresAt) return false;
  return *expiresAt <= now;
}

ListeningSubmitResult ListeningSubmitResult::fromJson(const Json& j) {
  constexpr std::string_view r = "ListeningSubmitResult";
  requireObject(j, r);
  ListeningSubmitResult s;
  if (const Json* key = field2(j, "answerKey", "answer_key"); key && key->is_object()) {
    for (const auto& [id, v] : key->items()) {
      // textForm would turn null into the text "null", so a null entry is left out of the key
      // instead.
      if (v.is_null()) continue;
      s.answerKey[id] = normalizeListeningAnswer(textForm(v));
    }
  }
  // An integer is clamped to the int range, while a fraction is rounded and dropped when it falls
  // outside: 72.5 gives 73. Other values go through their text form, so "80" gives 80, and "80.5"
  // or true leave no score.
  if (const Json* score = field2(j, "score", "note")) {
    if (score->is_number_integer()) {
      s.score = number(score, r, "score");
    } else if (score->is_number_float()) {
      double d = std::round(score->get<double>());  // halves away from zero
      if (std::isfinite(d) && d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()) {
        s.score = static_cast<int>(d);
      }
    } else {
      s.score = parseDecimalInt(textForm(*score));
    }
  }
  if (const Json* id = field2(j, "attemptId", "attempt_id")) {
    if (!id->is_string()) wrongKind(r, "attemptId", "a text");
    auto t = trimmed(id->get<std::string>());
    // A blank id counts as none, so a reader that finds attemptId set here has a non-empty text.
    if (!t.empty()) s.attemptId = t;
  }
  return s;
}

bool listeningHasCorrige(const ListeningAttemptDetail& detail) {
  return !detail.answers.empty() && !detail.answerKey.empty();
}

std::optional<ListeningClock::time_point> parseListeningIsoInstant(const std::string& text) {
  auto parsed = iso8601::parseMicros(text);
  if (!parsed) return std::nullopt;
  // The clock counts in nanoseconds (years 1678 to 2262): an instant outside it is clamped
  // rather than overflowing the conversion.
  using Us = std::chrono::microseconds;
  // The casts round toward zero, and the one microsecond taken off each end keeps the converted
  // instant strictly inside the clock's range.
  const auto lo = std::chrono::duration_cast<Us>(ListeningClock::duration::min()).count() + 1;
  const auto hi = std::chrono::duration_cast<Us>(ListeningClock::duration::max()).count() - 1;
  const std::int64_t us = std::clamp<std::int64_t>(*parsed, lo, hi);
  return ListeningClock::time_point(std::chrono::duration_cast<ListeningClock::duration>(Us(us)));
}

std::string listeningIsoUtc(ListeningClock::time_point t) {
  // Whole milliseconds: the back end and the stored attempts carry no finer time.
  auto ms = std::chrono::floor<std::chrono::milliseconds>(t.time_since_epoch()).count();
  // The formatter is given microseconds, hence the factor. The floor above rounds toward the past
  // on both sides of 1970: one microsecond before the epoch gives -1 ms, where a plain cast would
  // give 0.
  return iso8601::formatUtc(ms * 1000);
}

}  // namespace sorvani::app
