#pragma once
// Whether the internet is reachable: a HEAD probe of one address (3 s, status 200 only),
// repeated 10 s after each check while anybody listens and at once when the desktop's
// network manager reports a change. Only changes are published. The repeat goes on while the
// window is minimised or covered: a lost connection is noticed within the same time whether
// the learner looks or not.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <utility>  // before stream.h, which uses std::exchange

#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/task.h"
#include "sorvani/async/timer.h"

namespace sorvani::app {

enum class ConnectivityStatus { connected, disconnected };

// The desktop's network manager, behind an interface so tests can simulate it.
class NetworkMonitorSource {
 public:
  virtual ~NetworkMonitorSource() = default;
  // fn runs on every reported change of connectivity until the subscription ends.
  virtual async::Subscription onChange(std::function<void()> fn) = 0;
};

// GNetworkMonitor (NetworkManager over D-Bus on the desktop, netlink otherwise).
std::shared_ptr<NetworkMonitorSource> gioNetworkMonitor();

// One HEAD request outside the API client: true only for status 200 within the time-out.
async::Task<bool> probeReachability(std::string url, std::chrono::milliseconds timeout);

// SORVANI_PROBE_URL of the environment (the end-to-end tests), else the build setting.
std::string defaultProbeUrl();

class ConnectivityChecker {
 public:
  struct Options {
    std::string probeUrl = defaultProbeUrl();
    std::chrono::milliseconds timeout{3000};
    std::chrono::milliseconds interval{10000};
  };
  ConnectivityChecker(Options options, std::shared_ptr<NetworkMonitorSource> monitor);
  ~ConnectivityChecker();
  ConnectivityChecker(const ConnectivityChecker&) = delete;
  ConnectivityChecker& operator=(const ConnectivityChecker&) = delete;

  // The first listener starts the checks; when the last one leaves they stop and the last
  // status is forgotten.
  [[nodiscard]] async::Subscription listen(std::function<void(ConnectivityStatus)> fn);

  std::optional<ConnectivityStatus> lastStatus() const { return last_; }
  // Checks finished so far (tests wait on it).
  std::uint64_t completedChecks() const { return completed_; }

 private:
  void start();
  void watchMonitor();
  void stop();
  void checkNow();
  static async::Task<void> runCheck(ConnectivityChecker* self, std::uint64_t generation, async::LivenessToken alive);
  void removeListener(std::uint64_t id);

  Options options_;
  std::shared_ptr<NetworkMonitorSource> monitor_;
  std::map<std::uint64_t, std::shared_ptr<std::function<void(ConnectivityStatus)>>> listeners_;
  std::uint64_t nextId_ = 1;
  std::uint64_t generation_ = 0;  // a check whose generation is stale is ignored
  std::uint64_t completed_ = 0;
  std::optional<ConnectivityStatus> last_;
  async::Subscription monitorSub_;
  async::Timer next_;
  async::Liveness liveness_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace sorvani::app
