// The offline queue is replayed on reconnection: by the status stream's connected events
// (the first one included) and by the online flag going from false to true.

#include <gtest/gtest.h>

#include <memory>

#include "app/sync/offline_submit_providers.h"
#include "app/foundation/connectivity/connectivity_checker.h"
#include "app/foundation/connectivity/connectivity_providers.h"
#include "app/foundation/providers/offline_submit_queue_reconnect_binder.h"
#include "sorvani/async/run.h"
#include "support/loopback_server.h"

using namespace sorvani::app;
namespace async = sorvani::async;
namespace container = sorvani::container;
using sorvani::testing::Exchange;
using sorvani::testing::LoopbackServer;
using namespace std::chrono_literals;

namespace {
class SwitchableMonitor : public NetworkMonitorSource {
 public:
  async::Subscription onChange(std::function<void()> fn) override {
    fn_ = std::move(fn);
    return async::Subscription([this] { fn_ = nullptr; });
  }
  void reportChange() {
    if (fn_) fn_();
  }

 private:
  std::function<void()> fn_;
};
}  // namespace

TEST(OfflineQueueReconnectBinder, ReplaysAtStartOnlineAndOnEveryReconnection) {
  LoopbackServer server;
  int status = 200;
  server.on("/health", [&](Exchange& ex) { ex.replyRaw(status, "text/plain", ""); });
  auto monitor = std::make_shared<SwitchableMonitor>();
  auto checker = std::make_shared<ConnectivityChecker>(
      ConnectivityChecker::Options{server.baseUrl() + "/health", 1000ms, 10s}, monitor);
  int replays = 0;
  std::function<async::Task<void>()> flusher = [&replays]() -> async::Task<void> {
    ++replays;
    co_return;
  };
  container::Container c({connectivityCheckerProvider.overrideWithValue(checker),
                          offlineSubmitQueueFlusherProvider.overrideWithValue(flusher)});
  auto keep = c.listen(
      offlineSubmitQueueReconnectBinderProvider, [](const bool*, const bool&) {}, true);

  // Starting online: the first connected event replays; loading -> true is no change of a known value.
  ASSERT_TRUE(async::runUntil([&] { return checker->completedChecks() >= 1; }));
  async::drainPending();
  EXPECT_EQ(replays, 1);

  status = 500;
  monitor->reportChange();
  ASSERT_TRUE(async::runUntil([&] { return c.read(isOfflineProvider); }));
  async::drainPending();
  EXPECT_EQ(replays, 1);  // going offline replays nothing

  status = 200;
  monitor->reportChange();
  ASSERT_TRUE(async::runUntil([&] { return !c.read(isOfflineProvider); }));
  async::drainPending();
  EXPECT_EQ(replays, 3);  // both triggers fire on one reconnection (the flusher is single-flight)
}
