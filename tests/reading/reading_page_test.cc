// The reading and Sprachbausteine exercise pages against tools/dev-backend under Xvfb: a save
// that has started is submitted and stored even when the learner leaves the page while it is
// on its way.

#include <gtest/gtest.h>

#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <functional>

#include "app/features/reading/data/reading_repository.h"
#include "app/features/reading/domain/reading_providers.h"
#include "app/features/reading/presentation/reading_exercise_page.h"
#include "app/features/sprachbausteine/data/sprachbausteine_repository.h"
#include "app/features/sprachbausteine/domain/sprachbausteine_providers.h"
#include "app/features/sprachbausteine/presentation/sprachbausteine_exercise_page.h"
#include "app/foundation/providers/modelltests_providers.h"
#include "reading/backend_fixture.h"

namespace sorvani::app::testing {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// Drives the two exercise pages from an answered state through review and save, then destroys the
// page while a request is still held by a delay fault on the back end. Each module is described by
// a factory method that loads an exercise, wraps its repository in provider overrides and says how
// to open the page. The test crosses the two modules with the two requests that can be held,
// giving each case a fresh container and window. Success is judged from outside the page: by the
// body that reaches the server and by the attempt id in the preference store.
class PracticePageTest : public BackendTest {
 protected:
  static void SetUpTestSuite() {
    Gtk::Main::init_gtkmm_internals();
    gtk_init(nullptr, nullptr);
  }

 public:
  // One module's page with one answer given, in a container on the back end.
  struct Module {
    std::string submitPath, storeKey;
    std::vector<container::Override> overrides;
    // The page returned is a plain new object, not managed by GTK, so the caller has to delete it.
    std::function<PracticeExercisePage*(container::Container&)> open;
    Json answers;  // what the page was given, as the submission carries it
  };

  Module reading() {
    // The storage factory captures the fixture, so the repository must not be used after the
    // fixture is gone.
    auto repo = std::make_shared<ReadingRepositoryImpl>(
        client_, queue_,
        [this] { return std::make_shared<ReadingAttemptsLocalStorage>(PracticeStorageBucket{}, &prefs()); },
        [] { return true; }, &prefs());
    // The exercise is fetched before the container exists and goes in as a finished value, so the
    // page can take its answer in the same call that creates it.
    auto payload = run(repo->getExercise(1));
    return {"/api/reading/submit",
            "zarn_reading_attempts_v1",
            {readingRepositoryProvider.overrideWithValue(std::shared_ptr<ReadingRepository>(repo)),
             readingExerciseProvider.overrideWithValue(payload)},
            [](container::Container& c) {
              auto* page = new ReadingExercisePage(c, "2", false);
              page->choose("q1", "a");
              return page;
            },
            Json{{"q1", "a"}}};
  }

  Module sprachbausteine() {
    auto repo = std::make_shared<SprachbausteineRepositoryImpl>(
        client_, queue_,
        [this] { return std::make_shared<SprachbausteineAttemptsLocalStorage>(PracticeStorageBucket{}, &prefs()); },
        [] { return true; }, &prefs());
    auto payload = run(repo->getExercise(1));
    const auto& gap = payload.teil1.gaps.at(0);
    // Copied out because the opener runs after this function has returned and the payload behind
    // the reference is gone.
    const std::string gapId = gap.id, choice = gap.correctAnswerId();
    return {"/api/sprachbausteine/submit",
            "zarn_sprachbausteine_attempts_v1",
            {sprachbausteineRepositoryProvider.overrideWithValue(std::shared_ptr<SprachbausteineRepository>(repo)),
             sprachbausteineExerciseProvider.overrideWithValue(payload)},
            [gapId, choice](container::Container& c) {
              auto* page = new SprachbausteineExercisePage(c, "1", false);
              page->chooseGap(gapId, choice);
              return page;
            },
            Json{{gapId, choice}}};
  }
};

TEST_F(PracticePageTest, ASaveThatHasStartedIsSubmittedWhenTheLearnerLeaves) {
  struct Case {
    const char* what;
    // A member pointer rather than a ready module, so that each case builds its own repository
    // inside the loop.
    Module (PracticePageTest::*module)();
    bool submissionHeld;  // else the model test number is held
  };
  const Case cases[] = {
      {"reading, left while the model test number loads", &PracticePageTest::reading, false},
      {"reading, left while the submission is out", &PracticePageTest::reading, true},
      {"Sprachbausteine, left while the model test number loads", &PracticePageTest::sprachbausteine, false},
      {"Sprachbausteine, left while the submission is out", &PracticePageTest::sprachbausteine, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Module m = (this->*c.module)();
    const std::string held = c.submissionHeld ? m.submitPath : "/api/modelltests/of-the-week";
    // Only the first matching request is held. Its 2.5 seconds fit inside the 5 and 8 second waits
    // below.
    backend_->fault({{"path", held}, {"delayMs", 2500}, {"times", 1}});
    auto overrides = m.overrides;
    overrides.push_back(apiClientProvider.overrideWithValue(client_));
    container::Container box(std::move(overrides));
    // With the number already loaded, the save has only the submission left to wait for. In the
    // other cases it stays unloaded, so the save meets the held number request first.
    if (c.submissionHeld) run(box.future(activeTrainingModelltestNumberProvider));
    Gtk::Window window;
    auto* page = m.open(box);
    window.add(*page);
    window.show_all();
    ASSERT_TRUE(async::runUntil([&] { return page->fab()->get_visible(); }, 5s));
    page->onFabPressed();  // the review
    page->onFabPressed();  // the save
    ASSERT_TRUE(page->saving());
    // Seeing the held request in the server's log proves the page is left in the middle of the
    // save and not before it.
    ASSERT_TRUE(async::runUntil([&] { return !backend_->requests(held).empty(); }, 5s));
    // The learner leaves ("Beenden") while the held request waits.
    window.remove();
    // Removing an unmanaged widget leaves it alive, so this is what ends the page. The container
    // lives on until the end of the loop body.
    delete page;
    // When the number was held, the submission can go out only after that delay, hence the longer
    // wait.
    ASSERT_TRUE(async::runUntil([&] { return bodiesTo(m.submitPath).size() == 1u; }, 8s))
        << "the submission never reached the server";
    const Json body = bodiesTo(m.submitPath)[0];
    EXPECT_EQ(body["answers"], m.answers);
    EXPECT_TRUE(body.contains("modelltestNumber"));
    // Its answer is taken in: the attempt is in the history.
    const std::string id = body["attemptId"].get<std::string>();
    // The key may not be written yet, so a missing value counts as empty text and the wait goes
    // on.
    EXPECT_TRUE(
        async::runUntil([&] { return prefs().getString(m.storeKey).value_or("").find(id) != std::string::npos; }, 5s));
    backend_->del("/__dev/faults");
    // The waits above count logged requests. Without this, the second case of a module would find
    // the first one's submission too, two bodies instead of one.
    backend_->del("/__dev/requests");
  }
}

}  // namespace
}  // namespace sorvani::app::testing
