/*
 * Turns the parsed JSON array of speaking parts into ExerciseType values, one per element in list
 * order. examsSpeakingPartsFromJson walks the array and reads values through small helpers: field
 * treats a missing key and a null alike, while text and number give a default for those and throw
 * ModelFormatError for a value of the wrong kind. One bad element therefore fails the whole list.
 * The id has to be read before the part number, which may be derived from it.
 */
#include "app/features/exams/domain/exams_speaking_parts.h"

#include "app/models/trimmed_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <cctype>

#include "app/models/model_json.h"

namespace sorvani::app {

namespace {

using Json = nlohmann::ordered_json;

// The pointer leads into o, so it is valid only while o lives unchanged.
const Json* field(const Json& o, const char* key) {
  auto it = o.find(key);
  return it == o.end() || it->is_null() ? nullptr : &*it;
}

std::string text(const Json& o, const char* key) {
  const Json* v = field(o, key);
  if (!v) return {};
  if (!v->is_string()) throw ModelFormatError(std::string("speaking part: ") + key + " is not a text");
  return v->get<std::string>();
}

// Fractions are cut towards zero: 2.9 gives 2 and -2.9 gives -2. No value means that v is not a
// JSON number.
std::optional<int> wholeNumber(const Json& v) {
  if (!v.is_number()) return std::nullopt;
  double d = v.get<double>();
  if (!std::isfinite(d)) return 0;
  d = std::trunc(d);
  // Clamped before the cast, because converting a double outside int's range is undefined.
  d = std::clamp(d, static_cast<double>(std::numeric_limits<int>::min()),
                 static_cast<double>(std::numeric_limits<int>::max()));
  return static_cast<int>(d);
}

// The whole text must be one number: "12" gives 12, while "12a", " 12", "+12", an empty text and
// an overflow give nothing.
std::optional<int> parseInt(const std::string& s) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

int number(const Json& o, const char* key) {
  const Json* v = field(o, key);
  if (!v) return 0;
  auto n = wholeNumber(*v);
  if (!n) throw ModelFormatError(std::string("speaking part: ") + key + " is not a number");
  return *n;
}

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// "Aufgabe" in any case, blanks, ":", blanks at the start are dropped (hand-matched: a
// regular expression recurses per blank on long runs).
std::string withoutTaskPrefix(const std::string& t) {
  static const std::string word = "aufgabe";
  if (t.size() < word.size()) return t;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(t[i])) != word[i]) return t;
  }
  std::size_t i = word.size();
  while (i < t.size() && isSpace(t[i])) ++i;
  if (i >= t.size() || t[i] != ':') return t;
  ++i;
  while (i < t.size() && isSpace(t[i])) ++i;
  // "Aufgabe: Reisen" gives "Reisen". With nothing after the colon the full text is kept, so the
  // title does not become empty.
  std::string rest = trimmed(t.substr(i));
  return rest.empty() ? t : rest;
}

std::string titleOf(const Json& o) {
  // Read before the topic title, so a "title" of the wrong kind throws even when the topic title
  // would be used.
  const std::string own = text(o, "title");
  const Json* topic = field(o, "topicTitle");
  if (!topic) return own;
  if (!topic->is_string()) throw ModelFormatError("speaking part: topicTitle is not a text");
  const std::string t = trimmed(topic->get<std::string>());
  if (t.empty()) return own;
  return withoutTaskPrefix(t);
}

}  // namespace

std::vector<ExerciseType> examsSpeakingPartsFromJson(const Json& body) {
  std::vector<ExerciseType> out;
  if (body.is_null()) return out;
  if (!body.is_array()) throw ModelFormatError("speaking parts: not a list");
  for (const auto& o : body) {
    if (!o.is_object()) throw ModelFormatError("speaking parts: an element is not an object");
    ExerciseType t;
    if (const Json* id = field(o, "id")) {
      if (id->is_string()) t.id = id->get<std::string>();
      else if (auto n = wholeNumber(*id); n && id->is_number_integer()) t.id = std::to_string(*n);
      else if (id->is_number()) t.id = id->dump();
      else t.id = id->dump();
    }
    if (const Json* part = field(o, "part")) {
      // Part 2 and part "2" both give 2. For part "x" the id decides: id "4" gives 4, id "b1"
      // gives 1.
      if (auto n = wholeNumber(*part)) t.part = *n;
      else if (part->is_string() && parseInt(part->get<std::string>())) t.part = *parseInt(part->get<std::string>());
      else t.part = parseInt(t.id).value_or(1);
    } else {
      t.part = parseInt(t.id).value_or(1);
    }
    t.title = titleOf(o);
    t.imagePath = text(o, "imagePath");
    t.progress = std::clamp(number(o, "progress"), 0, 100);
    t.durationMinutes = number(o, "durationMinutes");
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace sorvani::app
