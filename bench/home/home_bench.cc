// home_bench [--runs N] [--latency MS]
//
// What the learner waits for before the dashboard, through the built bundle against
// tools/dev-backend (the probe is asked every few ms; the figures include its rounds):
//   - sign-in: Return on the sign-in form -> the dashboard's figures painted (no cache: the
//     sign-in wipes it), with the back end answering at once and with --latency added to
//     the progress request;
//   - start: a signed-in app started again -> the dashboard painted, with the cached copy of
//     the last answer and without it, both with the latency added (the cache is shown at
//     once, the request runs behind it).
// Medians and extremes in ms.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "e2e/e2e_flows.h"

using namespace sorvani::testing;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

bool dashboardShown(const AppState& s) {
  for (const auto& t : s.texts)
    if (t.id == "home-streak" && !t.visible.empty()) return true;
  return false;
}

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

struct Series {
  const char* name;
  std::vector<double> ms;
};

void report(const Series& s) {
  if (s.ms.empty()) {
    std::printf("%-44s no sample\n", s.name);
    return;
  }
  auto v = s.ms;
  std::sort(v.begin(), v.end());
  std::printf("%-44s median %7.0f ms  min %7.0f  max %7.0f  (n=%zu)\n", s.name, v[v.size() / 2], v.front(), v.back(),
              v.size());
}

// Removes the cached progress from the app's preference file (the app is not running).
void dropCachedProgress(const fs::path& home) {
  for (const auto& e : fs::recursive_directory_iterator(home)) {
    if (e.path().filename() != "preferences.json") continue;
    std::ifstream in(e.path());
    auto j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object()) continue;
    j.erase("zarn_progress_me_cache_v1");
    std::ofstream(e.path()) << j.dump();
  }
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  int latency = 150;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--latency")) latency = std::max(0, std::atoi(argv[++i]));
  }
  DevBackend backend;
  Series signInFast{"sign-in -> dashboard (no cache)"};
  Series signInSlow{"sign-in -> dashboard (no cache, +latency)"};
  Series startCached{"start -> dashboard (cache, +latency)"};
  Series startUncached{"start -> dashboard (no cache, +latency)"};
  auto home = fs::temp_directory_path() / ("home-bench-" + std::to_string(::getpid()));
  for (int r = 0; r < runs; ++r) {
    for (bool slow : {false, true}) {
      backend.reset();
      fs::remove_all(home);
      fs::create_directories(home);
      if (slow) backend.fault({{"path", "/api/progress/me"}, {"delayMs", latency}});
      {
        auto app = std::make_unique<RealApp>(AppOptions{.apiBaseUrl = backend.baseUrl(), .home = home});
        app->waitStill();
        declineConsent(*app);
        if (app->state().route == "/app-intro") {
          app->click("app-intro-skip");
          app->waitRoute("/");
        }
        app->click("onboarding-sign-in");
        app->waitRoute("/login");
        app->click("login-email");
        app->type(kDemoEmail);
        app->click("login-password");
        app->type(kDemoPassword);
        auto t0 = Clock::now();
        app->enter();
        if (app->waitFor(dashboardShown, std::chrono::seconds(30)))
          (slow ? signInSlow : signInFast).ms.push_back(msSince(t0));
        app->waitStill();
      }
      if (!slow) continue;
      // Started again while signed in: first with the cache the sign-in left, then without.
      for (bool cached : {true, false}) {
        if (!cached) dropCachedProgress(home);
        backend.fault({{"path", "/api/progress/me"}, {"delayMs", latency}});
        auto t0 = Clock::now();
        RealApp app(AppOptions{.apiBaseUrl = backend.baseUrl(), .home = home, .clearKeyring = false});
        if (app.waitFor(dashboardShown, std::chrono::seconds(30)))
          (cached ? startCached : startUncached).ms.push_back(msSince(t0));
        app.waitStill();
      }
    }
  }
  fs::remove_all(home);
  report(signInFast);
  report(signInSlow);
  report(startCached);
  report(startUncached);
  return 0;
}
