/*
 * Sets up the process's HTTP client and hands it out. The constructor builds the client, links it
 * to the interceptor that adds tokens and renews sessions, and registers the error mapping behind
 * it. Callers go through instance(), which prefers an object given to setInstance over the default
 * one.
 */
#include "app/network/api_client.h"

#include "app/network/config/environment.h"

namespace sorvani::app {

namespace {
ApiClient*& overrideSlot() {
  static ApiClient* slot = nullptr;
  return slot;
}
}  // namespace

http::ClientOptions ApiClient::clientOptions(std::string baseUrl) {
  http::ClientOptions o;
  o.baseUrl = std::move(baseUrl);
  o.connectTimeout = std::chrono::seconds(30);
  o.sendTimeout = std::chrono::seconds(30);
  o.receiveTimeout = std::chrono::seconds(30);
  o.headers.set("Content-Type", "application/json");
  o.headers.set("Accept", "application/json");
  o.validateStatus = [](int s) { return s >= 200 && s <= 299; };
  return o;
}

ApiClient::ApiClient(std::string baseUrl, std::shared_ptr<AuthTokenStore> store)
    : interceptor_(std::make_shared<ApiInterceptor>(store ? std::move(store) : secureStorageTokenStore())),
      client_(http::HttpClient::create(clientOptions(std::move(baseUrl)))) {
  // The interceptor sends the token refresh and the repeated request through this client.
  interceptor_->attach(client_);
  client_->addInterceptor(interceptor_);
  // Added last, so a 401 can lead to a refresh before the error gets its typed form.
  client_->addInterceptor(std::make_shared<NetworkErrorInterceptor>());
}

ApiClient& ApiClient::instance() {
  if (overrideSlot()) return *overrideSlot();
  static ApiClient* client = new ApiClient(Environment::apiBaseUrl());  // lives for the process
  return *client;
}

// Keeps the bare pointer: the caller owns the object and must keep it alive while it is set.
void ApiClient::setInstance(ApiClient* client) { overrideSlot() = client; }

const container::Provider<std::shared_ptr<http::HttpClient>> apiClientProvider(
    [](container::Ref&) { return ApiClient::instance().client(); }, container::Options{"apiClientProvider"});

}  // namespace sorvani::app
