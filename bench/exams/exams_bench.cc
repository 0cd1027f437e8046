// exams_bench [--latency-ms N] [--runs N]
// The catalogue composed from the real module services over the real HTTP client, against
// tools/dev-backend with every "/api/" answer held back N ms. Each run starts from an empty
// preference store (no cached part list, no stored attempts), so every module walks its
// whole chain: part list, then one history per part. Prints the wall time of each run next
// to what the request log says: the longest module chain (the floor for a concurrent load)
// and the sum of all chains (what one module after the other would take).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "app/network/api_client.h"
#include "app/network/api_interceptor.h"
#include "app/entry.h"
#include "app/exams_module_loaders.h"
#include "app/features/exams/domain/exams_service.h"
#include "sorvani/async/run.h"
#include "sorvani/prefs/preference_store.h"
#include "support/app_session.h"
#include "support/dev_backend.h"

using namespace sorvani;
using namespace sorvani::app;
using Clock = std::chrono::steady_clock;

namespace {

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

std::string moduleOf(const std::string& path) {
  for (const auto& [prefix, module] : std::map<std::string, std::string>{{"/api/listening/", "horen"},
                                                                         {"/api/reading/", "lesen"},
                                                                         {"/api/sprachbausteine/", "sprachbausteine"},
                                                                         {"/api/writing/", "schreiben"},
                                                                         {"/api/speaking/", "sprechen_teile"}}) {
    if (path.rfind(prefix, 0) == 0) return module;
  }
  return "other";
}

}  // namespace

int main(int argc, char** argv) {
  int latency = 150;
  int runs = 5;
  for (int i = 1; i + 1 < argc; ++i) {
    std::string a = argv[i];
    if (a == "--latency-ms") latency = std::atoi(argv[++i]);
    else if (a == "--runs") runs = std::atoi(argv[++i]);
  }
  testing::DevBackend backend;
  auto login = backend.request("POST", "/api/auth/login",
                               {{"email", "demo@sorvani.test"}, {"password", "Demo1234!"}, {"deviceId", "bench"}});
  if (login.status != 200) {
    std::fprintf(stderr, "sign-in failed: %s\n", login.body.dump().c_str());
    return 1;
  }
  auto options = ApiClient::clientOptions(backend.baseUrl());
  auto client = http::HttpClient::create(options);
  auto interceptor =
      std::make_shared<ApiInterceptor>(std::make_shared<FixedTokenStore>(login.body["accessToken"].get<std::string>()));
  interceptor->attach(client);
  client->addInterceptor(interceptor);
  client->addInterceptor(std::make_shared<NetworkErrorInterceptor>());

  std::printf("latency per request: %d ms, runs: %d\n", latency, runs);
  std::printf("%4s %10s %8s %14s %12s %8s\n", "run", "wall ms", "items", "longest chain", "sum chains", "requests");
  for (int run = 0; run < runs; ++run) {
    char tmpl[] = "/tmp/sorvani-exams-bench-XXXXXX";
    std::filesystem::path dir = mkdtemp(tmpl);
    auto store = std::make_unique<prefs::PreferenceStore>(dir / "preferences.json");
    prefs::PreferenceStore::setInstance(store.get());
    backend.del("/__dev/requests");
    backend.del("/__dev/faults");
    if (latency > 0) backend.fault({{"pathPrefix", "/api/"}, {"delayMs", latency}});

    auto overrides = repositoryOverrides();
    overrides.push_back(apiClientProvider.overrideWithValue(client));
    overrides.push_back(examsLoaderTableOverride());
    std::size_t items = 0;
    double wallMs = 0;
    {
      testing::TestAppSession session(std::move(overrides));
      const auto start = Clock::now();
      items = async::runUntilDone(session.container().future(examsCatalogProvider), std::chrono::seconds(60)).size();
      wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      // Let the histories' background refreshes end before the store goes.
      async::runUntil([] { return false; }, std::chrono::milliseconds(latency * 3 + 100));
    }
    std::map<std::string, int> perModule;
    int total = 0;
    for (const auto& r : backend.requests()) {
      perModule[moduleOf(r["path"].get<std::string>())]++;
      ++total;
    }
    int longest = 0;
    int sum = 0;
    for (const auto& [m, n] : perModule) {
      if (m == "other") continue;
      longest = std::max(longest, n);
      sum += n;
    }
    std::printf("%4d %10.0f %8zu %11d ms %9d ms %8d\n", run + 1, wallMs, items, longest * latency, sum * latency,
                total);
    async::drainPending();
    prefs::PreferenceStore::setInstance(nullptr);
    store.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  return 0;
}
