// Reachability against a real loopback server: which answers count as connected, how the
// checker publishes, and how it reacts to the (simulated) network manager.

#include <gtest/gtest.h>

#include <memory>

#include "app/foundation/connectivity/connectivity_checker.h"
#include "app/foundation/connectivity/connectivity_providers.h"
#include "sorvani/async/run.h"
#include "sorvani/async/timer.h"
#include "support/loopback_server.h"

using namespace sorvani::app;
namespace async = sorvani::async;
namespace container = sorvani::container;
using sorvani::testing::Exchange;
using sorvani::testing::LoopbackServer;
using namespace std::chrono_literals;

namespace {

// Tests how a HEAD probe becomes a connection status and how the checker publishes it. The first
// listener makes the checker subscribe to the monitor and probe the server; later probes come from
// the schedule or from a reported change, and only a changed status reaches the listeners. The
// loopback server controls the answers and the fake monitor stands in for the network manager. The
// recheck interval decides what a test can prove: 20 ms exercises the schedule, while an hour
// leaves reported changes as the only cause of a new check.
class FakeMonitor : public NetworkMonitorSource {
 public:
  // Keeps one callback, so a second subscription would replace the first. Ending the subscription
  // clears it through this object, which therefore has to outlive the subscription.
  async::Subscription onChange(std::function<void()> fn) override {
    fn_ = std::move(fn);
    ++subscribed_;
    return async::Subscription([this] { fn_ = nullptr; });
  }
  void reportChange() {
    if (fn_) fn_();
  }
  bool subscribed() const { return static_cast<bool>(fn_); }
  // Counts all subscriptions ever made and does not go down when one ends, so a resubscription can
  // be told from one that simply stayed.
  int subscriptions() const { return subscribed_; }

 private:
  std::function<void()> fn_;
  int subscribed_ = 0;
};

// A server whose /health answer the test switches.
struct ProbeServer {
  LoopbackServer server;
  int status = 200;
  // Holds requests that are still waiting for an answer, so that a test can reply to them later.
  std::vector<std::shared_ptr<Exchange>> held;
  bool hold = false;
  ProbeServer() {
    // Status and hold are read when a request arrives, so a change applies from the next probe on.
    // The handler points to this object, which must therefore stay where it was built.
    server.on("/health", [this](Exchange& ex) {
      if (hold) held.push_back(ex.hold());
      else ex.replyRaw(status, "text/plain", "");
    });
  }
  std::string url() const { return server.baseUrl() + "/health"; }
};

// Lets a server pick a free port and then destroys it, which leaves an address where nothing
// listens.
std::string closedPortUrl() {
  int port;
  {
    LoopbackServer gone;
    port = gone.port();
  }
  return "http://127.0.0.1:" + std::to_string(port) + "/health";
}

}  // namespace

TEST(Reachability, OnlyA200InTimeCountsAsReachable) {
  LoopbackServer server;
  server.on("/ok", [](Exchange& ex) { ex.replyRaw(200, "text/plain", ""); });
  server.on("/nocontent", [](Exchange& ex) { ex.replyRaw(204, "text/plain", ""); });
  server.on("/error", [](Exchange& ex) { ex.replyRaw(500, "text/plain", "boom"); });
  server.on("/redirect", [](Exchange& ex) {
    ex.setHeader("Location", "/ok");
    ex.replyRaw(302, "text/plain", "");
  });
  std::vector<std::shared_ptr<Exchange>> held;
  async::Timer lateAnswer;
  server.on("/late", [&](Exchange& ex) {
    auto h = ex.hold();
    held.push_back(h);
    // The late row gives up after 3 s, so this answer arrives about one second into the silent
    // row. It must not count for that probe either.
    lateAnswer.once(4s, [h] { h->replyRaw(200, "text/plain", ""); });  // after the 3 s time-out
  });
  // The request is kept open without an answer, so only the time-out can end the probe.
  server.on("/silent", [&](Exchange& ex) { held.push_back(ex.hold()); });

  struct Case {
    std::string url;
    bool reachable;
  };
  const auto base = server.baseUrl();
  // The redirect leads to "/ok", so a probe that followed it would wrongly report true. The last
  // row has line breaks inside the address and must be turned down like any other malformed one.
  for (const auto& c : std::vector<Case>{{base + "/ok", true},
                                         {base + "/nocontent", false},
                                         {base + "/error", false},
                                         {base + "/redirect", false},  // the answer itself must be 200
                                         {base + "/late", false},
                                         {base + "/silent", false},
                                         {closedPortUrl(), false},
                                         {"not an address", false},
                                         {base + "/ok HTTP/1.1\r\nHost: x\r\n\r\nHEAD /ok", false}}) {
    EXPECT_EQ(async::runUntilDone(probeReachability(c.url, 3000ms)), c.reachable) << c.url;
  }
  for (const auto& call : server.calls()) EXPECT_EQ(call.method, "HEAD") << call.path;
  // The first row guarantees at least one call to "/ok", so front() has an element.
  EXPECT_TRUE(server.callsTo("/ok").front().headers.count("authorization") == 0);
}

