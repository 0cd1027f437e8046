// HTTP answer mapping: a failed call's status, path and body (decoded as the client
// decodes it) through the error mapping, the error body reader and the texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/network/api_interceptor.h"
#include "app/network/map_api_exception.h"
#include "app/network/nest_api_error.h"
#include "app/network/network_error_l10n.h"
#include "sorvani/json/bounded.h"

using namespace sorvani;
using namespace sorvani::app;

// The first byte picks the status, the second the path, and the rest is the body. Results are
// dropped: a run fails only by crashing or by an exception that escapes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Guards the two selector bytes and keeps size - 2 from wrapping round; exactly two bytes give
  // an empty body.
  if (size < 2) return 0;
  static const int kStatuses[] = {200, 400, 401, 403, 404, 408, 409, 422, 429, 500, 502, 503};
  static const char* kPaths[] = {"/api/auth/login", "/api/writing/submit", "/api/progress/me", "/auth/x"};
  // The remainder keeps any byte in range: 14 % 12 = 2 picks 401.
  const int status = kStatuses[data[0] % std::size(kStatuses)];
  const char* path = kPaths[data[1] % std::size(kPaths)];
  const std::string body(reinterpret_cast<const char*>(data) + 2, size - 2);

  http::Request request;
  request.baseUrl = "http://127.0.0.1:1";
  request.path = path;
  http::Response response;
  response.status = status;
  response.request = request;
  // Text that does not parse stays a plain string, so the readers below meet both kinds of data.
  if (auto j = jsonread::tryParse(body)) response.data = std::move(*j);
  else response.data = body;

  http::HttpError error(http::ErrorKind::badResponse, request, response, "fuzz");
  auto mapped = mapApiException(error);
  networkErrorText(mapped);
  NestApiError::businessCode(response.data);
  NestApiError::isSessionRevoked(error);
  api_error::parseStructuredError(response.data);
  api_error::passwordRefusalMessageKey(response.data);
  api_error::nestMessage(response.data);
  ApiInterceptor::shouldTryAccessTokenRefresh(response.data, status);
  return 0;
}
