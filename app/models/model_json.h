#pragma once
// Field readers shared by the JSON readers of the value records. A missing key or null
// gives the default; a value of another JSON type fails with ModelFormatError instead of
// being guessed.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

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

inline void hashCombine(std::size_t& seed, std::size_t h) {
  seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace model_json
}  // namespace sorvani::app
