/*
 * Checked access to JSON fields for the value records, plus the pieces of their text form. The opt
 * readers share one path: present() sorts out absent and null, the kind is tested, and a mismatch
 * goes to wrongType, which throws with the record, key and kinds. PayloadFields does the same for
 * content payloads with its own message form.
 */
#include "app/models/model_json.h"

#include <cmath>
#include <limits>

namespace sorvani::app::model_json {

namespace {
// Being noreturn, it lets callers read the value right after the test. The message names the kind
// found and not the value.
[[noreturn]] void wrongType(std::string_view record, const char* key, const nlohmann::json& v, const char* want) {
  throw ModelFormatError(std::string(record) + "." + key + ": expected " + want + ", got " + v.type_name());
}
// Points into j, so the result must not outlive it. Absent and null look the same to the callers.
const nlohmann::json* present(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return nullptr;
  return &*it;
}
}  // namespace

void requireObject(const nlohmann::json& j, std::string_view record) {
  if (!j.is_object()) throw ModelFormatError(std::string(record) + ": expected a JSON object, got " + j.type_name());
}

std::optional<std::string> optText(const nlohmann::json& j, std::string_view record, const char* key) {
  auto* v = present(j, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) wrongType(record, key, *v, "a string");
  return v->get<std::string>();
}

std::optional<int> optInt(const nlohmann::json& j, std::string_view record, const char* key) {
  auto* v = present(j, key);
  if (!v) return std::nullopt;
  // Tested first because is_number_integer is also true for unsigned values: 18446744073709551615
  // read as a signed 64-bit number would wrap to -1 and pass the range check.
  if (v->is_number_unsigned()) {
    auto u = v->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
      wrongType(record, key, *v, "a number in range");
    return static_cast<int>(u);
  }
  if (v->is_number_integer()) {
    auto i = v->get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
      wrongType(record, key, *v, "a number in range");
    return static_cast<int>(i);
  }
  if (v->is_number_float()) {
    // Cutting off the fraction comes before the range check, so 2147483647.9 still fits, and -3.9
    // gives -3.
    double d = std::trunc(v->get<double>());
    // Written as a negation so that NaN, for which both comparisons are false, is refused too;
    // converting it to int would be undefined.
    if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()))
      wrongType(record, key, *v, "a number in range");
    return static_cast<int>(d);
  }
  // Reached by texts, flags, lists and objects; a number written as text is not parsed.
  wrongType(record, key, *v, "a number");
}

std::optional<bool> optFlag(const nlohmann::json& j, std::string_view record, const char* key) {
  auto* v = present(j, key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) wrongType(record, key, *v, "true or false");
  return v->get<bool>();
}

std::string field(const char* name, const std::string& v) { return std::string(name) + ": " + v; }
// None prints as null, just as the text "null" does.
std::string field(const char* name, const std::optional<std::string>& v) {
  return std::string(name) + ": " + (v ? *v : "null");
}
std::string field(const char* name, int v) { return std::string(name) + ": " + std::to_string(v); }
std::string field(const char* name, const std::optional<int>& v) {
  return std::string(name) + ": " + (v ? std::to_string(*v) : "null");
}
std::string field(const char* name, bool v) { return std::string(name) + ": " + (v ? "true" : "false"); }

const nlohmann::json* PayloadFields::present(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return nullptr;
  return &*it;
}

// where is a key, or for a list element the key with "[]" added, as objects() passes it.
void PayloadFields::typeError(const std::string& where, const nlohmann::json& v, const char* want) const {
  throw ModelFormatError(std::string(what) + ": " + where + ": expected " + want + ", got " + v.type_name());
}

// Absent or null gives an empty text, which the caller can't tell from an empty string in the
// JSON.
std::string PayloadFields::text(const nlohmann::json& j, const char* key) const {
  const nlohmann::json* v = present(j, key);
  if (!v) return {};
  if (!v->is_string()) typeError(key, *v, "a string");
  return v->get<std::string>();
}

}  // namespace sorvani::app::model_json
