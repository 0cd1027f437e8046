#pragma once
// A signed-in HTTP client against tools/dev-backend and a fresh preference store: what the
// reading and Sprachbausteine repository tests share.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/network/api_client.h"
#include "app/network/api_interceptor.h"
#include "app/storage/session/session_events.h"
#include "app/storage/offline_submit_queue.h"
#include "storage/store_fixture.h"
#include "support/dev_backend.h"

namespace sorvani::app::testing {

class FixedTokenStore : public AuthTokenStore {
 public:
  explicit FixedTokenStore(std::string token) : token_(std::move(token)) {}
  async::Task<std::optional<std::string>> getAuthToken() override { co_return token_; }
  async::Task<std::optional<std::string>> getRefreshToken() override { co_return std::nullopt; }
  async::Task<void> updateAuthTokens(std::string, std::string) override { co_return; }
  async::Task<void> clearUserData() override { co_return; }

 private:
  std::string token_;
};

class BackendTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    backend_ = std::make_unique<sorvani::testing::DevBackend>();
    auto login = backend_->request("POST", "/api/auth/login",
                                   {{"email", "demo@sorvani.test"}, {"password", "Demo1234!"}, {"deviceId", "m"}});
    ASSERT_EQ(login.status, 200) << login.body.dump();
    auto options = ApiClient::clientOptions(backend_->baseUrl());
    options.receiveTimeout = std::chrono::seconds(3);
    client_ = http::HttpClient::create(options);
    auto interceptor = std::make_shared<ApiInterceptor>(
        std::make_shared<FixedTokenStore>(login.body["accessToken"].get<std::string>()));
    interceptor->attach(client_);
    client_->addInterceptor(interceptor);
    client_->addInterceptor(std::make_shared<NetworkErrorInterceptor>());
    queue_ = std::make_shared<OfflineSubmitQueue>(&prefs());
  }
  void TearDown() override {
    async::drainPending();
    client_.reset();
    backend_.reset();
    StoreTest::TearDown();
  }

  // The bodies the back end received on `path`.
  std::vector<nlohmann::json> bodiesTo(const std::string& path) {
    std::vector<nlohmann::json> out;
    for (const auto& r : backend_->requests(path)) out.push_back(r["body"]);
    return out;
  }
  // A history refresh is on its way (the back end holds its answer) when the session ends on
  // `c`: the refresh gives up before the client's own 3 s receive time-out would end it, and
  // the stored list under `storeKey` stays as it was.
  void expectSessionEndCancelsRefresh(container::Container& c, const std::string& path, const std::string& storeKey,
                                      std::function<async::Task<void>()> sync) {
    // The server knows an attempt the store does not: a refresh that went through would write.
    run(client_->post(
        path.substr(0, path.rfind('/')) + "/submit",
        nlohmann::json{{"attemptId", "srv-only"}, {"teil_id", "2"}, {"answers", nlohmann::json::object()}}));
    const auto before = prefs().getString(storeKey);
    backend_->fault({{"path", path}, {"delayMs", 20000}, {"times", 1}});
    bool done = false;
    async::spawn([](std::function<async::Task<void>()> f, bool* d) -> async::Task<void> {
      co_await f();
      *d = true;
    }(std::move(sync), &done));
    ASSERT_TRUE(async::runUntil([&] { return !backend_->requests(path).empty(); }, std::chrono::seconds(5)));
    c.read(sessionEventsProvider)->ended(SessionEndReason::signedOut);
    EXPECT_TRUE(async::runUntil([&] { return done; }, std::chrono::milliseconds(2000))) << "the refresh did not stop";
    async::runUntil([&] { return done; }, std::chrono::seconds(5));
    EXPECT_EQ(prefs().getString(storeKey), before);
    backend_->del("/__dev/faults");
  }

  // Lets background work (the history refresh) finish.
  void settle() {
    async::runUntil([] { return false; }, std::chrono::milliseconds(300));
  }

  std::unique_ptr<sorvani::testing::DevBackend> backend_;
  std::shared_ptr<http::HttpClient> client_;
  std::shared_ptr<OfflineSubmitQueue> queue_;
};

}  // namespace sorvani::app::testing
