#include "app/features/writing/utils/writing_json.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace sorvani::app::writing_json {

const Json* pick(const Json& map, const char* camel, const char* snake) {
  if (!map.is_object()) return nullptr;
  auto it = map.find(camel);
  if (it != map.end() && !it->is_null()) return &*it;
  if (snake) {
    auto s = map.find(snake);
    if (s != map.end() && !s->is_null()) return &*s;
  }
  return nullptr;
}

std::string text(const Json* v) {
  if (!v || v->is_null()) return {};
  if (v->is_string()) return v->get<std::string>();
  return v->dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<long long> parseInteger(const std::string& s) {
  auto b = s.find_first_not_of(" \t\n\r\f\v");
  if (b == std::string::npos) return std::nullopt;
  auto e = s.find_last_not_of(" \t\n\r\f\v");
  const char* first = s.data() + b;
  const char* last = s.data() + e + 1;
  if (*first == '+') ++first;
  long long out = 0;
  auto r = std::from_chars(first, last, out);
  if (r.ec != std::errc() || r.ptr != last) return std::nullopt;
  return out;
}

std::optional<long long> integer(const Json* v) {
  if (!v) return std::nullopt;
  if (v->is_number_integer()) {
    if (v->is_number_unsigned()) {
      auto u = v->get<unsigned long long>();
      return u > static_cast<unsigned long long>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(u);
    }
    return v->get<long long>();
  }
  if (v->is_number_float()) {
    double d = std::trunc(v->get<double>());
    if (!std::isfinite(d)) return std::nullopt;
    if (d >= 9.2e18) return LLONG_MAX;
    if (d <= -9.2e18) return LLONG_MIN;
    return static_cast<long long>(d);
  }
  if (v->is_string()) return parseInteger(v->get<std::string>());
  return std::nullopt;
}

int toInt(long long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace sorvani::app::writing_json
