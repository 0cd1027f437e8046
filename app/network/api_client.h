#pragma once
// The one HTTP client of the process, with its interceptors: ApiInterceptor, then
// NetworkErrorInterceptor. Every repository takes it from apiClientProvider.

#include <memory>
#include <string>

#include "app/network/api_interceptor.h"
#include "sorvani/container/container.h"
#include "sorvani/http/client.h"

namespace sorvani::app {

class ApiClient {
 public:
  // A client for `baseUrl`; without a store it uses the secure store (VXSecureStorage).
  explicit ApiClient(std::string baseUrl, std::shared_ptr<AuthTokenStore> store = nullptr);
  ApiClient(const ApiClient&) = delete;
  ApiClient& operator=(const ApiClient&) = delete;

  // Created on first use with Environment::apiBaseUrl(); the same object for the rest of the process.
  static ApiClient& instance();
  // Tests: serve instance() from this object; nullptr goes back to the default one.
  static void setInstance(ApiClient* client);

  const std::shared_ptr<http::HttpClient>& client() const noexcept { return client_; }
  ApiInterceptor& interceptor() const noexcept { return *interceptor_; }

  // The options every call starts from: base address, 30 s time-outs, JSON headers, 2xx succeeds.
  static http::ClientOptions clientOptions(std::string baseUrl);

 private:
  std::shared_ptr<ApiInterceptor> interceptor_;
  std::shared_ptr<http::HttpClient> client_;
};

// The HTTP client of ApiClient::instance(); lives as long as the container.
extern const container::Provider<std::shared_ptr<http::HttpClient>> apiClientProvider;

}  // namespace sorvani::app