TEST(Reachability, StartingOfflineGivesDisconnectedAndTheOfflineFlag) {
  auto monitor = std::make_shared<FakeMonitor>();
  auto checker =
      std::make_shared<ConnectivityChecker>(ConnectivityChecker::Options{closedPortUrl(), 500ms, 10s}, monitor);
  container::Container c({connectivityCheckerProvider.overrideWithValue(checker)});
  std::vector<bool> offline;
  auto sub = c.listen(
      isOfflineProvider, [&](const bool*, const bool& v) { offline.push_back(v); }, true);
  EXPECT_EQ(offline, std::vector<bool>{false});  // before the first check: no offline banner
  EXPECT_TRUE(c.read(isOnlineProvider).isLoading());
  ASSERT_TRUE(async::runUntil([&] { return checker->completedChecks() >= 1; }));
  const auto& online = c.read(isOnlineProvider);
  // A failed probe is a normal result with the value false, not an error state of the provider.
  ASSERT_TRUE(online.hasValue());
  EXPECT_FALSE(online.value());
  EXPECT_EQ(offline, (std::vector<bool>{false, true}));
}

TEST(Reachability, PublishesOnlyChangesAndRechecksOnSchedule) {
  ProbeServer probe;
  auto monitor = std::make_shared<FakeMonitor>();
  ConnectivityChecker checker({probe.url(), 1000ms, 20ms}, monitor);
  std::vector<ConnectivityStatus> events;
  auto sub = checker.listen([&](ConnectivityStatus s) { events.push_back(s); });
  EXPECT_TRUE(monitor->subscribed());
  // Four finished checks with one event show that repeated equal results are not published.
  ASSERT_TRUE(async::runUntil([&] { return checker.completedChecks() >= 4; }));
  EXPECT_EQ(events, std::vector<ConnectivityStatus>{ConnectivityStatus::connected});  // steady: one event

  // A lost connection is noticed by the next scheduled check.
  probe.status = 500;
  // No change is reported to the monitor, so the schedule alone has to find the new answer.
  ASSERT_TRUE(async::runUntil([&] { return events.size() == 2; }));
  EXPECT_EQ(events.back(), ConnectivityStatus::disconnected);
  probe.status = 200;
  ASSERT_TRUE(async::runUntil([&] { return events.size() == 3; }));
  EXPECT_EQ(events.back(), ConnectivityStatus::connected);
}

