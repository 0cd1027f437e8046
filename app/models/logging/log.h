#pragma once
// The app's one way to log: g_log under the "Sorvani" domain, with the area that speaks.
// G_MESSAGES_DEBUG=Sorvani shows the debug lines.
//
//   try { co_await store->clear(); } catch (...) { log::swallowed("sign-out", "clearing the token store"); }

#include <string_view>

namespace sorvani::app::log {

inline constexpr const char* kDomain = "Sorvani";

void debug(std::string_view area, std::string_view message);
void info(std::string_view area, std::string_view message);
void warning(std::string_view area, std::string_view message);

// For a catch block that goes on: logs the exception being handled (its what() when it has
// one) once, as a warning, with what was being done.
void swallowed(std::string_view area, std::string_view doing);
// For a catch block whose failure is truly of no matter (the reason belongs in a comment
// beside it): the same line at debug level, so it is still there to see when debugging.
void ignored(std::string_view area, std::string_view doing);

}  // namespace sorvani::app::log
