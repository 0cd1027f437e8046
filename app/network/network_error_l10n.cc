/*
 * Chooses the text a user sees for a failure. The functions returning ErrorText decide between a
 * localization key and a literal, and the L10n variants resolve that choice against the given
 * localizations. A transport error is first replaced by the exception it carries, so callers may
 * pass either form. Server messages are shown only for authentication and validation errors; other
 * types get a fixed text or the caller's fallback.
 */
#include "app/network/network_error_l10n.h"

#include <algorithm>

#include "app/l10n/app_localizations.h"
#include "app/models/logging/log.h"
#include "sorvani/http/types.h"

namespace sorvani::app {

// Gate for keys that arrive with an error: authExceptionText and authMessageKeyToL10n look up a
// key only if it is listed here. The array size must follow the list, because missing entries
// would be empty views and hasText would then accept an empty key.
const std::array<std::string_view, 36> kAuthMessageKeys{
    "writingDailyLimit",
    "writingContentRequired",
    "authInvalidCredentials",
    "authEmailNotVerified",
    "authSessionExpired",
    "authSessionRevoked",
    "authUnauthorized",
    "examDayNoPlaysLeft",
    "listeningAudioTokenExpired",
    "authAccountInactive",
    "authIdentifierNotFound",
    "authUserNotFound",
    "authLoginFailed",
    "authValidationError",
    "validationPasswordMinEight",
    "validationPasswordTooLong",
    "validationPasswordNeedsUppercase",
    "validationPasswordNeedsDigit",
    "validationPasswordNeedsSpecial",
    "authResetAlreadyRequested",
    "authPasswordUpdateFailed",
    "authResetTokenExpired",
    "authNoResetProcess",
    "authSamePassword",
    "authVerificationLinkExpired",
    "authEmailAlreadyVerified",
    "authInvalidResetToken",
    "authTokenRequired",
    "authInvalidToken",
    "authTimeoutError",
    "authServerUnavailableError",
    "authServerError",
    "settingsProfileSaveFailed",
    "settingsPasswordChangeFailed",
    "settingsInvalidCurrentPassword",
    // Not from the server: a sign-in answered without tokens (AuthService).
    "authServerAnswerInvalid",
};

namespace {

bool hasText(std::string_view key) {
  return std::find(kAuthMessageKeys.begin(), kAuthMessageKeys.end(), key) != kAuthMessageKeys.end();
}

ErrorText keyText(std::string_view key) { return ErrorText{std::string(key), {}}; }

ErrorText fallbackOrGeneric(const std::optional<std::string>& fallback) {
  // A fallback that is present but empty is still used, giving an empty text instead of the
  // generic one.
  if (fallback) return ErrorText{std::nullopt, *fallback};
  return keyText(error_text_keys::kGeneric);
}

// A transport error whose inner error is an exception stands for that exception.
template <class F>
auto withUnwrapped(const std::exception& error, F f) {
  // Unwraps one level only. f runs inside the handler, where the inner exception is sure to be
  // alive, so its result must not refer to that exception.
  if (const auto* http = dynamic_cast<const http::HttpError*>(&error); http && http->error) {
    try {
      std::rethrow_exception(http->error);
    } catch (const std::exception& inner) {
      return f(inner);
    } catch (...) {
      // Not an exception type: the outer error is described.
      log::debug("network", "an inner error that is no exception: the outer one is described");
    }
  }
  return f(error);
}

std::string resolve(const ErrorText& t, const AppLocalizations& l10n) { return t.key ? l10n.text(*t.key) : t.literal; }

}  // namespace

ErrorText authExceptionText(const AuthException& error, const std::optional<std::string>& fallback) {
  // A listed key comes first, then the server's message, then the fallback. With the unlisted key
  // "fooBar" and the message "Try later", the user sees "Try later".
  if (const auto& key = error.messageKey(); key && !key->empty() && hasText(*key)) return keyText(*key);
  if (!error.message().empty()) return ErrorText{std::nullopt, error.message()};
  return fallbackOrGeneric(fallback);
}

ErrorText networkErrorText(const std::exception& error, const std::optional<std::string>& fallback) {
  return withUnwrapped(error, [&](const std::exception& e) -> ErrorText {
    namespace k = error_text_keys;
    // The first matching cast decides, so a class derived from another in this chain has to be
    // tested before its base.
    if (dynamic_cast<const RateLimitException*>(&e)) return keyText(k::kRateLimited);
    if (dynamic_cast<const ServerUnavailableException*>(&e)) return keyText(k::kServerUnavailable);
    if (dynamic_cast<const NoInternetException*>(&e)) return keyText(k::kNoInternet);
    if (dynamic_cast<const TimeoutException*>(&e)) return keyText(k::kTimeout);
    if (dynamic_cast<const ServerException*>(&e)) return keyText(k::kServer);
    if (dynamic_cast<const NotFoundException*>(&e)) return keyText(k::kNotFound);
    if (const auto* a = dynamic_cast<const AuthException*>(&e)) return authExceptionText(*a, fallback);
    if (const auto* v = dynamic_cast<const ValidationException*>(&e)) {
      if (!v->message().empty()) return ErrorText{std::nullopt, v->message()};
      // An empty validation message leads to the generic text even when the caller gave a
      // fallback.
      return keyText(k::kGeneric);
    }
    // A plain NetworkException ends here, and its message is not shown.
    return fallbackOrGeneric(fallback);
  });
}

ErrorText networkErrorText(const std::exception_ptr& error, const std::optional<std::string>& fallback) {
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      return networkErrorText(e, fallback);
    } catch (...) {
      // Not an exception type: the fallback text.
      log::debug("network", "an error that is no exception: the fallback text is shown");
    }
  }
  // Reached for a null pointer and for a thrown value that is no std::exception.
  return fallbackOrGeneric(fallback);
}

std::string networkErrorToL10n(const std::exception& error, const AppLocalizations& l10n,
                               const std::optional<std::string>& fallback) {
  return resolve(networkErrorText(error, fallback), l10n);
}

std::string networkErrorToL10n(const std::exception_ptr& error, const AppLocalizations& l10n,
                               const std::optional<std::string>& fallback) {
  return resolve(networkErrorText(error, fallback), l10n);
}

std::string authExceptionToL10n(const AuthException& error, const AppLocalizations& l10n,
                                const std::optional<std::string>& fallback) {
  return resolve(authExceptionText(error, fallback), l10n);
}

// None for an unlisted key lets the caller tell an unknown key from a translated one.
std::optional<std::string> authMessageKeyToL10n(std::string_view key, const AppLocalizations& l10n) {
  if (!hasText(key)) return std::nullopt;
  return l10n.text(key);
}

// Looks through a transport error to its inner exception, so it answers the same before and after
// wrapping by NetworkErrorInterceptor.
bool isNoInternetError(const std::exception& error) {
  return withUnwrapped(error,
                       [](const std::exception& e) { return dynamic_cast<const NoInternetException*>(&e) != nullptr; });
}

bool isNoInternetError(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return isNoInternetError(e);
  } catch (...) {
    return false;
  }
}

}  // namespace sorvani::app
