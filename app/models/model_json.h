#pragma once
// Field readers shared by the JSON readers of the value records. A missing key or null
// gives the default; a value of another JSON type fails with ModelFormatError instead of
// being guessed.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace sorvani::app {

// A record's JSON had a field of the wrong type, or was not an object.
struct ModelFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace model_json {

// Throws unless `j` is an object.
void requireObject(const nlohmann::json& j, std::string_view record);
std::optional<std::string> optText(const nlohmann::json& j, std::string_view record, const char* key);
// Any JSON number, whole part kept (truncated toward zero); must fit an int.
std::optional<int> optInt(const nlohmann::json& j, std::string_view record, const char* key);
std::optional<bool> optFlag(const nlohmann::json& j, std::string_view record, const char* key);

// Writers of the text form: "name: value".
std::string field(const char* name, const std::string& v);
std::string field(const char* name, const std::optional<std::string>& v);
std::string field(const char* name, int v);
std::string field(const char* name, const std::optional<int>& v);
std::string field(const char* name, bool v);

template <class T>
nlohmann::ordered_json orNull(const std::optional<T>& v) {
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

// The field readers of a content payload (a model test's parts): a value of a wrong type
// fails with ModelFormatError "<what>: <where>: expected <want>, got <type>".
struct PayloadFields {
  std::string_view what;  // "reading payload"

  // Absent or null: none.
  static const nlohmann::json* present(const nlohmann::json& j, const char* key);
  [[noreturn]] void typeError(const std::string& where, const nlohmann::json& v, const char* want) const;
  std::string text(const nlohmann::json& j, const char* key) const;
  // A list of objects (none when absent); every element is handed to `read`.
  template <class T, class F>
  std::vector<T> objects(const nlohmann::json& j, const char* key, F read) const {
    std::vector<T> out;
    const nlohmann::json* v = present(j, key);
    if (!v) return out;
    if (!v->is_array()) typeError(key, *v, "a list");
    out.reserve(v->size());
    for (const auto& e : *v) {
      if (!e.is_object()) typeError(std::string(key) + "[]", e, "an object");
      out.push_back(read(e));
    }
    return out;
  }
};

inline void hashCombine(std::size_t& seed, std::size_t h) {
  seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace model_json
}  // namespace sorvani::app
