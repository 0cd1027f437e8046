/*
 * Settles the two base addresses on first use. A non-empty environment variable wins over the
 * compiled-in definition, surrounding whitespace is cut, and an empty result gives way to the
 * default. Each accessor keeps its string in a function-local static, so a variable changed after
 * the first call has no effect.
 */
#include "app/network/config/environment.h"

#include <cstdlib>

#ifndef SORVANI_API_BASE_URL
#define SORVANI_API_BASE_URL ""
#endif
#ifndef SORVANI_WEB_APP_URL
#define SORVANI_WEB_APP_URL ""
#endif

namespace sorvani::app {

namespace {
std::string trim(std::string_view s) {
  constexpr std::string_view ws = " \t\n\r\f\v";
  const auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(ws);
  return std::string(s.substr(b, e - b + 1));
}
std::string runtimeSetting(const char* name, const char* built) {
  const char* v = std::getenv(name);
  // A variable that is set but empty counts as unset and leaves the built value in force.
  return v && *v ? std::string(v) : std::string(built);
}
}  // namespace

std::string Environment::apiBaseUrlFrom(std::string_view setting) {
  std::string v = trim(setting);
  return v.empty() ? std::string(kDefaultApiBaseUrl) : v;
}

std::string Environment::webAppUrlFrom(std::string_view setting) {
  std::string v = trim(setting);
  if (v.empty()) return std::string(kDefaultWebAppUrl);
  while (!v.empty() && v.back() == '/') v.pop_back();
  return v;
}

const std::string& Environment::apiBaseUrl() {
  // The end-to-end tests point the built bundle at their own back end on a free port.
  static const std::string url = apiBaseUrlFrom(runtimeSetting("SORVANI_API_BASE_URL", SORVANI_API_BASE_URL));
  return url;
}

const std::string& Environment::webAppUrl() {
  static const std::string url = webAppUrlFrom(runtimeSetting("SORVANI_WEB_APP_URL", SORVANI_WEB_APP_URL));
  return url;
}

}  // namespace sorvani::app
