// Five hundred queued submissions replayed against the dev back end while it cuts
// connections at random (before and after storing) and answers 503 now and then. Every
// reconnection fires both triggers together. In the end the back end has stored every
// attempt exactly once and the queue is empty.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/network/api_client.h"
#include "app/network/api_interceptor.h"
#include "app/sync/attempt_id.h"
#include "app/sync/offline_submit_queue_replay.h"
#include "storage/store_fixture.h"
#include "support/dev_backend.h"

namespace sorvani::app::testing {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// Hands out the access token from the login and has no refresh token to offer, so the session is
// fixed for the whole test.
class TokenStore : public AuthTokenStore {
 public:
  explicit TokenStore(std::string token) : token_(std::move(token)) {}
  async::Task<std::optional<std::string>> getAuthToken() override { co_return token_; }
  async::Task<std::optional<std::string>> getRefreshToken() override { co_return std::nullopt; }
  async::Task<void> updateAuthTokens(std::string, std::string) override { co_return; }
  async::Task<void> clearUserData() override { co_return; }

 private:
  std::string token_;
};

class ReplayAgainstDevBackendTest : public StoreTest {};

TEST_F(ReplayAgainstDevBackendTest, EveryAttemptIsStoredExactlyOnce) {
  sorvani::testing::DevBackend backend;
  auto login = backend.request("POST", "/api/auth/login",
                               {{"email", "demo@sorvani.test"}, {"password", "Demo1234!"}, {"deviceId", "replay"}});
  ASSERT_EQ(login.status, 200) << login.body.dump();
  auto options = ApiClient::clientOptions(backend.baseUrl());
  // Bounds how long a submission waits for an answer that does not come.
  options.receiveTimeout = 3s;
  auto client = http::HttpClient::create(options);
  auto interceptor = std::make_shared<ApiInterceptor>(std::make_shared<TokenStore>(login.body["accessToken"]));
  interceptor->attach(client);
  client->addInterceptor(interceptor);
  client->addInterceptor(std::make_shared<NetworkErrorInterceptor>());

  const std::vector<std::string> endpoints = {"/api/listening/submit", "/api/reading/submit",
                                              "/api/sprachbausteine/submit", "/api/writing/submit",
                                              "/api/speaking/evaluate"};
  std::vector<std::string> ids;
  StoreJson queueText = StoreJson::array();
  for (int i = 0; i < 500; ++i) {
    OfflineSubmitQueueItem item;
    item.attemptId = newAttemptId();
    item.module = "reading";
    item.endpoint = endpoints[i % endpoints.size()];
    // Scores run from 0 to 100 and start over: item 100 has 100, item 101 has 0.
    item.body = {{"attemptId", item.attemptId}, {"localScore", i % 101}};
    item.queuedAtIso = "2025-01-01T00:00:00.000Z";
    ids.push_back(item.attemptId);
    queueText.push_back(item.toJson());
  }
  // The queue is written to the preferences in one go, in its stored form, instead of through 500
  // enqueues.
  prefs().setString(OfflineSubmitQueue::kKey, queueText.dump());

  // Switched on after the login, so that the login cannot be cut. The seed is fixed.
  backend.post("/__dev/submissions/chaos",
               {{"dropBeforeStore", 0.04}, {"dropAfterStore", 0.04}, {"serverError", 0.03}, {"seed", 20250101}});

  OfflineSubmitQueueReplayer replayer([client]() { return flushOfflineSubmitQueue(client, OfflineSubmitQueue()); });
  OfflineSubmitQueueReconnectTrigger trigger([&replayer] { replayer.trigger(); });

  int reconnections = 0;
  // The cap ends a run whose queue does not drain; the emptiness check after the loop then fails.
  while (!OfflineSubmitQueue().loadNow().empty() && reconnections < 1000) {
    ++reconnections;
    trigger.onConnectivityStatus(true);
    trigger.onOnlineChanged(false, true);
    // The count is compared as well as running(), since a replay that has not begun yet is not
    // running either.
    ASSERT_TRUE(
        async::runUntil([&] { return replayer.replaysStarted() == reconnections && !replayer.running(); }, 60s));
  }
  // Lets a surplus replay start, if one was requested, before the count is checked.
  async::drainPending();

  EXPECT_TRUE(OfflineSubmitQueue().loadNow().empty());
  EXPECT_EQ(replayer.replaysStarted(), reconnections);  // the two triggers shared each replay
  auto log = backend.get("/__dev/submissions");
  std::map<std::string, int> storedTimes;
  // Counting by id shows both faults: a lost attempt reads 0 below, a doubled one 2. The size
  // check before it rules out ids that were not queued.
  for (auto& entry : log["stored"]) ++storedTimes[entry["attemptId"].get<std::string>()];
  EXPECT_EQ(storedTimes.size(), ids.size());
  for (const auto& id : ids) EXPECT_EQ(storedTimes[id], 1) << id;
  // Answers lost after storing came back as "ATTEMPT_ID_TAKEN" and still left the queue.
  EXPECT_GT(log["taken"].get<int>(), 0);
  // More than one round proves that failures did interrupt a replay; a single clean pass would
  // have tested nothing.
  EXPECT_GT(reconnections, 1);
  RecordProperty("reconnections", reconnections);
}

}  // namespace
}  // namespace sorvani::app::testing
