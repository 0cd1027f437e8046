/*
 * Sorts a failed call into one typed exception in stages. The transport's error kind decides
 * first, and only a bad response is read further. For an object body, fromBody looks for message
 * keys and business codes it knows; whatever it cannot name falls to fromStatus, which has a
 * result for any status and for a missing one. The body readers treat a field that is missing or
 * of the wrong type as absent and try the next source.
 */
#include "app/network/map_api_exception.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

#include "app/network/nest_api_error.h"

namespace sorvani::app {

using nlohmann::json;

namespace {

std::string lower(std::string s) {
  // The unsigned parameter matters: std::tolower is undefined for negative values other than EOF,
  // and a plain char can be negative for bytes above 127.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

// The value of a field, or null when the value is no object or lacks it.
const json& field(const json& obj, const char* name) {
  // Static because callers hold the returned reference, and passwordRefusalMessageKey stores its
  // address. Lookups can be chained, as a field of this null is this null again.
  static const json none;
  if (!obj.is_object()) return none;
  auto it = obj.find(name);
  return it == obj.end() ? none : *it;
}

std::optional<std::string> textOf(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  return std::nullopt;
}

template <class E, class... A>
std::exception_ptr make(A&&... args) {
  // make_exception_ptr keeps the static type E, so the concrete subclass survives for later
  // catches and casts.
  return std::make_exception_ptr(E(std::forward<A>(args)...));
}

std::exception_ptr auth(std::string message, std::optional<std::string> key) {
  return make<AuthException>(std::move(message), std::move(key));
}

// Goes by the message key, whatever the status. Without this early check a 429 carrying
// "writingDailyLimit" would end as a RateLimitException.
std::optional<std::exception_ptr> writingSubmitQuotaException(const json& body, const std::string& path) {
  if (!api_error::isWritingSubmitPath(path)) return std::nullopt;
  auto parsed = api_error::parseStructuredError(body);
  if (parsed.key != std::optional<std::string>("writingDailyLimit")) return std::nullopt;
  return auth(parsed.text, "writingDailyLimit");
}

std::optional<std::exception_ptr> writingSubmitEmptyContentException(const json& body, const std::string& path) {
  if (!api_error::isWritingSubmitPath(path)) return std::nullopt;
  // Only the wording identifies this refusal, so it is compared in lower case. A list is joined
  // first, so ["Title is short", "Content is required"] matches too; a message object yields no
  // text and no match.
  const std::string text = lower(api_error::nestMessage(field(body, "message")));
  if (!contains(text, "content must not be empty") && !contains(text, "content is required") &&
      !contains(text, "content should not be empty"))
    return std::nullopt;
  return auth(text.empty() ? "content required" : text, "writingContentRequired");
}

// Rows of the body-driven table that map a code (with a status) to a message key.
struct CodeRow {
  int status;
  std::string_view code;
  const char* key;
};
// Row order matters: fromBody reads the first 8 rows by index before the password and validation
// checks, and the remaining rows, all for status 400, after them. A new 401 or 403 row belongs in
// the first group, and both loop bounds must move with it. A key that kAuthMessageKeys lacks would
// leave the user with the raw message or the fallback.
constexpr std::array<CodeRow, 21> kCodeRows{{
    {401, "SESSION_REVOKED", "authSessionRevoked"},
    {401, "INVALID_CREDENTIALS", "authInvalidCredentials"},
    {401, "INVALID_CURRENT_PASSWORD", "settingsInvalidCurrentPassword"},
    {401, "INVALID_REFRESH_TOKEN", "authSessionExpired"},
    {401, "INVALID_ACCESS_TOKEN", "authSessionExpired"},
    {401, "INVALID_SESSION", "authSessionExpired"},
    {401, "INVALID_GOOGLE_TOKEN", "authUnauthorized"},
    {403, "EMAIL_NOT_VERIFIED", "authEmailNotVerified"},
    // 400 rows after the password and validation rows (see below)
    {400, "VERIFICATION_TOKEN_INVALID", "authInvalidToken"},
    {400, "VERIFICATION_TOKEN_EXPIRED", "authVerificationLinkExpired"},
    {400, "RESET_TOKEN_INVALID", "authInvalidResetToken"},
    {400, "RESET_TOKEN_EXPIRED", "authResetTokenExpired"},
    {400, "LINKING_TOKEN_EXPIRED", "authInvalidToken"},
    {400, "LINKING_TOKEN_INVALID", "authInvalidToken"},
    {400, "NO_PLAYS_LEFT", "examDayNoPlaysLeft"},
    {400, "AUDIO_TOKEN_EXPIRED", "listeningAudioTokenExpired"},
    {400, "NO_PROFILE_FIELDS", "settingsProfileSaveFailed"},
    {400, "PROFILE_UPDATE_FAILED", "settingsProfileSaveFailed"},
    {400, "EMAIL_NOT_MODIFIABLE", "settingsProfileSaveFailed"},
    {400, "SAME_PASSWORD", "authSamePassword"},
    {400, "PASSWORD_UPDATE_FAILED", "settingsPasswordChangeFailed"},
}};

// None means that the body names nothing known and the status decides. The two writing checks run
// first because they need no business code, which the next check demands.
std::optional<std::exception_ptr> fromBody(const json& body, std::optional<int> status, const std::string& path) {
  if (auto e = writingSubmitQuotaException(body, path)) return e;
  if (auto e = writingSubmitEmptyContentException(body, path)) return e;
  const auto code = NestApiError::businessCode(body);
  if (!code || code->empty() || !status) return std::nullopt;
  const std::string msg = api_error::nestMessage(field(body, "message"));
  const int s = *status;
  for (std::size_t i = 0; i < 8; ++i) {
    if (kCodeRows[i].status == s && kCodeRows[i].code == *code) return auth(msg, kCodeRows[i].key);
  }
  if (s == 400) {
    // Must precede the validation check: {message: "VALIDATION_ERROR", error:
    // "PASSWORD_TOO_SHORT"} has the code VALIDATION_ERROR, yet should name the password rule.
    if (auto key = api_error::passwordRefusalMessageKey(body)) return auth(msg, *key);
    if (*code == "VALIDATION_ERROR") return make<ValidationException>(msg.empty() ? "Validation error" : msg);
    // The status is not compared here, since these rows are all 400 and so is s.
    for (std::size_t i = 8; i < kCodeRows.size(); ++i) {
      if (kCodeRows[i].code == *code) return auth(msg, kCodeRows[i].key);
    }
    // businessCode also returns plain text, so on an auth path {message: ["email is invalid"],
    // error: "Bad Request"} gets here with the code "Bad Request" and keeps "email is invalid" as
    // its text.
    if (api_error::isAuthPath(path)) return auth(msg, "authValidationError");
  }
  if (s == 502 && *code == "EMAIL_DELIVERY_FAILED") return make<ServerException>("");
  return std::nullopt;
}

std::exception_ptr fromStatus(const json& body, std::optional<int> status, const std::string& path) {
  const json& message = field(body, "message");
  const bool object = body.is_object();
  if (!status) return make<NetworkException>("");
  const int s = *status;
  if (s == 400) {
    std::string t = "Bad request.";
    std::optional<std::string> k;
    if (object) {
      if (message.is_object()) {
        // value_or steps in only when the field is absent or not a string, so an empty
        // defaultMessage still wins over the nested message.
        t = textOf(field(message, "defaultMessage"))
                .value_or(textOf(field(message, "message")).value_or("Bad request."));
        k = textOf(field(message, "messageKey"));
      } else if (message.is_string()) {
        t = message.get<std::string>();
      } else if (message.is_array()) {
        t = api_error::nestMessage(message);
      } else {
        t = textOf(field(body, "defaultMessage")).value_or("Bad request.");
      }
    }
    if (api_error::isAuthPath(path)) return auth(t, k);
    // Outside the auth paths the message key is dropped and only the text travels on.
    return make<NetworkException>(t);
  }
  if (s == 401) {
    if (object && message.is_object()) {
      // {message: {message: "Expired"}} gives the text "Expired" with the key authUnauthorized; a
      // messageKey in the same object would replace that key.
      return auth(textOf(field(message, "defaultMessage")).value_or(textOf(field(message, "message")).value_or("")),
                  textOf(field(message, "messageKey")).value_or("authUnauthorized"));
    }
    if (object)
      return auth(textOf(field(body, "defaultMessage")).value_or(textOf(message).value_or("")), "authUnauthorized");
    return auth("", "authUnauthorized");
  }
  if (s == 403) return auth("", "authUnauthorized");
  if (s == 404) {
    // Off the auth paths a 404 is a missing resource; on them it is reported as an unknown user.
    if (!api_error::isAuthPath(path)) return make<NotFoundException>("");
    if (object && message.is_object()) {
      return auth(textOf(field(message, "defaultMessage")).value_or(""),
                  textOf(field(message, "messageKey")).value_or("authUserNotFound"));
    }
    return auth("", "authUserNotFound");
  }
  if (s == 422) {
    std::optional<std::string> t;
    if (object && message.is_object())
      t = textOf(field(message, "defaultMessage")) ? textOf(field(message, "defaultMessage"))
                                                   : textOf(field(message, "message"));
    else if (object) t = textOf(message);
    return make<ValidationException>(t.value_or("Validation error"));
  }
  if (s == 429) return make<RateLimitException>("");
  if (s >= 500) return make<ServerException>("");
  // Left over are statuses below 400 and client errors without a branch of their own, such as 409.
  return make<NetworkException>("");
}

// An exception_ptr cannot be inspected in place, so it is rethrown to reach what(). A null pointer
// or a thrown non-exception gives an empty text, which matches none of the caller's patterns.
std::string innerText(const std::exception_ptr& inner) {
  if (!inner) return {};
  try {
    std::rethrow_exception(inner);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return {};
  }
}

}  // namespace

namespace api_error {

// A substring test: any prefix may come before "/auth/", but a path ending in "/auth" does not
// count.
bool isAuthPath(const std::string& path) { return contains(path, "/api/auth/") || contains(path, "/auth/"); }

bool isWritingSubmitPath(const std::string& path) { return contains(path, "/api/writing/submit"); }

// Items that are not text appear as their JSON, so ["too long", 5] becomes "too long, 5". Objects,
// numbers and null give an empty string.
std::string nestMessage(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (!value.is_array()) return {};
  std::string out;
  bool first = true;
  for (const auto& item : value) {
    if (!first) out += ", ";
    first = false;
    out += item.is_string() ? item.get<std::string>() : item.dump();
  }
  return out;
}

StructuredError parseStructuredError(const json& body) {
  StructuredError out;
  const json& message = field(body, "message");
  if (message.is_object()) {
    out.text = textOf(field(message, "defaultMessage")).value_or(textOf(field(message, "message")).value_or(""));
    out.key = textOf(field(message, "messageKey"));
  } else {
    out.text = message.is_string() ? message.get<std::string>() : message.is_array() ? nestMessage(message) : "";
  }
  // A key inside the message object wins over one at the top level. {message: {defaultMessage:
  // "Limit reached"}, messageKey: "writingDailyLimit"} yields that text with the top-level key.
  if (!out.key) out.key = textOf(field(body, "messageKey"));
  if (out.text.empty()) out.text = textOf(field(body, "defaultMessage")).value_or(textOf(message).value_or(""));
  return out;
}

std::optional<std::string> passwordRefusalMessageKey(const json& body) {
  static constexpr std::pair<std::string_view, const char*> kRows[] = {
      {"PASSWORD_TOO_SHORT", "validationPasswordMinEight"},
      {"PASSWORD_TOO_LONG", "validationPasswordTooLong"},
      {"PASSWORD_NEEDS_UPPERCASE", "validationPasswordNeedsUppercase"},
      {"PASSWORD_NEEDS_DIGIT", "validationPasswordNeedsDigit"},
      {"PASSWORD_NEEDS_SPECIAL", "validationPasswordNeedsSpecial"},
  };
  // The pointers refer into body or to the static null of field, so they hold for the whole call.
  // `error` comes first and therefore wins over any entry of `message`.
  std::vector<const json*> candidates{&field(body, "error")};
  const json& message = field(body, "message");
  if (message.is_array()) {
    for (const auto& item : message) candidates.push_back(&item);
  } else {
    candidates.push_back(&message);
  }
  for (const json* c : candidates) {
    if (!c->is_string()) continue;
    const std::string text = c->get<std::string>();
    for (const auto& [code, key] : kRows) {
      // The code may sit anywhere in the text. If one text holds several codes, the order of kRows
      // decides, not their order in the text.
      if (contains(text, code)) return std::string(key);
    }
  }
  return std::nullopt;
}

}  // namespace api_error

std::exception_ptr mapApiException(const http::HttpError& error) {
  using http::ErrorKind;
  switch (error.kind) {
    case ErrorKind::connectionTimeout:
    case ErrorKind::sendTimeout:
    case ErrorKind::receiveTimeout: return make<TimeoutException>("");
    case ErrorKind::badCertificate:
    case ErrorKind::cancelled: return make<NetworkException>("");
    case ErrorKind::connectionError: {
      // For this kind the client's own message tells a server that cannot be reached from a device
      // without a connection; anything unrecognised counts as no internet.
      const std::string m = lower(error.message);
      if (contains(m, "connection refused") || contains(m, "failed host lookup") ||
          contains(m, "network is unreachable"))
        return make<ServerUnavailableException>("");
      return make<NoInternetException>("");
    }
    case ErrorKind::unknown: {
      // Here the clue is in the inner error, not in the outer message.
      const std::string t = lower(innerText(error.error));
      if (contains(t, "connection refused") || contains(t, "socketexception"))
        return make<ServerUnavailableException>("");
      return make<NetworkException>("");
    }
    case ErrorKind::badResponse: break;
  }
  std::optional<int> status;
  // Stays null without a response, which skips fromBody and makes fromStatus return a plain
  // NetworkException.
  json body;
  if (error.response) {
    status = error.response->status;
    body = error.response->data;
  }
  const std::string path = error.request.fullPath();
  if (body.is_object()) {
    if (auto e = fromBody(body, status, path)) return *e;
  }
  return fromStatus(body, status, path);
}

}  // namespace sorvani::app
