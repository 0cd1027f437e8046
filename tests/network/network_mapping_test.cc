// Build-time addresses, path builders, the reading of error bodies and the mapping of
// failed calls to typed errors.

#include <gtest/gtest.h>

#include "app/network/config/environment.h"
#include "app/network/api_endpoints.h"
#include "app/network/map_api_exception.h"
#include "app/network/nest_api_error.h"

using namespace sorvani;
using namespace sorvani::app;
using nlohmann::json;

// Whitespace is trimmed before the trailing slashes. In the second case the slash after /app
// stands behind a space and a newline, so stripping slashes first would find none and leave /app/
// in the result. Three slashes at the end go just as one does.
TEST(Environment, TrimsAndFallsBackToTheDefaults) {
  EXPECT_EQ(Environment::webAppUrlFrom("https://web.example.test///"), "https://web.example.test");
  EXPECT_EQ(Environment::webAppUrlFrom("  https://web.example.test/app/ \n"), "https://web.example.test/app");
  // Input that is empty after trimming counts as not set and gives the default, so a blank setting
  // can't produce an empty address.
  EXPECT_EQ(Environment::webAppUrlFrom("   "), Environment::kDefaultWebAppUrl);
  EXPECT_EQ(Environment::apiBaseUrlFrom("   \t"), Environment::kDefaultApiBaseUrl);
  EXPECT_EQ(Environment::apiBaseUrlFrom(""), Environment::kDefaultApiBaseUrl);
  EXPECT_EQ(Environment::apiBaseUrlFrom(" http://127.0.0.1:8787 "), "http://127.0.0.1:8787");
  EXPECT_FALSE(Environment::apiBaseUrl().empty());
  EXPECT_FALSE(Environment::webAppUrl().empty());
  EXPECT_NE(Environment::webAppUrl().back(), '/');
}

// Arguments are percent-encoded one by one before they join the path, so a slash inside an id
// becomes %2F and can't start a new segment. Letters, digits and - . _ ~ pass unchanged, as
// n-1_2.3~ shows.
TEST(ApiEndpoints, EachArgumentStaysOneSegment) {
  EXPECT_EQ(ApiEndpoints::prepTip("lesen", 2), "/api/prep-tips/lesen/2");
  EXPECT_EQ(ApiEndpoints::examBlockSubmit("a1", "b2"), "/api/exams/attempts/a1/blocks/b2/submit");
  EXPECT_EQ(ApiEndpoints::examAudioPlay("a1", "x"), "/api/exams/attempts/a1/audio/x/play");
  EXPECT_EQ(ApiEndpoints::meNotificationRead("n-1_2.3~"), "/api/me/notifications/n-1_2.3~/read");
  struct Case {
    std::string id, path;
  };
  // Ids from links and from the server that would otherwise call another path.
  const Case cases[] = {
      {"ROOM42", "/api/speaking/rooms/ROOM42"},
      {"../../auth/logout", "/api/speaking/rooms/..%2F..%2Fauth%2Flogout"},
      {"..", "/api/speaking/rooms/%2E%2E"},
      {".", "/api/speaking/rooms/%2E"},
      {"a?admin=1#x", "/api/speaking/rooms/a%3Fadmin%3D1%23x"},
      {"r 1/2", "/api/speaking/rooms/r%201%2F2"},
      {"ä", "/api/speaking/rooms/%C3%A4"},
      {"%2e%2e", "/api/speaking/rooms/%252e%252e"},
  };
  // Dots are encoded only when they make up the whole segment: ".." gives %2E%2E, while
  // "../../auth/logout" keeps its dots because its slashes are already %2F. A percent sign becomes
  // %25, so "%2e%2e" gives %252e%252e and decodes once to the text of the id, not to two dots. "ä"
  // is encoded by its UTF-8 bytes C3 and A4.
  for (const auto& c : cases) EXPECT_EQ(ApiEndpoints::speakingRoom(c.id), c.path) << c.id;
  // An empty id would leave a path that ends after rooms/, with no segment for the id, so the
  // builder throws instead of returning it.
  EXPECT_THROW(ApiEndpoints::speakingRoom(""), std::invalid_argument);
  EXPECT_THROW(ApiEndpoints::vocabEntry(""), std::invalid_argument);
}

