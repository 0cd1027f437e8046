#pragma once
// The two addresses fixed at build time (compile definitions SORVANI_API_BASE_URL and
// SORVANI_WEB_APP_URL, set from the CMake cache variables of the same names). An environment
// variable of the same name overrides either at run time: the end-to-end tests point the
// built bundle at their own back end that way.

#include <string>
#include <string_view>

namespace sorvani::app {

struct Environment {
  static constexpr std::string_view kDefaultApiBaseUrl = "https://api.sorvani.app";
  static constexpr std::string_view kDefaultWebAppUrl = "https://app.sorvani.app";

  // The API's base address: the build setting trimmed, or the default when that is empty.
  static const std::string& apiBaseUrl();
  // The public web front end: the build setting trimmed and without trailing "/", or the
  // default when it is empty.
  static const std::string& webAppUrl();

  // The rules above applied to any setting.
  static std::string apiBaseUrlFrom(std::string_view setting);
  static std::string webAppUrlFrom(std::string_view setting);
};

}  // namespace sorvani::app