TEST(Reachability, NetworkManagerChangeChecksAtOnce) {
  ProbeServer probe;
  auto monitor = std::make_shared<FakeMonitor>();
  ConnectivityChecker checker({probe.url(), 1000ms, std::chrono::hours(1)}, monitor);
  std::vector<ConnectivityStatus> events;
  auto sub = checker.listen([&](ConnectivityStatus s) { events.push_back(s); });
  ASSERT_TRUE(async::runUntil([&] { return events.size() == 1; }));

  probe.status = 204;
  monitor->reportChange();  // the scheduled check is an hour away: only this one can see it
  ASSERT_TRUE(async::runUntil([&] { return events.size() == 2; }));
  EXPECT_EQ(events.back(), ConnectivityStatus::disconnected);
  // One check from the first listener and one from the reported change.
  EXPECT_EQ(checker.completedChecks(), 2u);

  // A slow probe superseded by a newer change does not publish a stale answer.
  probe.hold = true;
  monitor->reportChange();
  ASSERT_TRUE(async::runUntil([&] { return probe.held.size() == 1; }));
  // Switched back before the next change, so the newer probe is answered at once while the older
  // one still waits.
  probe.hold = false;
  probe.status = 200;
  monitor->reportChange();
  ASSERT_TRUE(async::runUntil([&] { return events.size() == 3; }));
  // The old probe now gets its failing answer. If it were published, the last event would be
  // disconnected, so the loop runs a little longer to give it the chance.
  probe.held.front()->replyRaw(500, "text/plain", "");
  async::runUntil([] { return false; }, 100ms);
  EXPECT_EQ(events.back(), ConnectivityStatus::connected);
}

// The first listener starts the first check and the network manager's subscription at once;
// the probe names its host and nothing else.
TEST(Reachability, TheFirstListenerChecksAtOnceWithoutExtraHeaders) {
  ProbeServer probe;
  auto monitor = std::make_shared<FakeMonitor>();
  ConnectivityChecker checker({probe.url(), 1000ms, std::chrono::hours(1)}, monitor);
  std::vector<ConnectivityStatus> events;
  auto sub = checker.listen([&](ConnectivityStatus s) { events.push_back(s); });
  EXPECT_TRUE(monitor->subscribed());
  ASSERT_TRUE(async::runUntil([&] { return events.size() == 1; }));
  EXPECT_EQ(events.front(), ConnectivityStatus::connected);
  // Subscribing to the monitor does not cause a second probe next to the first.
  ASSERT_EQ(probe.server.calls().size(), 1u);
  const auto& call = probe.server.calls().front();
  EXPECT_EQ(call.method, "HEAD");
  std::vector<std::string> names;
  for (const auto& [name, value] : call.headers) names.push_back(name);
  EXPECT_EQ(names, std::vector<std::string>{"host"});
}

TEST(Reachability, LastListenerLeavingStopsAndForgets) {
  ProbeServer probe;
  auto monitor = std::make_shared<FakeMonitor>();
  ConnectivityChecker checker({probe.url(), 1000ms, 20ms}, monitor);
  std::vector<ConnectivityStatus> first, second;
  {
    auto a = checker.listen([&](ConnectivityStatus s) { first.push_back(s); });
    auto b = checker.listen([&](ConnectivityStatus s) { second.push_back(s); });
    ASSERT_TRUE(async::runUntil([&] { return !first.empty(); }));
    EXPECT_EQ(first, second);  // every listener sees the same events
  }
  EXPECT_FALSE(monitor->subscribed());
  EXPECT_FALSE(checker.lastStatus().has_value());
  auto stoppedAt = checker.completedChecks();
  // 200 ms would be room for about ten checks at the 20 ms interval, so an unchanged count means
  // the schedule has stopped.
  async::runUntil([] { return false; }, 200ms);
  EXPECT_EQ(checker.completedChecks(), stoppedAt);

  // A new first listener starts over and hears the status again.
  std::vector<ConnectivityStatus> again;
  auto c = checker.listen([&](ConnectivityStatus s) { again.push_back(s); });
  ASSERT_TRUE(async::runUntil([&] { return !again.empty(); }));
  // The status was connected before the stop as well. It is published again only because the last
  // status was forgotten.
  EXPECT_EQ(again.front(), ConnectivityStatus::connected);
  // The two earlier listeners shared one subscription and the new one started another: 1 + 1 = 2.
  EXPECT_EQ(monitor->subscriptions(), 2);
}
