/*
 * Splits a location text into path, query pairs and fragment, and puts such parts together again
 * with percent escapes. Parsing cuts off the fragment first, then the query, and decodes both,
 * while the path is kept exactly as written in both directions. Query pairs keep their order and
 * their duplicates, and a lookup by key gives the first match. Malformed escapes are kept as plain
 * text, not reported as errors.
 */
#include "sorvani/router/uri.h"

#include <cctype>

namespace sorvani::router {

namespace {
// Takes unsigned char because isalnum is undefined for negative values, which a UTF-8 byte held in
// a plain char can be.
bool unreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' ||
         c == '(' || c == ')';
}
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string encodeComponent(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (unreserved(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

std::string decodeComponent(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Both digits must lie inside the text, so "%4" at the end is copied as it stands, and so is
    // "%zz". "%41" gives 4 * 16 + 1 = 65, the letter "A".
    if (c == '%' && i + 2 < text.size()) {
      int hi = hexValue(text[i + 1]);
      int lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(plusIsSpace && c == '+' ? ' ' : c);
  }
  return out;
}

Location Location::parse(std::string_view text) {
  Location loc;
  // A "?" after the "#" belongs to the fragment: "/a?x=1#b?c" gives path "/a", the pair x=1 and
  // fragment "b?c".
  auto hash = text.find('#');
  if (hash != std::string_view::npos) {
    loc.fragment = decodeComponent(text.substr(hash + 1));
    text = text.substr(0, hash);
  }
  auto q = text.find('?');
  loc.path = std::string(text.substr(0, q));
  if (q == std::string_view::npos) return loc;
  std::string_view query = text.substr(q + 1);
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    if (!pair.empty()) {
      auto eq = pair.find('=');
      std::string key = decodeComponent(pair.substr(0, eq), true);
      // Pairs are split before decoding, so an escaped "&" or "=" stays inside its key or value.
      // Only the first "=" splits: "k=a=b" gives "a=b", while "k" and "k=" both give an empty
      // value.
      std::string value = eq == std::string_view::npos ? std::string() : decodeComponent(pair.substr(eq + 1), true);
      loc.query.emplace_back(std::move(key), std::move(value));
    }
    if (amp == std::string_view::npos) break;
    query = query.substr(amp + 1);
  }
  return loc;
}

std::optional<std::string> Location::queryValue(std::string_view key) const {
  for (const auto& [k, v] : query) {
    if (k == key) return v;
  }
  return std::nullopt;
}

Params Location::queryParameters() const {
  Params out;
  for (const auto& [k, v] : query) out.emplace(k, v);  // emplace keeps the first value
  return out;
}

std::string Location::toString() const {
  std::string out = path;
  for (std::size_t i = 0; i < query.size(); ++i) {
    out += i == 0 ? '?' : '&';
    out += encodeQueryComponent(query[i].first);
    out += '=';
    out += encodeQueryComponent(query[i].second);
  }
  if (!fragment.empty()) out += "#" + encodeComponent(fragment);
  return out;
}

// `path` goes out unchanged and the first pair is joined with "?", so `path` must not carry a
// query of its own.
std::string buildLocation(std::string_view path, const Params& query) {
  std::string out(path);
  bool first = true;
  for (const auto& [k, v] : query) {
    out += first ? '?' : '&';
    first = false;
    out += encodeQueryComponent(k);
    out += '=';
    out += encodeQueryComponent(v);
  }
  return out;
}

std::string normalizePath(std::string_view path) {
  std::string p(path);
  // "/a//" becomes "/a" and "//" becomes "/", because the loop below stops at one character.
  if (p.empty()) return "/";
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

}  // namespace sorvani::router
