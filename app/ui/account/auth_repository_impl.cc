/*
 * Sends each account call as a JSON request through the shared HTTP client. The methods are
 * coroutines that follow one path: copy the client pointer, build the body, wipe any password
 * parameter, await the request and hand back the response data where the caller needs it. Public
 * calls add the options from unauthenticated(); changing the password or profile does not. Errors
 * from the client pass through to the caller.
 */
#include "app/ui/account/auth_repository_impl.h"

#include "app/ui/account/account_text.h"
#include "app/network/api_client.h"
#include "sorvani/http/client.h"

namespace sorvani::app {

namespace {

// Public calls: no bearer token, and a 401 is never answered with a token refresh.
http::Options unauthenticated() {
  // Both flags are needed together: one concerns the header sent, the other what happens after a
  // 401.
  http::Options o;
  o.extras["zarn_skip_auth_header"] = true;
  o.extras["zarn_skip_token_refresh_retry"] = true;
  return o;
}

// Built outside the coroutines: brace lists inside a coroutine body trip GCC.
nlohmann::ordered_json body(const char* k1, const std::string& v1) {
  auto o = nlohmann::ordered_json::object();  // sent with its keys in this order
  o[k1] = v1;
  return o;
}
nlohmann::ordered_json body(const char* k1, const std::string& v1, const char* k2, const std::string& v2) {
  // Each longer overload extends the shorter one, so keys are appended in argument order.
  auto o = body(k1, v1);
  o[k2] = v2;
  return o;
}
nlohmann::ordered_json body(const char* k1, const std::string& v1, const char* k2, const std::string& v2,
                            const char* k3, const std::string& v3) {
  auto o = body(k1, v1, k2, v2);
  o[k3] = v3;
  return o;
}
// The parameters follow the order of the body, which differs from registerAccount(). All five are
// strings, so a swapped pair would still compile.
nlohmann::ordered_json registerBody(const std::string& firstName, const std::string& lastName, const std::string& email,
                                    const std::string& password, const std::string& level) {
  auto o = body("firstName", firstName, "lastName", lastName, "email", email);
  o["password"] = password;
  o["level"] = level;
  return o;
}

}  // namespace

AuthRepositoryImpl::AuthRepositoryImpl(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}

async::Task<nlohmann::json> AuthRepositoryImpl::login(std::string deviceId, std::string email, std::string password) {
  // The local copy lives in the coroutine frame and keeps the client alive across the suspension,
  // even if this repository is replaced meanwhile.
  auto client = client_;
  // Has to come before the wipe, because the body copies the password out of the parameter.
  auto data = body("email", email, "password", password, "deviceId", deviceId);
  // Clears this frame's copy before suspending, so it does not sit there for the length of the
  // request. The body still carries its own copy.
  wipeString(password);
  auto r = co_await client->post("/api/auth/login", std::move(data), unauthenticated());
  // r.data is a member, so without std::move it would be copied into the result.
  co_return std::move(r.data);
}

async::Task<nlohmann::json> AuthRepositoryImpl::verifyEmail(std::string deviceId, std::string token) {
  auto client = client_;
  auto r =
      co_await client->post("/api/auth/verify-email", body("token", token, "deviceId", deviceId), unauthenticated());
  co_return std::move(r.data);
}

async::Task<void> AuthRepositoryImpl::requestPasswordReset(std::string email) {
  auto client = client_;
  // The response is dropped: finishing without an exception is the caller's sign of success.
  co_await client->post("/api/auth/forgot-password", body("email", email), unauthenticated());
}

async::Task<nlohmann::json> AuthRepositoryImpl::resetPassword(std::string deviceId, std::string token,
                                                              std::string newPassword) {
  auto client = client_;
  auto data = body("token", token, "newPassword", newPassword, "deviceId", deviceId);
  // As in login(), the body is complete by now, so the parameter is no longer needed.
  wipeString(newPassword);
  auto r = co_await client->post("/api/auth/reset-password", std::move(data), unauthenticated());
  co_return std::move(r.data);
}

async::Task<void> AuthRepositoryImpl::registerAccount(std::string email, std::string firstName, std::string lastName,
                                                      std::string level, std::string password) {
  auto client = client_;
  // Argument order changes here: email comes first in this method but third in registerBody().
  auto data = registerBody(firstName, lastName, email, password, level);
  wipeString(password);
  co_await client->post("/api/auth/register", std::move(data), unauthenticated());
}

async::Task<nlohmann::json> AuthRepositoryImpl::changePassword(std::string currentPassword, std::string newPassword) {
  auto client = client_;
  // Both passwords are copied into the body first, then both parameters are wiped before the
  // request starts.
  auto data = body("currentPassword", currentPassword, "newPassword", newPassword);
  wipeString(currentPassword);
  wipeString(newPassword);
  // No options are passed, so neither skip flag is set and the client's usual authentication
  // handling applies.
  auto r = co_await client->post("/api/auth/change-password", std::move(data));
  co_return std::move(r.data);
}

async::Task<nlohmann::json> AuthRepositoryImpl::updateProfile(std::string firstName, std::string lastName) {
  auto client = client_;
  auto r = co_await client->patch("/api/auth/profile", body("firstName", firstName, "lastName", lastName));
  co_return std::move(r.data);
}

async::Task<void> AuthRepositoryImpl::logout(std::string refreshToken) {
  auto client = client_;
  // Sent with the public options; the refresh token in the body is what names the session to end.
  co_await client->post("/api/auth/logout", body("refreshToken", refreshToken), unauthenticated());
}

}  // namespace sorvani::app
