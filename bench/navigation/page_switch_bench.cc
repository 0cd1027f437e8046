// page_switch_bench [--switches N] [--a11y]
//
// A learner who moves between pages all day: the built bundle, signed in against
// tools/dev-backend, goes from the practice hub to each module hub in turn and back, by
// clicks through the X server. At checkpoints it prints the app's heap in use (malloc's
// own figure, through the state probe), the free memory malloc holds and the resident
// set. Each page has been visited after the first dozen switches, so from there on the
// heap should stay flat. --a11y: with the accessibility bridge on, as on a desktop where
// the accessibility bus runs (the tests' driver starts the app without it).
//
// Every wait is for a state, never for a stretch of time, so a loaded machine only slows
// the run down: a switch is done once the route is the new one and its page has taken the
// old one's place; a click goes to a control once it holds still; a checkpoint reads the
// heap once it has stopped changing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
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

// The route shows its own page: the view swaps pages a turn after the router moved, and
// until then the old page (and the shell's old items) still take the clicks.
bool shown(const AppState& s, const std::string& route, const std::string& pageBefore) {
  return s.route == route && !s.page.empty() && s.page != pageBefore;
}

// Clicks `control` and waits until `route` is shown; false (with what the app showed and
// whether the click reached the control) when it is not within `limit`.
bool open(RealApp& app, const char* control, const std::string& route, int n, std::chrono::seconds limit = 20s) {
  const std::string pageBefore = app.state().page;
  const unsigned long seq = app.lastEventSeq();
  app.click(control);
  if (app.waitFor([&](const AppState& s) { return shown(s, route, pageBefore); }, limit)) return true;
  bool reached = false;
  for (const auto& e : app.events(seq))
    reached = reached ||
              (e.value("signal", "") == "clicked" && (e.value("name", "") == control || e.value("id", "") == control));
  const AppState s = app.state();
  std::fprintf(stderr, "switch %d: %s did not open; on %s, page %s (was %s); the click %s %s\n", n, route.c_str(),
               s.route.c_str(), s.page.c_str(), pageBefore.c_str(), reached ? "reached" : "never reached", control);
  return false;
}

// Whatever a page left queued (idle rebuilds, late answers) has run: the heap reads the
// same three times in a row.
AppMemory settledMemory(RealApp& app) {
  AppMemory m = app.memory();
  for (int same = 0, reads = 0; same < 2 && reads < 500; ++reads) {
    AppMemory next = app.memory();
    same = next.heapInUse == m.heapInUse ? same + 1 : 0;
    m = next;
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  int switches = 400;
  bool a11y = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--a11y")) a11y = true;
  }
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--switches")) switches = std::max(2, std::atoi(argv[++i]));
  }
  std::vector<int> checkpoints = {12, 50, 100, 200, 300, 400};
  std::erase_if(checkpoints, [&](int c) { return c > switches; });
  if (checkpoints.empty() || checkpoints.back() != switches) checkpoints.push_back(switches);

  DevBackend backend;
  AppOptions options{.apiBaseUrl = backend.baseUrl()};
  if (a11y) options.env.emplace(std::string("NO_AT_BRIDGE"), std::string("0"));
  auto app = std::make_unique<RealApp>(options);
  // The first page (the slides on a first start) is up before the consent banner is answered.
  app->waitControl(app->state().route == "/app-intro" ? "app-intro-skip" : "onboarding-sign-in", 30s);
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
  if (!open(*app, "Üben", "/ueben", 0)) return 1;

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
    if (!open(*app, out ? hub.card : "Üben", out ? hub.route : "/ueben", n)) return 1;
    if (next < checkpoints.size() && n == checkpoints[next]) {
      rows.push_back({n, settledMemory(*app), std::chrono::duration<double>(Clock::now() - t0).count()});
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
