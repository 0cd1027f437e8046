#pragma once
// Locations as the router sees them: a path and an ordered query, percent-encoded.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvani::router {

using Params = std::map<std::string, std::string>;

// Percent-encodes everything except letters, digits and - _ . ! ~ * ' ( ).
std::string encodeComponent(std::string_view text);
// Encodes a query key or value (as encodeComponent).
inline std::string encodeQueryComponent(std::string_view text) { return encodeComponent(text); }
// Decodes %XX sequences; malformed ones stay as they are. With `plusIsSpace` a '+' reads as ' '.
std::string decodeComponent(std::string_view text, bool plusIsSpace = false);

struct Location {
  std::string path;  // as written, not decoded; always starts with '/' for app locations
  std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
  std::string fragment;

  static Location parse(std::string_view text);
  // First value of a key, or none.
  std::optional<std::string> queryValue(std::string_view key) const;
  Params queryParameters() const;  // first value of each key
  std::string toString() const;
};

// path + "?" + encoded query (sorted by key, as a map is); no "?" when the query is empty.
std::string buildLocation(std::string_view path, const Params& query);

// Path with a trailing slash removed (except for "/") and an empty path read as "/".
std::string normalizePath(std::string_view path);

}  // namespace sorvani::router
