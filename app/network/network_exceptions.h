#pragma once
// The typed errors of a failed REST call. Feature code catches these (as the inner error
// of the client's HttpError, or thrown on their own) and never a raw transport failure.

#include <exception>
#include <optional>
#include <string>

namespace sorvani::app {

class NetworkException : public std::exception {
 public:
  explicit NetworkException(std::string message = {}) : message_(std::move(message)) {}
  const std::string& message() const noexcept { return message_; }
  // The class name, for logs and tests.
  virtual const char* typeName() const noexcept { return "NetworkException"; }
  const char* what() const noexcept override { return message_.empty() ? typeName() : message_.c_str(); }
  // The exception as itself (not sliced to this base), to keep as an inner error.
  virtual std::exception_ptr toExceptionPtr() const { return std::make_exception_ptr(*this); }

 private:
  std::string message_;
};

class AuthException : public NetworkException {
 public:
  explicit AuthException(std::string message = {}, std::optional<std::string> messageKey = std::nullopt)
      : NetworkException(std::move(message)), messageKey_(std::move(messageKey)) {}
  // The key of a localised text, or none.
  const std::optional<std::string>& messageKey() const noexcept { return messageKey_; }
  const char* typeName() const noexcept override { return "AuthException"; }
  std::exception_ptr toExceptionPtr() const override { return std::make_exception_ptr(*this); }

 private:
  std::optional<std::string> messageKey_;
};

#define SORVANI_NETWORK_EXCEPTION(Name)                                                           \
  class Name : public NetworkException {                                                          \
   public:                                                                                        \
    using NetworkException::NetworkException;                                                     \
    const char* typeName() const noexcept override { return #Name; }                              \
    std::exception_ptr toExceptionPtr() const override { return std::make_exception_ptr(*this); } \
  };

SORVANI_NETWORK_EXCEPTION(ValidationException)
SORVANI_NETWORK_EXCEPTION(NotFoundException)
SORVANI_NETWORK_EXCEPTION(RateLimitException)
SORVANI_NETWORK_EXCEPTION(ServerException)
SORVANI_NETWORK_EXCEPTION(ServerUnavailableException)
SORVANI_NETWORK_EXCEPTION(NoInternetException)
SORVANI_NETWORK_EXCEPTION(TimeoutException)

#undef SORVANI_NETWORK_EXCEPTION

}  // namespace sorvani::app
