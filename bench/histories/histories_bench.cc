// histories_bench            10, 1,000 and 10,000 parts, each in a process of its own
// histories_bench COUNT      one count: a line of figures
//
// The listening module with COUNT parts over the real repository, stores and HTTP client,
// against tools/dev-backend answering the part list with COUNT parts and every part's
// history with one session. From an empty preference store:
//   catalogue  the exams catalogue's load (part list, then one history per part, each fetched
//              and stored): its wall time, the time until every history is on disk, the
//              longest main-loop block, the bytes the process wrote, the requests sent;
//   hub        the part list again (cached, with COUNT stored histories): longest block;
//   open       one part opened (its history and an attempt's detail): longest block.
// With TRACE_BLOCKS=1 each block over 100 ms is printed with its time from the start.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <glib.h>

#include "app/entry.h"
#include "app/features/exams/domain/exams_service.h"
#include "app/features/listening/domain/listening_providers.h"
#include "app/network/api_client.h"
#include "app/network/api_interceptor.h"
#include "app/storage/attempt_store_helpers.h"
#include "sorvani/async/run.h"
#include "sorvani/prefs/preference_store.h"
#include "support/app_session.h"
#include "support/dev_backend.h"

using namespace sorvani;
using namespace sorvani::app;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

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

// The main loop's longest busy stretch: from one poll's return to the next poll.
struct Blocks {
  static inline Clock::time_point woke = Clock::now();
  static inline double longestMs = 0;
  static inline Clock::time_point since = Clock::now();
  static gint poll(GPollFD* fds, guint n, gint timeout) {
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - woke).count();
    if (ms > 100 && getenv("TRACE_BLOCKS"))
      std::fprintf(stderr, "block %.0f ms at %.0f ms\n", ms,
                   std::chrono::duration<double, std::milli>(woke - since).count());
    longestMs = std::max(longestMs, ms);
    const gint r = g_poll(fds, n, timeout);
    woke = Clock::now();
    return r;
  }
  static void reset() {
    since = Clock::now();
    longestMs = 0;
    woke = Clock::now();
  }
};

// Bytes the process handed to write() so far (the preference file's writes and the requests).
double writtenMb() {
  std::ifstream in("/proc/self/io");
  std::string name;
  long long value = 0;
  while (in >> name >> value)
    if (name == "wchar:") return static_cast<double>(value) / (1024.0 * 1024.0);
  return -1;
}

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

int one(int count) {
  testing::DevBackend backend;
  auto login = backend.request("POST", "/api/auth/login",
                               {{"email", "demo@sorvani.test"}, {"password", "Demo1234!"}, {"deviceId", "bench"}});
  if (login.status != 200) {
    std::fprintf(stderr, "sign-in failed: %s\n", login.body.dump().c_str());
    return 1;
  }
  Json parts = Json::array();
  for (int i = 0; i < count; ++i)
    parts.push_back({{"id", "p" + std::to_string(i)},
                     {"title", "Teil " + std::to_string(i)},
                     {"part", i % 4 + 1},
                     {"durationMinutes", 10},
                     {"progress", 0}});
  backend.fault({{"path", "/api/listening/teils"}, {"status", 200}, {"body", parts}});
  backend.fault({{"path", "/api/listening/sessions"},
                 {"status", 200},
                 {"body", Json::array({{{"attemptId", "s1"},
                                        {"score", 70},
                                        {"completedAt", "2026-01-02T10:00:00.000Z"},
                                        {"durationSeconds", 300},
                                        {"feedback", "Gut"}}})}});
  backend.del("/__dev/requests");

  auto client = http::HttpClient::create(ApiClient::clientOptions(backend.baseUrl()));
  auto interceptor =
      std::make_shared<ApiInterceptor>(std::make_shared<FixedTokenStore>(login.body["accessToken"].get<std::string>()));
  interceptor->attach(client);
  client->addInterceptor(interceptor);
  client->addInterceptor(std::make_shared<NetworkErrorInterceptor>());

  char tmpl[] = "/tmp/sorvani-histories-bench-XXXXXX";
  std::filesystem::path dir = mkdtemp(tmpl);
  auto store = std::make_unique<prefs::PreferenceStore>(dir / "preferences.json");
  prefs::PreferenceStore::setInstance(store.get());
  g_main_context_set_poll_func(nullptr, &Blocks::poll);

  auto overrides = repositoryOverrides();
  overrides.push_back(apiClientProvider.overrideWithValue(client));
  {
    testing::TestAppSession session(std::move(overrides));
    auto& c = session.container();
    auto listening = [&c] { return c.read(listeningServiceProvider); };
    ExamsLoaderTable table;
    table["horen"] = {[listening]() -> async::Task<std::vector<ExerciseType>> {
                        co_return (co_await listening()->getExerciseTypes(1)).types;
                      },
                      [listening](std::string teil) -> async::Task<std::vector<ExerciseAttempt>> {
                        co_return co_await listening()->getAttempts(std::move(teil));
                      }};
    ExamsService service(table);

    // The catalogue: every part's history fetched and stored.
    const double mbBefore = writtenMb();
    Blocks::reset();
    auto start = Clock::now();
    const auto items = async::runUntilDone(service.getCatalog(), std::chrono::seconds(900)).size();
    const double loadMs = msSince(start);
    commitPendingValues();
    async::runUntilDone(store->flush(), std::chrono::seconds(120));
    const double storedMs = msSince(start);
    const double catalogueBlock = Blocks::longestMs;
    const double mb = writtenMb() - mbBefore;
    const auto requests = backend.requests().size();

    // The hub's list: cached, with every history stored.
    Blocks::reset();
    start = Clock::now();
    const auto types = async::runUntilDone(listening()->getExerciseTypes(1), std::chrono::seconds(120)).types.size();
    const double hubMs = msSince(start);
    const double hubBlock = Blocks::longestMs;

    // Opening the last part: its history (which refreshes it in the background) and the
    // detail of its attempt.
    const std::string last = "p" + std::to_string(count - 1);
    Blocks::reset();
    start = Clock::now();
    auto attempts = async::runUntilDone(listening()->getAttempts(last), std::chrono::seconds(120));
    if (!attempts.empty())
      (void)async::runUntilDone(listening()->getAttemptDetail(last, attempts.front().id), std::chrono::seconds(120));
    const double openMs = msSince(start);
    async::runUntil([] { return false; }, std::chrono::milliseconds(300));
    const double openBlock = Blocks::longestMs;

    std::printf("%7d %7zu %10.0f %10.0f %9.0f %9.1f %9zu %7zu %8.0f %8.0f %8.0f %8.0f\n", count, items, loadMs,
                storedMs, catalogueBlock, mb, requests, types, hubMs, hubBlock, openMs, openBlock);
    std::fflush(stdout);
  }
  async::drainPending();
  prefs::PreferenceStore::setInstance(nullptr);
  store.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}

void header() {
  std::printf("%7s %7s %10s %10s %9s %9s %9s %7s %8s %8s %8s %8s\n", "parts", "items", "load ms", "stored ms",
              "block ms", "MB wrote", "requests", "hub", "hub ms", "block ms", "open ms", "block ms");
}

}  // namespace

int main(int argc, char** argv) {
  header();
  std::fflush(stdout);
  if (argc > 1) {
    return one(std::atoi(argv[1]));
  }
  for (int count : {10, 1000, 10000}) {
    const std::string cmd = std::string(argv[0]) + " " + std::to_string(count) + " | tail -n 1";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "%d parts: the run failed\n", count);
  }
  return 0;
}
