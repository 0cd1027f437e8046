#include "app/network/api_interceptor.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "app/models/logging/log.h"
#include "app/network/map_api_exception.h"
#include "app/network/nest_api_error.h"
#include "app/storage/session/app_container.h"
#include "app/storage/session/session_exit.h"
#include "app/network/network_exceptions.h"
#include "sorvani/async/timer.h"

namespace sorvani::app {

using http::HttpError;
using http::Request;
using http::Response;

namespace {

constexpr std::array<std::string_view, 7> kPublicAuthPaths{
    "/api/auth/login",          "/api/auth/register", "/api/auth/verify-email", "/api/auth/forgot-password",
    "/api/auth/reset-password", "/api/auth/refresh",  "/api/auth/logout",
};

std::string textField(const nlohmann::json& data, const std::string& name) {
  if (!data.is_object()) return {};
  auto it = data.find(name);
  return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string bearerOf(const Request& r) {
  auto h = r.headers.get("Authorization");
  constexpr std::string_view prefix = "Bearer ";
  if (!h || h->rfind(prefix, 0) != 0) return {};
  return h->substr(prefix.size());
}

}  // namespace

ApiInterceptor::ApiInterceptor(std::shared_ptr<AuthTokenStore> store) : store_(std::move(store)) {}

// ---- predicates ----

bool ApiInterceptor::isHtmlApiResponse(std::string_view path, const std::optional<std::string>& contentType) {
  if (path.find("/api/") == std::string_view::npos || !contentType) return false;
  std::string ct = *contentType;
  std::transform(ct.begin(), ct.end(), ct.begin(), [](unsigned char c) { return std::tolower(c); });
  return ct.find("text/html") != std::string::npos;
}

bool ApiInterceptor::isPublicAuthPath(std::string_view path) {
  return std::find(kPublicAuthPaths.begin(), kPublicAuthPaths.end(), path) != kPublicAuthPaths.end();
}

bool ApiInterceptor::skipBearer(const Request& request) {
  return request.extraIsTrue(kSkipAuthHeader) || isPublicAuthPath(request.fullPath());
}

bool ApiInterceptor::skipRefreshRetry(const Request& request) {
  return request.extraIsTrue(kSkipTokenRefreshRetry) || skipBearer(request);
}

bool ApiInterceptor::shouldTryAccessTokenRefresh(const nlohmann::json& body, std::optional<int> status) {
  if (status != 401) return false;
  const auto code = NestApiError::businessCode(body);
  if (!code) return true;
  if (*code == "INVALID_ACCESS_TOKEN" || *code == "SESSION_REVOKED" || *code == "INVALID_REFRESH_TOKEN" ||
      *code == "INVALID_SESSION")
    return true;
  return code->find("INVALID_ACCESS_TOKEN") != std::string::npos;
}

bool ApiInterceptor::isApiOrigin(const Request& request) {
  const std::string api = http::originOf(request.baseUrl);
  return !api.empty() && api == request.origin();
}

// ---- steps ----

async::Task<void> ApiInterceptor::onRequest(Request request, http::RequestHandler handler) {
  if (!skipBearer(request) && isApiOrigin(request)) {
    std::optional<std::string> token;
    try {
      token = co_await store_->getAuthToken();
    } catch (...) {
      // Unreadable store: the request goes without a token and the server decides.
      log::ignored("api", "reading the auth token");
    }
    if (token && !token->empty()) request.headers.set("Authorization", "Bearer " + *token);
  }
  request.headers.set("Content-Type", "application/json");
  request.headers.set("Accept", "application/json");
  handler.next(std::move(request));
}

async::Task<void> ApiInterceptor::onResponse(Response response, http::ResponseHandler handler) {
  if (isHtmlApiResponse(response.request.fullPath(), response.headers.get("Content-Type"))) {
    // Not passed to the error steps: the caller sees this untyped error itself.
    Request request = response.request;
    handler.reject(HttpError(http::ErrorKind::badResponse, std::move(request), std::move(response), kHtmlGuardMessage));
    co_return;
  }
  handler.next(std::move(response));
}

async::Task<void> ApiInterceptor::onError(HttpError error, http::ErrorHandler handler) {
  std::optional<int> status;
  nlohmann::json body;
  if (error.response) {
    status = error.response->status;
    body = error.response->data;
  }
  const Request request = error.request;

  // 1. A revoked session ends here (not on the public paths, where it is just an answer).
  if (status == 401 && NestApiError::businessCode(body) == std::optional<std::string>("SESSION_REVOKED") &&
      !skipBearer(request)) {
    co_await endSessionOf(bearerOf(request), true);
    handler.next(std::move(error));
    co_return;
  }

  // 2. Nothing to refresh.
  if (!shouldTryAccessTokenRefresh(body, status) || skipRefreshRetry(request)) {
    handler.next(std::move(error));
    co_return;
  }

  // 3. One shared refresh, then one repeat with the stored token.
  RefreshOutcome outcome = RefreshOutcome::sessionEnded;
  try {
    outcome = co_await refresh_.run([this] { return performTokenRefresh(); });
  } catch (...) {
    log::swallowed("network", "refreshing the session (it ends)");
  }
  if (outcome == RefreshOutcome::unavailable) {
    // The session stays: ending it on a blip would drop the queued submissions with it.
    handler.reject(unavailableFailure(request));
    co_return;
  }
  if (outcome != RefreshOutcome::renewed) {
    handler.next(std::move(error));
    co_return;
  }
  std::optional<std::string> token;
  bool readFailed = false;
  try {
    token = co_await store_->getAuthToken();
  } catch (...) {
    readFailed = true;
  }
  if (readFailed) {
    co_await endSession(false);
    handler.next(std::move(error));
    co_return;
  }
  auto client = client_.lock();
  if (!token || token->empty() || !client) {
    // Signed out since the refresh: that session is already over.
    handler.next(std::move(error));
    co_return;
  }
  Request repeat = request;
  if (isApiOrigin(repeat)) repeat.headers.set("Authorization", "Bearer " + *token);
  repeat.extras[kSkipTokenRefreshRetry] = true;
  std::optional<Response> answer;
  std::optional<HttpError> repeatError;
  try {
    answer = co_await client->fetch(std::move(repeat));
  } catch (const HttpError& e) {
    repeatError = e;
  } catch (...) {
    log::swallowed("network", "repeating the request with the new token");
  }
  if (answer) {
    handler.resolve(std::move(*answer));
    co_return;
  }
  // 5. A 401 on the repeat ends the session; a revoked one was ended by the repeat's own pass.
  if (repeatError && repeatError->response && repeatError->response->status == 401 &&
      !NestApiError::isSessionRevoked(*repeatError)) {
    co_await endSessionOf(*token, false);
  }
  handler.next(std::move(error));
}

// ---- refresh ----

bool ApiInterceptor::refusedRefresh(const HttpError& error) {
  if (error.kind != http::ErrorKind::badResponse || !error.response) return false;
  const int status = error.response->status;
  if (status < 400 || status >= 500 || status == 408 || status == 429) return false;
  // A proxy's or maintenance page's 4xx is no word from the API.
  return !isHtmlApiResponse("/api/", error.response->headers.get("Content-Type"));
}

HttpError ApiInterceptor::unavailableFailure(const Request& request) const {
  // The network failed: the caller gets that failure, with its kind and typed error. The
  // server answered but could not renew (5xx, 408, 429, a page instead of JSON): a
  // connection error whose typed error says the server is unavailable. Either way it is a
  // network failure to the submit routine, which queues the submission.
  if (unavailableError_) {
    switch (unavailableError_->kind) {
      case http::ErrorKind::connectionTimeout:
      case http::ErrorKind::sendTimeout:
      case http::ErrorKind::receiveTimeout:
      case http::ErrorKind::connectionError:
      case http::ErrorKind::unknown:
        // The refresh call passed the error mapping: its inner error is typed already.
        return HttpError(unavailableError_->kind, request, std::nullopt, unavailableError_->message,
                         unavailableError_->error ? unavailableError_->error : mapApiException(*unavailableError_));
      default: break;
    }
  }
  return HttpError(http::ErrorKind::connectionError, request, std::nullopt, "The session could not be renewed",
                   std::make_exception_ptr(ServerUnavailableException("")));
}

async::Task<bool> ApiInterceptor::stillSession(std::string refreshToken) {
  try {
    auto stored = co_await store_->getRefreshToken();
    co_return stored.value_or("") == refreshToken;
  } catch (...) {
    co_return true;  // cannot tell: act for the session as if nothing changed
  }
}

async::Task<ApiInterceptor::RefreshOutcome> ApiInterceptor::performTokenRefresh() {
  co_await async::yieldToLoop();  // callers join the slot before anything can finish
  std::optional<std::string> refreshToken;
  bool unreadable = false;
  try {
    refreshToken = co_await store_->getRefreshToken();
  } catch (...) {
    unreadable = true;
  }
  if (unreadable || !refreshToken || refreshToken->empty()) {  // "No refresh token"
    co_await endSession(false);
    co_return RefreshOutcome::sessionEnded;
  }
  auto client = client_.lock();
  if (!client) co_return RefreshOutcome::sessionChanged;

  http::Options options;
  options.extras[kSkipAuthHeader] = true;
  options.extras[kSkipTokenRefreshRetry] = true;
  std::optional<Response> answer;
  bool revoked = false;
  bool refused = false;
  std::optional<HttpError> failure;
  try {
    http::Json body = http::Json::object();
    body["refreshToken"] = *refreshToken;
    answer = co_await client->post(kRefreshPath, std::move(body), options);
  } catch (const HttpError& e) {
    revoked = NestApiError::isSessionRevoked(e);
    refused = refusedRefresh(e);
    failure = e;
  } catch (...) {
    log::swallowed("network", "asking for a new token");
  }

  if (!co_await stillSession(*refreshToken)) co_return RefreshOutcome::sessionChanged;
  if (!answer && !refused) {
    // A blip (no connection, time-out, 5xx, a maintenance page) must not end the session.
    unavailableError_ = std::move(failure);
    co_return RefreshOutcome::unavailable;
  }
  if (!answer) {
    co_await endSession(revoked);
    co_return RefreshOutcome::sessionEnded;
  }
  const auto& data = answer->data;
  const std::string access = textField(data, "accessToken");
  const std::string refresh = textField(data, "refreshToken");
  if (access.empty() || refresh.empty()) {  // "Invalid refresh response"
    co_await endSession(false);
    co_return RefreshOutcome::sessionEnded;
  }
  bool stored = true;
  try {
    // Checked and written in one step of the store: a sign-out cannot slip in between.
    if (!co_await store_->updateAuthTokensIfCurrent(*refreshToken, access, refresh))
      co_return RefreshOutcome::sessionChanged;
  } catch (...) {
    stored = false;
  }
  if (!stored) {
    co_await endSession(false);
    co_return RefreshOutcome::sessionEnded;
  }
  // Refreshed, but no token to repeat with: the store lost it.
  std::optional<std::string> current;
  try {
    current = co_await store_->getAuthToken();
  } catch (...) {
    log::swallowed("network", "reading the stored token after a refresh");
  }
  if (!current || current->empty()) {
    co_await endSession(false);
    co_return RefreshOutcome::sessionEnded;
  }
  co_return RefreshOutcome::renewed;
}

// ---- ending a session ----

async::Task<void> ApiInterceptor::endSession(bool revoked) {
  co_await app::endSession(appContainer(), revoked ? SessionEndReason::revoked : SessionEndReason::expired);
}

async::Task<void> ApiInterceptor::endSessionOf(std::string accessToken, bool revoked) {
  const auto exit = appContainer().read(sessionExitProvider);
  if (!exit->leaving()) {
    std::optional<std::string> stored;
    bool known = true;
    try {
      stored = co_await store_->getAuthToken();
    } catch (...) {
      known = false;  // cannot tell: end it
    }
    if (!exit->leaving() && known && (!stored || stored->empty() || *stored != accessToken)) co_return;
  }
  co_await endSession(revoked);
}

// ---- NetworkErrorInterceptor ----

async::Task<void> NetworkErrorInterceptor::onError(HttpError error, http::ErrorHandler handler) {
  auto mapped = mapApiException(error);
  handler.reject(HttpError(error.kind, std::move(error.request), std::move(error.response), std::move(error.message),
                           std::move(mapped)));
  co_return;
}

}  // namespace sorvani::app
