#pragma once
// Tolerant value readers shared by the writing task and correction readers.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace sorvani::app::writing_json {

using Json = nlohmann::json;

// The value under `camel`, else under `snake` when `camel` is missing or null; null when neither.
const Json* pick(const Json& map, const char* camel, const char* snake = nullptr);
// Text form: null/missing is empty; text as it is; numbers and flags as written; others dumped.
std::string text(const Json* v);
// Integer: integers unchanged, other numbers truncated toward zero, text parsed (blanks
// around allowed); anything else none.
std::optional<long long> integer(const Json* v);
// Whole text (surrounding blanks allowed) as an integer, else none.
std::optional<long long> parseInteger(const std::string& s);
// Clamps a long long into int.
int toInt(long long v);

}  // namespace sorvani::app::writing_json
