// The reading exercise page against tools/dev-backend under Xvfb: a save that has started is
// submitted and stored even when the learner leaves the page while it is on its way.

#include <gtest/gtest.h>

#include <gtkmm.h>

#include "app/features/reading/data/reading_repository.h"
#include "app/features/reading/domain/reading_providers.h"
#include "app/features/reading/presentation/reading_exercise_page.h"
#include "app/foundation/providers/modelltests_providers.h"
#include "reading/backend_fixture.h"

namespace sorvani::app::testing {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

class ReadingPageTest : public BackendTest {
 protected:
  static void SetUpTestSuite() {
    Gtk::Main::init_gtkmm_internals();
    gtk_init(nullptr, nullptr);
  }
};

TEST_F(ReadingPageTest, ASaveThatHasStartedIsSubmittedWhenTheLearnerLeaves) {
  struct Case {
    const char* what;
    std::string slowPath;  // the request that is held while the learner leaves
    bool weekKnown;        // the model test number has come before the save
  };
  const Case cases[] = {
      {"while the model test number loads", "/api/modelltests/of-the-week", false},
      {"while the submission is out", "/api/reading/submit", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto repo = std::make_shared<ReadingRepositoryImpl>(
        client_, queue_,
        [this] { return std::make_shared<ReadingAttemptsLocalStorage>(PracticeStorageBucket{}, &prefs()); },
        [] { return true; }, &prefs());
    const auto payload = run(repo->getExercise(1));
    backend_->fault({{"path", c.slowPath}, {"delayMs", 2500}, {"times", 1}});
    container::Container box({apiClientProvider.overrideWithValue(client_),
                              readingRepositoryProvider.overrideWithValue(std::shared_ptr<ReadingRepository>(repo)),
                              readingExerciseProvider.overrideWithValue(payload)});
    if (c.weekKnown) run(box.future(activeTrainingModelltestNumberProvider));
    Gtk::Window window;
    auto* page = new ReadingExercisePage(box, "2", false);
    window.add(*page);
    window.show_all();
    ASSERT_TRUE(async::runUntil([&] { return page->fab()->get_visible(); }, 5s));
    page->choose("q1", "a");
    page->onFabPressed();  // the review
    page->onFabPressed();  // the save
    ASSERT_TRUE(page->saving());
    ASSERT_TRUE(async::runUntil([&] { return !backend_->requests(c.slowPath).empty(); }, 5s));
    // The learner leaves ("Beenden") while the held request waits.
    window.remove();
    delete page;
    ASSERT_TRUE(async::runUntil([&] { return bodiesTo("/api/reading/submit").size() == 1u; }, 8s))
        << "the submission never reached the server";
    const Json body = bodiesTo("/api/reading/submit")[0];
    EXPECT_EQ(body["answers"], (Json{{"q1", "a"}}));
    EXPECT_TRUE(body.contains("modelltestNumber"));
    // Its answer is taken in: the attempt is in the history with its correction.
    const std::string id = body["attemptId"].get<std::string>();
    EXPECT_TRUE(async::runUntil(
        [&] { return prefs().getString("zarn_reading_attempts_v1").value_or("").find(id) != std::string::npos; }, 5s));
    backend_->del("/__dev/faults");
    backend_->del("/__dev/requests");
    prefs().remove("zarn_reading_attempts_v1");
  }
}

}  // namespace
}  // namespace sorvani::app::testing
