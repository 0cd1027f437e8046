#pragma once
// Any failure to one text for the learner, in the language of the given localisations.

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "app/network/network_exceptions.h"

namespace sorvani::app {

class AppLocalizations;

// The texts' keys (assets/l10n/<lang>/errors.json and, for the password rules, common.json).
namespace error_text_keys {
inline constexpr std::string_view kGeneric = "errorGeneric";
inline constexpr std::string_view kRateLimited = "errorRateLimited";
inline constexpr std::string_view kServerUnavailable = "errorServerUnavailable";
inline constexpr std::string_view kNoInternet = "errorNoInternet";
inline constexpr std::string_view kTimeout = "errorTimeout";
inline constexpr std::string_view kServer = "errorServer";
inline constexpr std::string_view kNotFound = "errorNotFound";
}  // namespace error_text_keys

// The message keys that have a text of their own.
extern const std::array<std::string_view, 36> kAuthMessageKeys;

// What to show, before the language is applied: the key of a text, or a literal text
// (a server's message, or the caller's fallback).
struct ErrorText {
  std::optional<std::string> key;
  std::string literal;
  bool operator==(const ErrorText&) const = default;
};

ErrorText networkErrorText(const std::exception& error, const std::optional<std::string>& fallback = std::nullopt);
ErrorText networkErrorText(const std::exception_ptr& error, const std::optional<std::string>& fallback = std::nullopt);
ErrorText authExceptionText(const AuthException& error, const std::optional<std::string>& fallback = std::nullopt);

std::string networkErrorToL10n(const std::exception& error, const AppLocalizations& l10n,
                               const std::optional<std::string>& fallback = std::nullopt);
std::string networkErrorToL10n(const std::exception_ptr& error, const AppLocalizations& l10n,
                               const std::optional<std::string>& fallback = std::nullopt);
std::string authExceptionToL10n(const AuthException& error, const AppLocalizations& l10n,
                                const std::optional<std::string>& fallback = std::nullopt);
// The text of a message key of the table, or none for any other key.
std::optional<std::string> authMessageKeyToL10n(std::string_view key, const AppLocalizations& l10n);

// Whether the failure, or the typed error inside a transport error, is a missing connection.
bool isNoInternetError(const std::exception& error);
bool isNoInternetError(const std::exception_ptr& error);

}  // namespace sorvani::app
