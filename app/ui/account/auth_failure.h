#pragma once
// One view of a failed account call, whatever shape it arrived in: a typed NetworkException,
// the HTTP client's transport error with or without a typed inner error, or anything else.
// The failure tables of the account forms are decided on this view.

#include <exception>
#include <optional>
#include <string>

namespace sorvani::app {

enum class NetErrorClass {
  notNetwork,  // no NetworkException at all
  auth,
  validation,
  notFound,
  rateLimit,
  server,
  serverUnavailable,
  noInternet,
  timeout,
  other,  // a NetworkException of no class named above
};

struct AuthFailure {
  bool isTransport = false;                       // the HTTP client's transport error
  bool hasInner = false;                          // a transport error whose inner error is an exception
  NetErrorClass cls = NetErrorClass::notNetwork;  // of the error, or of its inner error
  std::string message;                            // NetworkException message
  std::optional<std::string> messageKey;          // AuthException key
  std::string text;                               // text form of an error that is no NetworkException
  std::exception_ptr error;                       // the failure as caught
  std::exception_ptr inner;                       // the inner error of a transport error
};

AuthFailure classifyAuthFailure(std::exception_ptr error);

class AppLocalizations;
// The localised text of an AuthException (its key, else its message, else the fallback).
std::string authFailureAuthText(const AuthFailure& f, const AppLocalizations& l10n, const std::string& fallback);
// networkErrorToL10n of the failure with a fallback.
std::string authFailureNetworkText(const AuthFailure& f, const AppLocalizations& l10n, const std::string& fallback);

}  // namespace sorvani::app

namespace sorvani::app {
// An AuthException with the given message and key, ready to rethrow.
std::exception_ptr makeAuthExceptionPtr(std::string message, std::string messageKey);
}  // namespace sorvani::app
