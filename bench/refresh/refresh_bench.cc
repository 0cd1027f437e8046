// 100 concurrent requests all meet 401 "INVALID_ACCESS_TOKEN": one refresh call, 100
// repeats with the new token. The server (in this process, on loopback) holds the refresh
// answer until every 401 has been handled, so the refresh is shared by all of them.
//
//   refresh_bench [requests=100] [rounds=5]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/network/api_client.h"
#include "network/memory_token_store.h"
#include "sorvani/async/run.h"
#include "support/loopback_server.h"

using namespace sorvani;
using namespace std::chrono_literals;
using sorvani::testing::Exchange;

int main(int argc, char** argv) {
  const int requests = argc > 1 ? std::atoi(argv[1]) : 100;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  std::vector<double> walls;
  bool allOk = true;

  // Each round has its own server, token store and client, so it starts from the old token and
  // with counts at zero.
  for (int round = 0; round < rounds; ++round) {
    testing::LoopbackServer server;
    int unauthorized = 0;
    std::shared_ptr<Exchange> held;
    server.on("/api/data", [&](Exchange& x) {
      if (x.header("Authorization") == "Bearer new") {
        x.reply(200, {{"ok", true}});
      } else {
        ++unauthorized;
        x.reply(401, {{"statusCode", 401}, {"message", "INVALID_ACCESS_TOKEN"}, {"error", "Unauthorized"}});
      }
    });
    // Nothing is answered here: the exchange is kept until the main loop below replies to it.
    server.on("/api/auth/refresh", [&](Exchange& x) { held = x.hold(); });

    auto store = std::make_shared<testing::MemoryTokenStore>();
    store->access = "old";
    store->refresh = "r1";
    app::ApiClient api(server.baseUrl(), store);

    int done = 0;
    int succeeded = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < requests; ++i) {
      // The lambda captures nothing and takes all it needs as parameters, because those are copied
      // into the coroutine's frame, while captures would vanish with the temporary lambda at the
      // end of this statement.
      async::spawn([](std::shared_ptr<http::HttpClient> c, int* done, int* ok) -> async::Task<void> {
        try {
          auto r = co_await c->get("/api/data");
          if (r.data.value("ok", false)) ++*ok;
        } catch (...) {
        }
        // A failed request counts as done too, so the wait below can end; it shows up as a missing
        // success.
        ++*done;
      }(api.client(), &done, &succeeded));
    }
    async::runUntil([&] { return unauthorized == requests && held; }, 60s);
    // The server counts a 401 as it sends it. This lets the client work through what has already
    // arrived before the refresh is answered.
    async::drainPending();
    held->reply(200, {{"accessToken", "new"}, {"refreshToken", "r2"}});
    async::runUntil([&] { return done == requests; }, 60s);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    walls.push_back(ms);

    const auto refreshes = server.callsTo("/api/auth/refresh").size();
    std::size_t repeats = 0;
    for (const auto& c : server.callsTo("/api/data"))
      if (c.headers.count("authorization") && c.headers.at("authorization") == "Bearer new") ++repeats;
    // With 100 requests, a good round has one refresh, 100 calls with the new token and 100
    // successes.
    const bool ok = refreshes == 1 && repeats == static_cast<std::size_t>(requests) && succeeded == requests;
    allOk = allOk && ok;
    std::printf("round %d: %d requests, %zu refresh call(s), %zu repeats, %d succeeded, wall %.1f ms%s\n", round + 1,
                requests, refreshes, repeats, succeeded, ms, ok ? "" : "  <-- WRONG");
  }
  std::sort(walls.begin(), walls.end());
  // With 5 rounds the median is the third time; with an even number it is the upper of the middle
  // two.
  std::printf("wall time: min %.1f ms, median %.1f ms, max %.1f ms\n", walls.front(), walls[walls.size() / 2],
              walls.back());
  // One bad round is enough to make the exit status 1.
  return allOk ? 0 : 1;
}
