// page_switch_bench [--switches N] [--settle MS] [--a11y]
//
// A learner who moves between pages all day: the built bundle, signed in against
// tools/dev-backend, goes from the practice hub to each module hub in turn and back, by
// clicks through the X server. At checkpoints it prints the app's heap in use (malloc's
// own figure, through the state probe), the free memory malloc holds and the resident
// set. Each page has been visited after the first dozen switches, so from there on the
// heap should stay flat. --a11y: with the accessibility bridge on, as on a desktop where
// the accessibility bus runs (the tests' driver starts the app without it).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_flows.h"

using namespace sorvani::testing;
using Clock = std::chrono::steady_clock;

namespace {

struct Hub {
  const char* card;
  const char* route;
};

// The cards of the practice hub, in its order.
constexpr Hub kHubs[] = {{"ueben-card-schreiben", "/writing"}, {"ueben-card-hoeren", "/listening"},
                         {"ueben-card-lesen", "/reading"},     {"ueben-card-sprachbausteine", "/sprachbausteine"},
                         {"ueben-card-sprechen", "/speaking"}, {"ueben-card-enrich", "/enrich"}};

double mib(long bytes) { return bytes / (1024.0 * 1024.0); }

}  // namespace

int main(int argc, char** argv) {
  int switches = 400;
  int settleMs = 400;
  bool a11y = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--a11y")) a11y = true;
  }
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--switches")) switches = std::max(2, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--settle")) settleMs = std::max(0, std::atoi(argv[++i]));
  }
  std::vector<int> checkpoints = {12, 50, 100, 200, 300, 400};
  std::erase_if(checkpoints, [&](int c) { return c > switches; });
  if (checkpoints.empty() || checkpoints.back() != switches) checkpoints.push_back(switches);

  DevBackend backend;
  AppOptions options{.apiBaseUrl = backend.baseUrl()};
  if (a11y) options.env.emplace(std::string("NO_AT_BRIDGE"), std::string("0"));
  auto app = std::make_unique<RealApp>(options);
  app->waitStill();
  declineConsent(*app);
  if (app->state().route == "/app-intro") {
    app->click("app-intro-skip");
    app->waitRoute("/");
  }
  signInFromWelcome(*app);
  if (app->state().route != "/home") {
    std::fprintf(stderr, "not signed in; on %s\n", app->state().route.c_str());
    return 1;
  }
  app->click("Üben");
  if (!app->waitRoute("/ueben", 20s)) {
    std::fprintf(stderr, "the practice hub did not open; on %s\n", app->state().route.c_str());
    return 1;
  }
  app->waitStill(5s, 300ms);

  struct Row {
    int at;
    AppMemory m;
    double seconds;
  };
  std::vector<Row> rows;
  const auto t0 = Clock::now();
  std::size_t next = 0;
  for (int n = 1; n <= switches; ++n) {
    // Odd switches leave the practice hub for the next module hub, even ones come back.
    const Hub& hub = kHubs[((n - 1) / 2) % std::size(kHubs)];
    const bool out = n % 2 == 1;
    if (out) app->click(hub.card);
    else app->click("Üben");
    const std::string route = out ? hub.route : "/ueben";
    if (!app->waitRoute(route, 20s)) {
      std::fprintf(stderr, "switch %d: %s did not open; on %s\n", n, route.c_str(), app->state().route.c_str());
      return 1;
    }
    app->waitStill(5s, 120ms);
    if (next < checkpoints.size() && n == checkpoints[next]) {
      // Whatever a page left queued (idle rebuilds, late answers) has run by now.
      std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
      app->waitStill(5s, 120ms);
      rows.push_back({n, app->memory(), std::chrono::duration<double>(Clock::now() - t0).count()});
      ++next;
    }
  }

  std::printf(
      "page_switch_bench: %d switches, practice hub <-> %zu module hubs in turn, 1280x720, accessibility "
      "bridge %s\n",
      switches, std::size(kHubs), a11y ? "on" : "off");
  std::printf("%9s  %14s  %15s  %9s  %22s  %8s\n", "switches", "heap in use MiB", "heap free MiB", "RSS MiB",
              "heap KiB/switch since", "elapsed s");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    char growth[40] = "";
    if (i > 0) {
      const auto& p = rows[i - 1];
      std::snprintf(growth, sizeof growth, "%+8.1f (from %d)", (r.m.heapInUse - p.m.heapInUse) / 1024.0 / (r.at - p.at),
                    p.at);
    }
    std::printf("%9d  %14.2f  %15.2f  %9.1f  %22s  %8.1f\n", r.at, mib(r.m.heapInUse), mib(r.m.heapFree),
                r.m.rssKb / 1024.0, growth, r.seconds);
  }
  // After every page has been visited: the part that should be flat.
  auto at = [&](int n) -> const Row* {
    for (const auto& r : rows)
      if (r.at == n) return &r;
    return nullptr;
  };
  if (const Row* a = at(50), *b = rows.empty() ? nullptr : &rows.back(); a && b && b->at > a->at) {
    std::printf("after warm-up (%d -> %d): heap %+.1f KiB per switch, RSS %+.1f KiB per switch\n", a->at, b->at,
                (b->m.heapInUse - a->m.heapInUse) / 1024.0 / (b->at - a->at),
                static_cast<double>(b->m.rssKb - a->m.rssKb) / (b->at - a->at));
  }
  return 0;
}
