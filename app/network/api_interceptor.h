#pragma once
// The two interceptors of the app's HTTP client.
//
// ApiInterceptor adds the bearer token (only towards the API's own origin) and the JSON
// headers, refuses an HTML page answering an API path, ends a revoked session, and answers
// a 401 with one shared token refresh and one repeat of the failed request.
//
// A refresh belongs to the session it started in (the stored refresh token it sent): if
// that session was ended or replaced while it ran, its tokens are dropped and it neither
// wipes nor navigates. Ending a session goes the app's one way out, once however many
// requests fail with it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/network/auth_token_store.h"
#include "sorvani/async/single_flight.h"
#include "sorvani/http/client.h"
#include "sorvani/http/interceptor.h"

namespace sorvani::app {

class ApiInterceptor : public http::Interceptor {
 public:
  static constexpr const char* kSkipAuthHeader = "zarn_skip_auth_header";
  static constexpr const char* kSkipTokenRefreshRetry = "zarn_skip_token_refresh_retry";
  static constexpr const char* kRefreshPath = "/api/auth/refresh";
  static constexpr const char* kHtmlGuardMessage =
      "An HTML page answered an API path: the API base address probably points at a web server";

  explicit ApiInterceptor(std::shared_ptr<AuthTokenStore> store);
  // The client whose requests this interceptor handles (for the refresh and the repeat).
  void attach(std::weak_ptr<http::HttpClient> client) { client_ = std::move(client); }

  async::Task<void> onRequest(http::Request request, http::RequestHandler handler) override;
  async::Task<void> onResponse(http::Response response, http::ResponseHandler handler) override;
  async::Task<void> onError(http::HttpError error, http::ErrorHandler handler) override;

  static bool isHtmlApiResponse(std::string_view path, const std::optional<std::string>& contentType);
  static bool isPublicAuthPath(std::string_view path);
  static bool skipBearer(const http::Request& request);
  static bool skipRefreshRetry(const http::Request& request);
  static bool shouldTryAccessTokenRefresh(const nlohmann::json& body, std::optional<int> status);
  // Whether a bearer token may go to the request's address: only to the base address's origin.
  static bool isApiOrigin(const http::Request& request);

  bool refreshRunning() const noexcept { return refresh_.running(); }

 private:
  // unavailable: the server could not be asked or could not renew (a network failure, a cut
  // or unreadable answer, 408, 429, 5xx, an HTML page). The session stays; the next request
  // tries again.
  enum class RefreshOutcome { renewed, sessionEnded, sessionChanged, unavailable };
  // Whether a failed refresh call is the server's definite refusal of the refresh token.
  static bool refusedRefresh(const http::HttpError& error);
  // What a caller whose refresh was unavailable receives.
  http::HttpError unavailableFailure(const http::Request& request) const;
  async::Task<RefreshOutcome> performTokenRefresh();
  async::Task<bool> stillSession(std::string refreshToken);
  // The app's way out of the session (session_exit.h): once, however many requests end it.
  async::Task<void> endSession(bool revoked);
  // Ends the session only if `accessToken` is still the stored one (a request of an older
  // session cannot end the current one, and an ended session is not ended again).
  async::Task<void> endSessionOf(std::string accessToken, bool revoked);

  std::shared_ptr<AuthTokenStore> store_;
  std::weak_ptr<http::HttpClient> client_;
  async::SingleFlight<RefreshOutcome> refresh_;
  std::optional<http::HttpError> unavailableError_;  // of the last refresh that was unavailable
};

// Turns every failure that reaches it into a transport error of the same kind, with the
// same request and answer, whose inner error is the typed NetworkException.
class NetworkErrorInterceptor : public http::Interceptor {
 public:
  async::Task<void> onError(http::HttpError error, http::ErrorHandler handler) override;
};

}  // namespace sorvani::app
