#include "app/models/logging/log.h"

#include <exception>
#include <string>

#include <glib.h>

namespace sorvani::app::log {

namespace {

void emit(GLogLevelFlags level, std::string_view area, std::string_view message) {
  g_log(kDomain, level, "%.*s: %.*s", static_cast<int>(area.size()), area.data(), static_cast<int>(message.size()),
        message.data());
}

}  // namespace

void debug(std::string_view area, std::string_view message) { emit(G_LOG_LEVEL_DEBUG, area, message); }
void info(std::string_view area, std::string_view message) { emit(G_LOG_LEVEL_INFO, area, message); }
void warning(std::string_view area, std::string_view message) { emit(G_LOG_LEVEL_WARNING, area, message); }

void swallowed(std::string_view area, std::string_view doing) {
  std::string what = "unknown error";
  if (auto e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      what = ex.what();
    } catch (...) {
      // Not an exception type: "unknown error".
    }
  }
  std::string text = "while ";
  text.append(doing).append(": ").append(what);
  emit(G_LOG_LEVEL_WARNING, area, text);
}

}  // namespace sorvani::app::log