// A message that looks like a code wins over error. Otherwise error is taken as it stands, even
// when it is plain text: ["lower", "X"] beside "Bad Request" gives "Bad Request". Without an error
// field a text message is returned itself, as with "Unauthorized".
TEST(NestApiError, ReadsTheBusinessCode) {
  struct Case {
    json body;
    std::optional<std::string> code;
  };
  // A body must be an object to have a code, so the bare array gives nothing although its one
  // entry looks like a code. Empty strings count as absent: message and error both "" give
  // nullopt, not an empty code.
  const Case cases[] = {
      {{{"message", json::array({"EMAIL_NOT_VERIFIED", "x"})}}, "EMAIL_NOT_VERIFIED"},
      {{{"message", "Unauthorized"}}, "Unauthorized"},
      {json::array({"INVALID_ACCESS_TOKEN"}), std::nullopt},
      {{{"message", "SESSION_REVOKED"}, {"error", "Unauthorized"}}, "SESSION_REVOKED"},
      {{{"message", "bad input"}, {"error", "VALIDATION_ERROR"}}, "VALIDATION_ERROR"},
      {{{"message", json::array({"lower", "X"})}, {"error", "Bad Request"}}, "Bad Request"},
      {{{"message", json::object({{"messageKey", "k"}})}, {"error", "E"}}, "E"},  // "E" is too short for a code
      {{{"message", ""}, {"error", ""}}, std::nullopt},
      {"text body", std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(NestApiError::businessCode(c.body), c.code) << c.body.dump();
}

namespace {

// A mapped exception as plain values, since two exception_ptr compare by the object they point to
// and not by its content. An absent key differs from an empty one.
struct Mapped {
  std::string type;
  std::string message;
  std::optional<std::string> key;
  bool operator==(const Mapped&) const = default;
};

// GoogleTest prints a value through operator<< when it finds one, so a failed row shows both sides
// readably; a missing key appears as -.
std::ostream& operator<<(std::ostream& os, const Mapped& m) {
  return os << m.type << "(\"" << m.message << "\", " << (m.key ? *m.key : "-") << ")";
}

// The content of an exception_ptr is reached by rethrowing it. Handlers are tried in order and the
// AuthException one stands first, because it alone reads the message key. p must not be null, as
// rethrowing a null exception_ptr is undefined.
Mapped describe(const std::exception_ptr& p) {
  try {
    std::rethrow_exception(p);
  } catch (const AuthException& e) {
    return {e.typeName(), e.message(), e.messageKey()};
  } catch (const NetworkException& e) {
    return {e.typeName(), e.message(), std::nullopt};
  } catch (...) {
    return {"not a NetworkException", "", std::nullopt};
  }
}

// Builds the error for a call that got an answer. The kind is badResponse whatever the status,
// even for 200, so the mapping has to tell such errors apart by path, status and body.
http::HttpError answered(const std::string& path, int status, json body) {
  http::Request r;
  r.baseUrl = "https://api.example.test";
  r.path = path;
  http::Response resp;
  resp.status = status;
  resp.data = std::move(body);
  resp.request = r;
  return http::HttpError(http::ErrorKind::badResponse, r, resp);
}

// Builds the error for a call that got no answer: the response is nullopt and the path is fixed,
// so only the kind, the message and the inner exception can decide the result.
http::HttpError transport(http::ErrorKind kind, std::string message = {}, std::exception_ptr inner = nullptr) {
  http::Request r;
  r.baseUrl = "https://api.example.test";
  r.path = "/api/x";
  return http::HttpError(kind, r, std::nullopt, std::move(message), std::move(inner));
}

// Expects an AuthException with a key. The one row without a key spells out its Mapped instead.
Mapped auth(std::string message, std::string key) { return {"AuthException", std::move(message), std::move(key)}; }
Mapped plain(std::string type, std::string message = "") { return {std::move(type), std::move(message), std::nullopt}; }

}  // namespace

// A connectionError is sorted by its own text: refused, failed lookup and unreachable give
// ServerUnavailableException, while "Connection closed" or no text gives NoInternetException. For
// unknown the text of the inner exception counts instead, so "Connection refused" as the error's
// own message gives only NetworkException.
TEST(MapApiException, FollowsTheMappingTables) {
  using http::ErrorKind;
  // In the bodies below a braced list becomes a JSON object when each entry is a pair that starts
  // with a string, and an array otherwise: {{"message", "x"}} is an object, {"a", "b"} a list of
  // two texts.
  struct Case {
    const char* what;
    http::HttpError error;
    // Texts are compared exactly. A list is joined with a comma and a space, so ["a", "b"] gives
    // "a, b". The row for empty writing content also lowercases its text, turning "Content Is
    // Required" into "content is required".
    Mapped expected;
  };
  // Holds both texts to show that defaultMessage wins over message: the result is "Dm", not "M".
  // Its messageKey passes through unchanged and replaces the key the status would give; the 404
  // row expects authIdentifierNotFound where a 404 without a body gives authUserNotFound.
  const json msgObj = {{"defaultMessage", "Dm"}, {"message", "M"}, {"messageKey", "authIdentifierNotFound"}};
  // Codes in the body are looked at before the status. A 429 with writingDailyLimit on the writing
  // path gives an AuthException with that key, while a 429 without it gives RateLimitException.
  // Order counts among the codes too: a password code in the message list beats VALIDATION_ERROR
  // in error, and it is found in "PASSWORD_NEEDS_DIGIT: 1" despite the text after it. The path
  // decides as well: the unnamed code SOMETHING_ELSE with 400 becomes an AuthException under
  // /api/auth/ and a NetworkException under /api/vocab/.
  const Case cases[] = {
      // Transport kinds.
      // clang-format off
      {"connect timeout", transport(ErrorKind::connectionTimeout), plain("TimeoutException")},
      {"send timeout", transport(ErrorKind::sendTimeout), plain("TimeoutException")},
      {"receive timeout", transport(ErrorKind::receiveTimeout), plain("TimeoutException")},
      {"bad certificate", transport(ErrorKind::badCertificate), plain("NetworkException")},
      {"cancelled", transport(ErrorKind::cancelled), plain("NetworkException")},
      {"refused", transport(ErrorKind::connectionError, "Connection refused"), plain("ServerUnavailableException")},
      {"lookup", transport(ErrorKind::connectionError, "Failed host lookup"), plain("ServerUnavailableException")},
      {"unreachable", transport(ErrorKind::connectionError, "Network is unreachable"), plain("ServerUnavailableException")},
      {"other connection error", transport(ErrorKind::connectionError, "Connection closed"), plain("NoInternetException")},
      {"connection error without message", transport(ErrorKind::connectionError), plain("NoInternetException")},
      {"unknown, refused inside", transport(ErrorKind::unknown, "", std::make_exception_ptr(std::runtime_error("Connection refused (os 111)"))), plain("ServerUnavailableException")},
      {"unknown, socket inside", transport(ErrorKind::unknown, "", std::make_exception_ptr(std::runtime_error("SocketException: x"))), plain("ServerUnavailableException")},
      {"unknown", transport(ErrorKind::unknown, "Connection refused"), plain("NetworkException")},
      // A malformed answer or a refused redirect: by its kind, like any other.
      {"unknown, malformed answer inside", transport(ErrorKind::unknown, "", std::make_exception_ptr(http::BadAnswer("The answer is not valid JSON"))), plain("NetworkException")},
      {"bad response without an answer, refused redirect inside", transport(ErrorKind::badResponse, "", std::make_exception_ptr(http::BadAnswer("The answer redirects to another server"))), plain("NetworkException")},
      // Body rows, in order.
      {"writing quota, any status", answered("/api/writing/submit", 429, {{"message", {{"messageKey", "writingDailyLimit"}, {"defaultMessage", "2 a day"}}}}), auth("2 a day", "writingDailyLimit")},
      {"writing quota key at top level", answered("/api/writing/submit/x", 400, {{"messageKey", "writingDailyLimit"}, {"message", "Limit"}}), auth("Limit", "writingDailyLimit")},
      {"writing empty content", answered("/api/writing/submit", 422, {{"message", "content must not be empty"}}), auth("content must not be empty", "writingContentRequired")},
      {"writing empty content, list", answered("/api/writing/submit", 400, {{"message", {"Content Is Required", "x"}}}), auth("content is required, x", "writingContentRequired")},
      {"writing empty content elsewhere", answered("/api/speaking/submit", 422, {{"message", "content must not be empty"}}), plain("ValidationException", "content must not be empty")},
      {"401 revoked", answered("/api/x", 401, {{"message", "SESSION_REVOKED"}}), auth("SESSION_REVOKED", "authSessionRevoked")},
      {"401 credentials in message", answered("/api/auth/login", 401, {{"message", "INVALID_CREDENTIALS"}}), auth("INVALID_CREDENTIALS", "authInvalidCredentials")},
      {"401 current password", answered("/api/auth/change-password", 401, {{"error", "INVALID_CURRENT_PASSWORD"}, {"message", "wrong"}}), auth("wrong", "settingsInvalidCurrentPassword")},
      {"401 refresh token", answered("/api/x", 401, {{"message", "INVALID_REFRESH_TOKEN"}}), auth("INVALID_REFRESH_TOKEN", "authSessionExpired")},
      {"401 access token", answered("/api/x", 401, {{"message", "INVALID_ACCESS_TOKEN"}}), auth("INVALID_ACCESS_TOKEN", "authSessionExpired")},
      {"401 session", answered("/api/x", 401, {{"message", "INVALID_SESSION"}}), auth("INVALID_SESSION", "authSessionExpired")},
      {"401 google", answered("/api/x", 401, {{"message", "INVALID_GOOGLE_TOKEN"}}), auth("INVALID_GOOGLE_TOKEN", "authUnauthorized")},
      {"403 not verified", answered("/api/auth/login", 403, {{"message", {"EMAIL_NOT_VERIFIED", "x"}}}), auth("EMAIL_NOT_VERIFIED, x", "authEmailNotVerified")},
      {"400 password before validation", answered("/api/auth/register", 400, {{"error", "VALIDATION_ERROR"}, {"message", {"too weak", "PASSWORD_NEEDS_DIGIT: 1"}}}), auth("too weak, PASSWORD_NEEDS_DIGIT: 1", "validationPasswordNeedsDigit")},
      {"400 password order by candidate", answered("/api/x", 400, {{"error", "PASSWORD_NEEDS_SPECIAL"}, {"message", "PASSWORD_TOO_SHORT"}}), auth("PASSWORD_TOO_SHORT", "validationPasswordNeedsSpecial")},
      {"400 password too long", answered("/api/x", 400, {{"message", "PASSWORD_TOO_LONG"}}), auth("PASSWORD_TOO_LONG", "validationPasswordTooLong")},
      {"400 password uppercase", answered("/api/x", 400, {{"message", {"PASSWORD_NEEDS_UPPERCASE"}}}), auth("PASSWORD_NEEDS_UPPERCASE", "validationPasswordNeedsUppercase")},
      {"400 password short", answered("/api/x", 400, {{"error", "PASSWORD_TOO_SHORT"}}), auth("", "validationPasswordMinEight")},
      {"400 validation", answered("/api/x", 400, {{"error", "VALIDATION_ERROR"}, {"message", {"a", "b"}}}), plain("ValidationException", "a, b")},
      {"400 validation without text", answered("/api/x", 400, {{"error", "VALIDATION_ERROR"}}), plain("ValidationException", "Validation error")},
      {"400 verification invalid", answered("/api/x", 400, {{"message", "VERIFICATION_TOKEN_INVALID"}}), auth("VERIFICATION_TOKEN_INVALID", "authInvalidToken")},
      {"400 verification expired", answered("/api/x", 400, {{"message", "VERIFICATION_TOKEN_EXPIRED"}}), auth("VERIFICATION_TOKEN_EXPIRED", "authVerificationLinkExpired")},
      {"400 reset invalid", answered("/api/x", 400, {{"message", "RESET_TOKEN_INVALID"}}), auth("RESET_TOKEN_INVALID", "authInvalidResetToken")},
      {"400 reset expired", answered("/api/x", 400, {{"message", "RESET_TOKEN_EXPIRED"}}), auth("RESET_TOKEN_EXPIRED", "authResetTokenExpired")},
      {"400 linking expired", answered("/api/x", 400, {{"message", "LINKING_TOKEN_EXPIRED"}}), auth("LINKING_TOKEN_EXPIRED", "authInvalidToken")},
      {"400 linking invalid", answered("/api/x", 400, {{"message", "LINKING_TOKEN_INVALID"}}), auth("LINKING_TOKEN_INVALID", "authInvalidToken")},
      {"400 no plays", answered("/api/x", 400, {{"message", "NO_PLAYS_LEFT"}}), auth("NO_PLAYS_LEFT", "examDayNoPlaysLeft")},
      {"400 audio token", answered("/api/x", 400, {{"message", "AUDIO_TOKEN_EXPIRED"}}), auth("AUDIO_TOKEN_EXPIRED", "listeningAudioTokenExpired")},
      {"400 no profile fields", answered("/api/x", 400, {{"message", "NO_PROFILE_FIELDS"}}), auth("NO_PROFILE_FIELDS", "settingsProfileSaveFailed")},
      {"400 profile failed", answered("/api/x", 400, {{"message", "PROFILE_UPDATE_FAILED"}}), auth("PROFILE_UPDATE_FAILED", "settingsProfileSaveFailed")},
      {"400 email not modifiable", answered("/api/x", 400, {{"message", "EMAIL_NOT_MODIFIABLE"}}), auth("EMAIL_NOT_MODIFIABLE", "settingsProfileSaveFailed")},
      {"400 same password", answered("/api/x", 400, {{"message", "SAME_PASSWORD"}}), auth("SAME_PASSWORD", "authSamePassword")},
      {"400 password update", answered("/api/x", 400, {{"message", "PASSWORD_UPDATE_FAILED"}}), auth("PASSWORD_UPDATE_FAILED", "settingsPasswordChangeFailed")},
      {"400 unnamed code on auth path", answered("/api/auth/register", 400, {{"message", "SOMETHING_ELSE"}}), auth("SOMETHING_ELSE", "authValidationError")},
      {"400 unnamed code elsewhere", answered("/api/vocab/x", 400, {{"message", "SOMETHING_ELSE"}}), plain("NetworkException", "SOMETHING_ELSE")},
      {"502 email delivery", answered("/api/auth/register", 502, {{"message", "EMAIL_DELIVERY_FAILED"}}), plain("ServerException")},
      // Status table.
      {"400 message object on auth path", answered("/api/auth/forgot-password", 400, {{"message", msgObj}}), auth("Dm", "authIdentifierNotFound")},
      {"400 message object elsewhere", answered("/api/x", 400, {{"message", {{"message", "M"}}}}), plain("NetworkException", "M")},
      {"400 defaultMessage only", answered("/api/x", 400, {{"defaultMessage", "D"}}), plain("NetworkException", "D")},
      {"400 empty object", answered("/api/x", 400, json::object()), plain("NetworkException", "Bad request.")},
      {"400 no JSON object", answered("/api/auth/login", 400, "<html>"), {"AuthException", "Bad request.", std::nullopt}},
      {"401 message object", answered("/api/x", 401, {{"message", {{"defaultMessage", "D"}, {"messageKey", "authAccountInactive"}}}}), auth("D", "authAccountInactive")},
      {"401 message object without key", answered("/api/x", 401, {{"message", {{"message", "M"}}}}), auth("M", "authUnauthorized")},
      {"401 plain message", answered("/api/x", 401, {{"message", "Unauthorized"}}), auth("Unauthorized", "authUnauthorized")},
      {"401 defaultMessage wins", answered("/api/x", 401, {{"message", "Unauthorized"}, {"defaultMessage", "D"}}), auth("D", "authUnauthorized")},
      {"401 no body", answered("/api/x", 401, nullptr), auth("", "authUnauthorized")},
      {"403", answered("/api/x", 403, {{"message", "Forbidden resource"}}), auth("", "authUnauthorized")},
      {"404 on reset without body", answered("/api/auth/reset-password", 404, nullptr), auth("", "authUserNotFound")},
      {"404 on auth path with object", answered("/api/auth/forgot-password", 404, {{"message", msgObj}}), auth("Dm", "authIdentifierNotFound")},
      {"404 elsewhere", answered("/api/vocab/entries/x", 404, {{"message", "Not Found"}}), plain("NotFoundException")},
      {"409", answered("/api/x", 409, {{"message", "Conflict"}}), plain("NetworkException")},
      {"422 message object", answered("/api/x", 422, {{"message", {{"defaultMessage", "D"}}}}), plain("ValidationException", "D")},
      {"422 text", answered("/api/x", 422, {{"message", "bad"}}), plain("ValidationException", "bad")},
      {"422 nothing", answered("/api/x", 422, nullptr), plain("ValidationException", "Validation error")},
      {"429", answered("/api/auth/login", 429, {{"message", "Too Many Requests"}}), plain("RateLimitException")},
      {"500", answered("/api/x", 500, "<html>oops</html>"), plain("ServerException")},
      {"503", answered("/api/x", 503, {{"message", "SERVICE_DOWN"}}), plain("ServerException")},
      {"200 guarded answer", answered("/api/x", 200, "<html>"), plain("NetworkException")},
      // clang-format on
  };
  for (const auto& c : cases) EXPECT_EQ(describe(mapApiException(c.error)), c.expected) << c.what;

  // No status at all (a bad response without an answer).
  http::Request r;
  // The error has no response to read a status from, so the mapping must not assume that
  // badResponse comes with an answer.
  r.path = "/api/x";
  EXPECT_EQ(describe(mapApiException(http::HttpError(ErrorKind::badResponse, r))), plain("NetworkException"));
}

TEST(MapApiException, OddBodiesStillGiveATypedError) {
  // Each body puts a value of the wrong type where a text, a key or a list of texts is expected.
  // nlohmann::json throws type_error when a number or an object is read as a string, so the
  // mapping has to check types before it reads.
  const json odd[] = {
      {{"message", 42}},
      {{"message", {{"defaultMessage", 1}, {"messageKey", false}}}},
      {{"message", {1, nullptr, {{"a", 1}}}}, {"error", json::array()}},
      {{"defaultMessage", json::object()}},
  };
  // Four bodies with six statuses make 24 mappings, on an auth path so that the rows special to it
  // run as well. Which typed error comes out is left open.
  for (int status : {400, 401, 403, 404, 422, 500}) {
    for (const auto& body : odd) {
      EXPECT_NE(describe(mapApiException(answered("/api/auth/x", status, body))).type, "not a NetworkException")
          << status << " " << body.dump();
    }
  }
  // Revocation needs both the 401 status and the code. The code may stand in a list, but the same
  // code with 403 does not count.
  EXPECT_TRUE(NestApiError::isSessionRevoked(answered("/api/x", 401, {{"message", {"SESSION_REVOKED"}}})));
  EXPECT_FALSE(NestApiError::isSessionRevoked(answered("/api/x", 403, {{"message", "SESSION_REVOKED"}})));
}
