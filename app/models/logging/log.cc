/*
 * Passes the app's log lines to GLib, all through emit, which sets the domain and puts the area in
 * front. The two calls for catch blocks also fetch the text of the exception being handled, so
 * they belong inside the catch block.
 */
#include "app/models/logging/log.h"

#include <exception>
#include <string>

#include <glib.h>

namespace sorvani::app::log {

namespace {

// A string_view need not end in a null byte, so the lengths are passed along. The message is an
// argument and not the format, so a percent sign in it is printed as it stands.
void emit(GLogLevelFlags level, std::string_view area, std::string_view message) {
  g_log(kDomain, level, "%.*s: %.*s", static_cast<int>(area.size()), area.data(), static_cast<int>(message.size()),
        message.data());
}

}  // namespace

void debug(std::string_view area, std::string_view message) { emit(G_LOG_LEVEL_DEBUG, area, message); }
void info(std::string_view area, std::string_view message) { emit(G_LOG_LEVEL_INFO, area, message); }
void warning(std::string_view area, std::string_view message) { emit(G_LOG_LEVEL_WARNING, area, message); }

namespace {

// Rethrowing is how the exception's type is reached; it is caught again here. With no exception
// being handled, the text stays "unknown error".
std::string currentError() {
  std::string what = "unknown error";
  if (auto e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      what = ex.what();
    } catch (...) {
      what = "unknown error";  // not an exception type
    }
  }
  return what;
}

// Gives, for example, "while clearing the token store: disk full".
std::string whileDoing(std::string_view doing) {
  std::string text = "while ";
  text.append(doing).append(": ").append(currentError());
  return text;
}

}  // namespace

void swallowed(std::string_view area, std::string_view doing) { emit(G_LOG_LEVEL_WARNING, area, whileDoing(doing)); }
void ignored(std::string_view area, std::string_view doing) { emit(G_LOG_LEVEL_DEBUG, area, whileDoing(doing)); }

}  // namespace sorvani::app::log
