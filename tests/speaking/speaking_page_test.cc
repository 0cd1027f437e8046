// The exercise page's own clock under Xvfb: the timed preparation counts down by itself
// once the part is shown, another part's stored mode does not make a part timed, and an
// ended session stops the countdown. No learner input is involved.

#include <gtest/gtest.h>

#include <gtkmm.h>

#include "app/core/session/session_events.h"
#include "app/features/speaking/presentation/speaking_screens.h"
#include "app/features/speaking/speaking_feature.h"
#include "sorvani/async/run.h"
#include "support/app_session.h"

using namespace sorvani;
using namespace sorvani::app;
using namespace std::chrono_literals;

namespace {

std::vector<SpeakingExerciseType> parts() {
  std::vector<SpeakingExerciseType> out;
  for (const char* id : {"1", "2"}) {
    SpeakingExerciseType t;
    t.id = id;
    t.part = std::stoi(id);
    t.title = "Teil";
    t.prepDurationSeconds = 120;
    out.push_back(t);
  }
  return out;
}

class SpeakingPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Gtk::Main::init_gtkmm_internals();
    gtk_init(nullptr, nullptr);
  }
  void show(const std::string& typeId) {
    page = Gtk::make_managed<SpeakingExercisePage>(session.container(), typeId, false);
    window.add(*page);
    window.show_all();
  }
  sorvani::testing::TestAppSession session{{speakingExerciseTypesProvider.overrideWithValue(parts())}};
  Gtk::Window window;
  SpeakingExercisePage* page = nullptr;
};

TEST_F(SpeakingPageTest, TimedPreparationCountsDownAndStopsWhenTheSessionEnds) {
  session.container().read(speakingSessionConfigProvider.notifier()).set(SpeakingSessionConfig{"1", true});
  show("1");
  ASSERT_TRUE(page->timed());
  ASSERT_TRUE(async::runUntil([&] { return page->stage() == SpeakingExercisePage::Stage::reading && page->counter() <= 118; }, 10s));
  session.events().ended(SessionEndReason::expired);
  int frozen = page->counter();
  async::runUntil([] { return false; }, 2500ms);
  EXPECT_EQ(page->counter(), frozen);
  EXPECT_EQ(page->phase(), SpeakingExercisePage::Phase::prep);
}

TEST_F(SpeakingPageTest, AnotherPartsTimedModeLeavesThisPartInTraining) {
  session.container().read(speakingSessionConfigProvider.notifier()).set(SpeakingSessionConfig{"1", true});
  show("2");
  EXPECT_FALSE(page->timed());
  async::runUntil([] { return false; }, 1500ms);
  EXPECT_EQ(page->stage(), SpeakingExercisePage::Stage::none);
}

TEST(SpeakingModeRules, InitialAndExerciseModes) {
  struct Case {
    std::optional<SpeakingSessionConfig> stored;
    std::string typeId;
    bool initialTimed, exerciseTimed;
  };
  const Case cases[] = {
      {std::nullopt, "1", true, false},
      {SpeakingSessionConfig{"1", false}, "1", false, false},
      {SpeakingSessionConfig{"1", true}, "1", true, true},
      {SpeakingSessionConfig{"1", false}, "2", true, false},
      {SpeakingSessionConfig{"1", true}, "2", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(speakingInitialTimed(c.stored, c.typeId), c.initialTimed);
    EXPECT_EQ(speakingExerciseTimed(c.stored, c.typeId), c.exerciseTimed);
  }
}

}  // namespace
