#pragma once
// From a failed call of the HTTP client to exactly one typed NetworkException.

#include <exception>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/network/network_exceptions.h"
#include "sorvani/http/types.h"

namespace sorvani::app {

// Always holds a NetworkException (or one of its subclasses). Never fails.
std::exception_ptr mapApiException(const http::HttpError& error);

namespace api_error {
// The steps of the mapping, exposed for the clients that apply parts of it themselves.
bool isAuthPath(const std::string& path);
bool isWritingSubmitPath(const std::string& path);
std::string nestMessage(const nlohmann::json& value);
struct StructuredError {
  std::string text;
  std::optional<std::string> key;
};
StructuredError parseStructuredError(const nlohmann::json& body);
std::optional<std::string> passwordRefusalMessageKey(const nlohmann::json& body);
}  // namespace api_error

}  // namespace sorvani::app
