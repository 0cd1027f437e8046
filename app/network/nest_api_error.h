#pragma once
// Reading the back end's error body: { message: text | [texts] | {defaultMessage, message,
// messageKey}, error, messageKey, defaultMessage }.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "sorvani/http/types.h"

namespace sorvani::app {

struct NestApiError {
  // The business code of an error body: an upper-case word ("^[A-Z][A-Z0-9_]+$") from
  // `message` (text or first list item), else from `error`; failing that, a non-empty
  // `message` or `error` text as it is. None for anything but a JSON object.
  static std::optional<std::string> businessCode(const nlohmann::json& body);
  // A 401 whose body's business code is "SESSION_REVOKED".
  static bool isSessionRevoked(const http::HttpError& error);
  static bool isBusinessCode(const std::string& text);
};

}  // namespace sorvani::app
