// Small JSON GETs per second through ApiClient (bearer from the token store, JSON headers,
// HTML guard, error mapping), one at a time and 16 at once, against the dev back end and
// against a server in this process.
//
//   http_bench [requests=3000]

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/network/api_client.h"
#include "network/memory_token_store.h"
#include "sorvani/async/run.h"
#include "support/dev_backend.h"
#include "support/loopback_server.h"

using namespace sorvani;
using namespace std::chrono_literals;

namespace {

// `total` GETs with at most `inFlight` running; returns requests per second.
double measure(app::ApiClient& api, const std::string& path, int total, int inFlight, int& failures) {
  int started = 0;
  int finished = 0;
  failures = 0;
  // Held in a std::function because each finished request calls it again through a pointer, which
  // is how the next request gets started.
  std::function<void()> launch;
  launch = [&] {
    // started - finished is the number now running. With total 3000 and inFlight 16 the first call
    // starts 16; each later call finds 15 running and starts one more, until started reaches 3000.
    while (started < total && started - finished < inFlight) {
      ++started;
      // Everything the coroutine needs comes in as a parameter, which is copied into its frame.
      // Captures would live in the lambda object, which is gone once this statement ends, while
      // the request is still waiting.
      async::spawn([](std::shared_ptr<http::HttpClient> c, std::string p, int* finished, int* failures,
                      std::function<void()>* again) -> async::Task<void> {
        try {
          auto r = co_await c->get(p);
          if (!r.data.is_object()) ++*failures;
        } catch (...) {
          ++*failures;
        }
        // Counted before launching again: otherwise the finished request would still fill its
        // slot, and with inFlight 1 no further request would ever start. Failed requests count as
        // finished too, so the wait below can end.
        ++*finished;
        (*again)();
      }(api.client(), path, &finished, &failures, &launch));
    }
  };
  const auto t0 = std::chrono::steady_clock::now();
  launch();
  async::runUntil([&] { return finished == total; }, 300s);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return total / s;
}

void report(const char* server, app::ApiClient& api, const std::string& path, int total) {
  int failures = 0;
  // measure() sets failures back to zero on entry, so failures among these 200 requests don't show
  // in the printed rows.
  measure(api, path, 200, 16, failures);  // warm up connections
  for (int inFlight : {1, 16}) {
    const double rps = measure(api, path, total, inFlight, failures);
    std::printf("%-22s %2d in flight: %8.0f requests/s (%d requests, %d failed)\n", server, inFlight, rps, total,
                failures);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int total = argc > 1 ? std::atoi(argv[1]) : 3000;

  {
    testing::DevBackend backend;
    auto store = std::make_shared<testing::MemoryTokenStore>();
    app::ApiClient api(backend.baseUrl(), store);
    http::Options o;
    o.extras[app::ApiInterceptor::kSkipAuthHeader] = true;
    auto payload = async::runUntilDone(
        api.client()->post("/api/auth/login",
                           nlohmann::json{{"email", "demo@sorvani.test"}, {"password", "Demo1234!"}, {"deviceId", "b"}},
                           o),
        20s);
    // The client shares this store, so tokens put in after it was built still reach the GETs that
    // follow.
    store->access = payload.data["accessToken"].get<std::string>();
    store->refresh = payload.data["refreshToken"].get<std::string>();
    report("dev back end (node)", api, "/__dev/whoami", total);
  }
  {
    testing::LoopbackServer server;
    server.on("/api/me", [](testing::Exchange& x) { x.reply(200, {{"id", "u1"}, {"email", "demo@sorvani.test"}}); });
    auto store = std::make_shared<testing::MemoryTokenStore>();
    store->access = "token";
    app::ApiClient api(server.baseUrl(), store);
    report("in-process server", api, "/api/me", total);
  }
  return 0;
}
