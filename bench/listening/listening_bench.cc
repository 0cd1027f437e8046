// Listening exercise timings against tools/dev-backend and the real audio plugin.
//   listening_bench [runs]
//
// start-to-playing: from the end of the 3-2-1 countdown to the player reporting "playing",
//   exam mode, the prefetch (grant + download into the audio cache) done during the countdown;
//   once with the grant answered at once and once with it delayed by 300 ms. The cache is
//   emptied before every run, so every run asks for a grant and downloads.
// page memory: resident memory growth after creating and destroying the exercise's state and
//   player 100 times (each one loads, counts down and plays for a moment).

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/network/api_client.h"
#include "app/network/api_interceptor.h"
#include "app/features/listening/data/listening_repository_impl.h"
#include "app/features/listening/domain/listening_providers.h"
#include "app/features/listening/presentation/listening_exercise_controller.h"
#include "plugins/plugin_host.h"
#include "sorvani/async/run.h"
#include "sorvani/plugins/audio_player.h"
#include "sorvani/prefs/preference_store.h"
#include "support/dev_backend.h"

using namespace sorvani;
using namespace sorvani::app;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Hands out the one token from the bench's own sign-in. It has no refresh token to offer and
// ignores updates and clearing, so the token stays the same for the whole run.
class TokenStore : public AuthTokenStore {
 public:
  explicit TokenStore(std::string t) : t_(std::move(t)) {}
  async::Task<std::optional<std::string>> getAuthToken() override { co_return t_; }
  async::Task<std::optional<std::string>> getRefreshToken() override { co_return std::nullopt; }
  async::Task<void> updateAuthTokens(std::string, std::string) override { co_return; }
  async::Task<void> clearUserData() override { co_return; }

 private:
  std::string t_;
};

// The second field of statm is the resident size in pages. With 4096-byte pages each counts as 4
// kB, so 25600 pages give 102400 kB.
long rssKb() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, resident = 0;
  f >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Sorts its own copy, so the caller's samples keep their order. An even count gives the upper of
// the two middle values: 1, 2, 3, 4 gives 3. No samples give 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/sorvani-listening-bench-XXXXXX";
  std::filesystem::path dir = mkdtemp(tmpl);
  setenv("XDG_DATA_HOME", dir.c_str(), 1);
  prefs::PreferenceStore store(dir / "sorvani" / "preferences.json");
  prefs::PreferenceStore::setInstance(&store);

  sorvani::testing::DevBackend backend;
  // Signs in directly through the back end helper, because the client built below needs the access
  // token from the start.
  auto login = backend.request("POST", "/api/auth/login",
                               {{"email", "demo@sorvani.test"}, {"password", "Demo1234!"}, {"deviceId", "bench"}});
  auto client = http::HttpClient::create(ApiClient::clientOptions(backend.baseUrl()));
  auto interceptor = std::make_shared<ApiInterceptor>(std::make_shared<TokenStore>(login.body["accessToken"]));
  interceptor->attach(client);
  client->addInterceptor(interceptor);
  client->addInterceptor(std::make_shared<NetworkErrorInterceptor>());
  auto repo = std::make_shared<ListeningRepositoryImpl>(
      client, nullptr, [] { return std::make_shared<ListeningAttemptsLocalStorage>(PracticeStorageBucket{}); },
      [] { return true; });
  const auto base = backend.baseUrl();
  // The controllers take their repository and audio cache from this container. The overrides give
  // them the bench's client and a cache inside the temporary directory, which is removed at the
  // end.
  container::Container c({listeningRepositoryProvider.overrideWithValue(repo),
                          listeningAudioCacheProvider.overrideWith([&](container::Ref&) {
                            ListeningAudioCache::Options o;
                            o.directory = dir / "listening_audio_cache";
                            o.apiBase = base;
                            return std::make_shared<ListeningAudioCache>(&store, client, o);
                          })});
  sorvani::test::PluginHost audio("AudioPlayerPlugin", audio_player_plugin_register_with_registrar);
  // Every run plays the same exercise, so the allowance must cover them all: with the default 5
  // runs that is 10 timed starts plus 100 memory cycles.
  backend.post("/__dev/listening/config", {{"playsAllowed", 1000}});
  // Fetched once and handed to every controller, so loading the exercise is no part of any timing.
  auto payload = async::runUntilDone(repo->getExercise("1", 1));

  auto startToPlaying = [&](const char* label) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
      // Without this the second run would find the audio already on disk and skip the grant and
      // download.
      async::runUntilDone(ListeningAudioCache::clearSessionData(&store));
      Clock::time_point ended{}, playing{};
      ListeningExerciseController::Hooks h;
      h.countdownEnded = [&] { ended = Clock::now(); };
      // A default time_point means "not yet". Only the first report is kept, so a later one can't
      // move the end of the measurement.
      h.playerPlaying = [&] {
        if (playing == Clock::time_point{}) playing = Clock::now();
      };
      auto ctl = std::make_unique<ListeningExerciseController>(c, "1", true, h, &audio.messenger());
      ctl->payloadShown(payload);
      // A run that isn't playing within 30 s adds no sample, so the printed count can be lower
      // than the runs asked for.
      if (!async::runUntil([&] { return playing != Clock::time_point{}; }, 30s)) {
        std::printf("%s: run %d did not start playing\n", label, i);
        continue;
      }
      ms.push_back(std::chrono::duration<double, std::milli>(playing - ended).count());
      // The controller goes first, then the work still pending is run, so nothing of this run is
      // left to overlap the next one's cache clearing and timing.
      ctl.reset();
      async::drainPending();
    }
    // The empty checks matter: min_element on an empty vector returns end(), which must not be
    // dereferenced.
    std::printf("%-40s median %.1f ms (min %.1f, max %.1f, %zu runs)\n", label, median(ms),
                ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()),
                ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()), ms.size());
  };
  startToPlaying("countdown end -> playing");
  // Stays in force for all runs of the second series. 300 ms fits well inside the countdown, so a
  // prefetch that does its job should hide most of it from the figure.
  backend.fault({{"pathPrefix", "/api/listening/audio/"}, {"delayMs", 300}});
  startToPlaying("countdown end -> playing, grant +300 ms");
  // Lifted here so the memory cycles below run without the delay.
  backend.del("/__dev/faults");

  long before = rssKb();
  for (int i = 0; i < 100; ++i) {
    auto ctl = std::make_unique<ListeningExerciseController>(c, "1", false, ListeningExerciseController::Hooks{},
                                                             &audio.messenger());
    ctl->setPayload(payload);
    // Asks for playback directly instead of going through payloadShown() as the timed runs do, and
    // waits until the call is done.
    async::runUntilDone(ctl->requestAndPlay());
    // The condition is never true, so this simply keeps the event loop turning for 20 ms while the
    // player works.
    async::runUntil([] { return false; }, 20ms);
    ctl.reset();
    async::drainPending();
    // The baseline is taken again after the tenth cycle, leaving one-time allocations out of the
    // growth. Cycles 11 to 100 remain, hence the 90 in the report.
    if (i == 9) before = rssKb();  // after warm-up
  }
  async::runUntil([] { return false; }, 500ms);
  std::printf("%-40s %+ld kB after 90 more open/close cycles (RSS %ld kB)\n", "exercise state + player memory",
              rssKb() - before, rssKb());
  // The global pointer refers to a local of main, so it is cleared before that store is destroyed.
  prefs::PreferenceStore::setInstance(nullptr);
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing after the results are printed.
  std::filesystem::remove_all(dir, ec);
  return 0;
}
