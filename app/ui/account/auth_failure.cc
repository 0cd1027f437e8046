/*
 * Turns a caught exception into an AuthFailure and that view into localised text.
 * classifyAuthFailure() first separates the HTTP client's transport error from the rest, then
 * describe() sorts the error, or the transport error's inner one, into a class with its message.
 * The text functions work from the filled view, so classification comes first.
 */
#include "app/ui/account/auth_failure.h"

#include "app/models/logging/log.h"
#include "app/network/network_error_l10n.h"
#include "app/network/network_exceptions.h"
#include "sorvani/http/types.h"

namespace sorvani::app {

namespace {

// Fills class, message and key from a NetworkException (or marks it as none).
void describe(const std::exception_ptr& e, AuthFailure& f) {
  // Handlers are tried in order, so NetworkException must stay below its more specific types and
  // std::exception below them all; a base placed earlier would take their errors.
  try {
    std::rethrow_exception(e);
  } catch (const AuthException& x) {
    f.cls = NetErrorClass::auth;
    f.message = x.message();
    f.messageKey = x.messageKey();
  } catch (const ValidationException& x) {
    f.cls = NetErrorClass::validation;
    f.message = x.message();
  } catch (const NotFoundException& x) {
    f.cls = NetErrorClass::notFound;
    f.message = x.message();
  } catch (const RateLimitException& x) {
    f.cls = NetErrorClass::rateLimit;
    f.message = x.message();
  } catch (const ServerUnavailableException& x) {
    f.cls = NetErrorClass::serverUnavailable;
    f.message = x.message();
  } catch (const ServerException& x) {
    f.cls = NetErrorClass::server;
    f.message = x.message();
  } catch (const NoInternetException& x) {
    f.cls = NetErrorClass::noInternet;
    f.message = x.message();
  } catch (const TimeoutException& x) {
    f.cls = NetErrorClass::timeout;
    f.message = x.message();
  } catch (const NetworkException& x) {
    f.cls = NetErrorClass::other;
    f.message = x.message();
  } catch (const std::exception& x) {
    // Errors outside the network types fill `text` and leave `message` empty.
    f.cls = NetErrorClass::notNetwork;
    f.text = x.what();
  } catch (...) {
    f.cls = NetErrorClass::notNetwork;
    f.text = "unknown error";
  }
}

}  // namespace

// Needs a non-null pointer, because std::rethrow_exception requires one.
AuthFailure classifyAuthFailure(std::exception_ptr error) {
  AuthFailure f;
  f.error = error;
  try {
    std::rethrow_exception(error);
  } catch (const http::HttpError& t) {
    // A transport error wrapping a TimeoutException ends with isTransport and hasInner true, cls
    // timeout and the inner message; `text` keeps the outer wording. If the inner error is no
    // network type, describe() replaces `text` with the inner one. With no inner error, cls stays
    // notNetwork.
    f.isTransport = true;
    f.text = t.what();
    if (t.error) {
      f.hasInner = true;
      f.inner = t.error;
      describe(t.error, f);
    }
    return f;
  } catch (...) {
    // Not a failure we can describe: the plain description below stands.
    log::debug("sign-in", "a failure of no known kind: described plainly");
  }
  // Typed network errors that arrive without a transport wrapper get here too, since the handler
  // above takes whatever is not an HttpError.
  describe(error, f);
  return f;
}

std::string authFailureAuthText(const AuthFailure& f, const AppLocalizations& l10n, const std::string& fallback) {
  // Rebuilds an AuthException from the view, so the lookup needs neither the original exception
  // nor its type.
  return authExceptionToL10n(AuthException(f.message, f.messageKey), l10n, fallback);
}

std::string authFailureNetworkText(const AuthFailure& f, const AppLocalizations& l10n, const std::string& fallback) {
  // Passes the failure as caught, including any transport wrapper, not the inner error.
  return networkErrorToL10n(f.error, l10n, fallback);
}

std::exception_ptr makeAuthExceptionPtr(std::string message, std::string messageKey) {
  return std::make_exception_ptr(AuthException(std::move(message), std::move(messageKey)));
}

}  // namespace sorvani::app
