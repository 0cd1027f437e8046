// The practice context's switch as the root wires it: the five module repositories of the
// entry point, their stores of both places, content from tools/dev-backend and the root's
// invalidation on each switch. Every module shows the history and the part progress of the
// place it is shown in, after a switch as before it, without being rebuilt.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/network/api_client.h"
#include "app/features/listening/data/listening_attempts_local_storage.h"
#include "app/features/reading/data/reading_attempts_local_storage.h"
#include "app/features/speaking/data/speaking_attempts_local_storage.h"
#include "app/features/sprachbausteine/data/sprachbausteine_attempts_local_storage.h"
#include "app/features/writing/data/writing_attempts_local_storage.h"
#include "app/sync/offline_submit_providers.h"
#include "app/entry.h"
#include "app/features/listening/domain/listening_providers.h"
#include "app/features/reading/domain/reading_providers.h"
#include "app/features/speaking/speaking_feature.h"
#include "app/features/sprachbausteine/domain/sprachbausteine_providers.h"
#include "app/features/writing/writing_feature.h"
#include "app/foundation/providers/practice_context_providers.h"
#include "app/zarn_app.h"
#include "reading/backend_fixture.h"
#include "sorvani/router/router.h"

namespace sorvani::app {
namespace {

using namespace std::chrono_literals;

Gtk::Widget* noPage() { return nullptr; }
router::GoRoute plain(std::string path) {
  router::GoRoute r;
  r.path = std::move(path);
  r.builder = router::plainPage([](const router::RouteState&) { return noPage(); });
  return r;
}
const container::Provider<std::shared_ptr<router::Router>> placesRouterProvider([](container::Ref&) {
  router::RouterConfig config;
  config.routes = {plain("/home"), plain("/exams"), plain("/exams/:module")};
  config.initialLocation = "/home";
  return std::make_shared<router::Router>(config);
});

// What one place shows of a module: the first attempt of part "1" and that part's progress.
struct Shown {
  std::string attempt;
  int progress = -1;
  bool operator==(const Shown&) const = default;
};
void PrintTo(const Shown& s, std::ostream* os) { *os << "{" << s.attempt << ", " << s.progress << "}"; }

int progressOfFirst(const std::vector<ExerciseType>& types) {
  for (const auto& t : types)
    if (t.id == "1") return t.progress;
  return -1;
}

class PracticeContextSwitchTest : public testing::BackendTest {
 protected:
  std::unique_ptr<container::Container> make() {
    auto overrides = repositoryOverrides();
    overrides.push_back(apiClientProvider.overrideWithValue(client_));
    // Each place's own copy is what is read here; the server's history would replace both.
    overrides.push_back(accountRemoteSyncEnabledProvider.overrideWithValue(false));
    overrides.push_back(practiceContextRouteSourceProvider.overrideWithValue(
        PracticeContextRouteSource{[](const container::Ref& ref) { return ref.watch(placesRouterProvider); },
                                   [](container::Container& c) { invalidatePracticeContextProviders(c); }}));
    return std::make_unique<container::Container>(std::move(overrides));
  }
  void go(container::Container& c, const std::string& location) {
    auto router = c.read(placesRouterProvider);
    router->go(location);
    ASSERT_TRUE(async::runUntil([&] { return !router->navigating(); }));
  }
  // One attempt of part "1" in each module's store of `bucket`, named after the place.
  void seed(PracticeStorageBucket bucket, const std::string& place, int score) {
    auto one = [&](const std::string& module) {
      return std::vector<ExerciseAttempt>{testing::attempt(module + "-" + place, "2026-12-01T10:00:00Z", score)};
    };
    run(ListeningAttemptsLocalStorage(bucket).replaceAttempts("1", one("listening")));
    run(ReadingAttemptsLocalStorage(bucket).replaceAttempts("1", one("reading")));
    run(SprachbausteineAttemptsLocalStorage(bucket).replaceAttempts("1", one("sprachbausteine")));
    run(WritingAttemptsLocalStorage(bucket).replaceAttempts("1", one("writing")));
    run(SpeakingAttemptsLocalStorage(bucket).replaceAttempts("1", one("speaking")));
  }
  template <class T>
  T value(container::Container& c, const container::FutureProvider<T>& p) {
    return async::runUntilDone(c.future(p), 20s);
  }
  std::string firstAttempt(container::Container& c,
                           const container::FutureProviderFamily<std::vector<ExerciseAttempt>, std::string>& family) {
    auto list = async::runUntilDone(c.future(family("1")), 20s);
    return list.empty() ? std::string() : list.front().id;
  }
  // Each module's history and part progress, in the order of the modules.
  std::vector<Shown> shown(container::Container& c) {
    int speaking = -1;
    for (const auto& t : value(c, speakingExerciseTypesProvider))
      if (t.id == "1") speaking = t.progress;
    return {
        {firstAttempt(c, listeningAttemptsProvider), progressOfFirst(value(c, listeningExerciseTypesProvider).types)},
        {firstAttempt(c, readingAttemptsProvider), progressOfFirst(value(c, readingExerciseTypesProvider).types)},
        {firstAttempt(c, sprachbausteineAttemptsProvider),
         progressOfFirst(value(c, sprachbausteineExerciseTypesProvider).types)},
        {firstAttempt(c, writingAttemptsProvider), progressOfFirst(value(c, writingExerciseTypesProvider))},
        {firstAttempt(c, speakingAttemptsProvider), speaking}};
  }
  static std::vector<Shown> expected(const std::string& place, int progress) {
    std::vector<Shown> out;
    for (const char* m : {"listening", "reading", "sprachbausteine", "writing", "speaking"})
      out.push_back({std::string(m) + "-" + place, progress});
    return out;
  }
};

TEST_F(PracticeContextSwitchTest, EachModuleShowsTheHistoryAndProgressOfThePlaceItIsShownIn) {
  seed(PracticeStorageBucket::forModule(), "practice", 30);
  seed(PracticeStorageBucket::forExams(), "exams", 90);
  auto owned = make();
  auto& c = *owned;
  auto router = c.read(placesRouterProvider);
  router->start();
  ASSERT_TRUE(async::runUntil([&] { return !router->navigating(); }));
  auto binder = c.listen(practiceContextRouteBinderProvider, [](const bool*, const bool&) {});

  EXPECT_EQ(shown(c), expected("practice", 30));
  go(c, "/exams/lesen");
  EXPECT_EQ(shown(c), expected("exams", 90)) << "the catalogue shows the practice area's histories";
  go(c, "/home");
  EXPECT_EQ(shown(c), expected("practice", 30)) << "the practice area shows the catalogue's histories";
}

}  // namespace
}  // namespace sorvani::app
