// The exercise page's own clock under Xvfb: the timed preparation counts down by itself
// once the part is shown (moving only the clock), another part's stored mode does not make
// a part timed, and an ended session stops the countdown. In the call, the microphone and
// Finish change the controls the call was built with, not the call. The microphone and voice test page, which no screen
// links to, on this desktop without speech services. No learner input is involved.

#include <gtest/gtest.h>

#include <gtkmm.h>

#include <set>
#include <string>
#include <vector>

#include "app/ui/router/page_registry.h"
#include "app/storage/session/session_events.h"
#include "app/features/speaking/domain/speaking_topics.h"
#include "app/features/speaking/presentation/pages/speaking_config_page.h"
#include "app/features/speaking/presentation/pages/speaking_exercise_page.h"
#include "app/features/speaking/presentation/pages/speaking_stt_sandbox_page.h"
#include "app/features/speaking/presentation/widgets/speaking_standard_call_shell.h"
#include "app/features/speaking/speaking_feature.h"
#include "sorvani/async/run.h"
#include "sorvani/async/timer.h"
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

// A live session that connects at once, mutes on request and takes a moment to hang up.
struct InstantLiveApi : SpeakingLiveApi {
  async::Task<SpeakingLiveSession> requestLiveToken(std::optional<int>, std::optional<std::string>) override {
    co_return SpeakingLiveSession{"s1", "tok", "m", std::nullopt, std::nullopt};
  }
  async::Task<void> endLiveSession(std::string) override { co_return; }
  async::Task<std::vector<VessaTopic>> listVessaTopics() override { co_return {}; }
};

struct InstantLivePlatform : SpeakingVessaLivePlatform {
  async::Task<void> ensureMic() override { co_return; }
  async::Task<void> ensureAudioOutput() override { co_return; }
  async::Task<void> connect(SpeakingLiveSession) override { co_return; }
  async::Task<void> setMicMuted(bool) override { co_return; }
  async::Task<void> disconnect() override { co_await async::delay(300ms); }
};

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
  sorvani::testing::TestAppSession session{
      {speakingExerciseTypesProvider.overrideWithValue(parts()),
       speakingLiveApiProvider.overrideWithValue(std::make_shared<InstantLiveApi>()),
       speakingVessaLivePlatformProvider.overrideWithValue(std::make_shared<InstantLivePlatform>())}};
  Gtk::Window window;
  SpeakingExercisePage* page = nullptr;
};

TEST_F(SpeakingPageTest, TimedPreparationCountsDownAndStopsWhenTheSessionEnds) {
  session.container().read(speakingSessionConfigProvider.notifier()).set(SpeakingSessionConfig{"1", true});
  show("1");
  ASSERT_TRUE(page->timed());
  ASSERT_TRUE(async::runUntil(
      [&] { return page->stage() == SpeakingExercisePage::Stage::reading && page->counter() <= 118; }, 10s));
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

// Every descendant of `w` with this widget name.
std::vector<Gtk::Widget*> named(Gtk::Widget& w, const std::string& name) {
  std::vector<Gtk::Widget*> out;
  if (w.get_name() == name) out.push_back(&w);
  if (auto* c = dynamic_cast<Gtk::Container*>(&w))
    for (auto* ch : c->get_children()) {
      auto more = named(*ch, name);
      out.insert(out.end(), more.begin(), more.end());
    }
  return out;
}

std::string labelText(Gtk::Widget* w) {
  auto* l = dynamic_cast<Gtk::Label*>(w);
  return l ? std::string(l->get_text()) : std::string();
}

// Neither recognition nor synthesis answers here: once both have been tried the page is as it
// was built. No status line, the microphone button off with its idle name, nothing transcribed.
TEST_F(SpeakingPageTest, TheMicrophoneTestStaysInItsInitialStateWithoutSpeechServices) {
  auto* sandbox = Gtk::make_managed<SpeakingSttSandboxPage>(session.container());
  window.add(*sandbox);
  window.show_all();
  // Both initialisations fail on the main loop's first turns; give them ample room to.
  async::runUntil([] { return false; }, 1500ms);
  for (const char* status : {"speaking-sandbox-unavailable", "speaking-sandbox-stt", "speaking-sandbox-tts"})
    EXPECT_TRUE(named(*sandbox, status).empty()) << status;
  auto mic = named(*sandbox, "speaking-ptt");
  ASSERT_EQ(mic.size(), 1u);
  EXPECT_FALSE(mic[0]->is_sensitive());
  EXPECT_EQ(mic[0]->get_accessible()->get_name(), "Tippen zum Sprechen");
  auto voice = named(*sandbox, "speaking-sandbox-voice");
  ASSERT_EQ(voice.size(), 1u);
  EXPECT_TRUE(voice[0]->is_sensitive());
  auto title = named(*sandbox, "speaking-sandbox-title");
  ASSERT_EQ(title.size(), 1u);
  EXPECT_EQ(labelText(title[0]), "Mikro- und Stimmtest");
  auto transcript = named(*sandbox, "speaking-sandbox-transcript");
  ASSERT_EQ(transcript.size(), 1u);
  EXPECT_EQ(labelText(transcript[0]), "Noch keine Transkription. Nutzen Sie das Mikro oben.");
  EXPECT_TRUE(transcript[0]->get_style_context()->has_class("zr-muted"));
}

// While the part is read, a tick moves only the clock: the part, and where the learner has
// scrolled it, stays the same widgets.
TEST_F(SpeakingPageTest, TheReadingClockTicksWithoutRebuildingThePart) {
  session.container().read(speakingSessionConfigProvider.notifier()).set(SpeakingSessionConfig{"1", true});
  show("1");
  ASSERT_TRUE(async::runUntil([&] { return page->stage() == SpeakingExercisePage::Stage::reading; }, 10s));
  async::runUntil([] { return false; }, 200ms);  // the reading stage's own frame
  auto ready = named(*page, "speaking-ready");
  ASSERT_EQ(ready.size(), 1u);
  bool rebuilt = false;
  auto onGone = +[](gpointer flag, GObject*) { *static_cast<bool*>(flag) = true; };
  g_object_weak_ref(G_OBJECT(ready[0]->gobj()), onGone, &rebuilt);
  int before = page->counter();
  ASSERT_TRUE(async::runUntil([&] { return page->counter() <= before - 2; }, 5s));
  async::runUntil([] { return false; }, 200ms);
  EXPECT_FALSE(rebuilt);
  auto title = named(*page, "speaking-exercise-title");
  ASSERT_EQ(title.size(), 1u);
  EXPECT_EQ(labelText(title[0]), speakingMmSs(page->counter()));
  if (!rebuilt) g_object_weak_unref(G_OBJECT(ready[0]->gobj()), onGone, &rebuilt);
}

// Every widget below `root` and whether each is gone since: a control updated in place is
// neither gone nor new.
class Watched {
 public:
  explicit Watched(Gtk::Widget& root) : root_(root) {
    for (auto* o : objects()) {
      before_.insert(o);
      g_object_weak_ref(o, &Watched::gone, &dead_);
    }
  }
  ~Watched() {
    for (auto* o : before_)
      if (!dead_.count(o)) g_object_weak_unref(o, &Watched::gone, &dead_);
  }
  std::size_t destroyed() const { return dead_.size(); }
  std::size_t created() const {
    std::size_t n = 0;
    for (auto* o : objects()) n += before_.count(o) == 0 || dead_.count(o) > 0;
    return n;
  }

 private:
  std::vector<GObject*> objects() const {
    std::vector<GObject*> out;
    std::vector<Gtk::Widget*> todo{&root_};
    while (!todo.empty()) {
      auto* w = todo.back();
      todo.pop_back();
      out.push_back(G_OBJECT(w->gobj()));
      if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (auto* ch : c->get_children()) todo.push_back(ch);
    }
    return out;
  }
  static void gone(gpointer dead, GObject* object) { static_cast<std::set<GObject*>*>(dead)->insert(object); }
  Gtk::Widget& root_;
  std::set<GObject*> before_;
  std::set<GObject*> dead_;
};

// In the call the microphone's button, its name and colour, the pill and the status bar follow
// the microphone, and Finish waits with a spinner, without a widget of the call built again.
TEST_F(SpeakingPageTest, TheMicrophoneAndFinishUpdateTheCallInPlace) {
  show("2");
  page->pressReady();
  auto status = [&] {
    auto found = named(*page, "speaking-status-text");
    return found.size() == 1 ? labelText(found[0]) : std::string();
  };
  ASSERT_TRUE(async::runUntil([&] { return status() == "Hört zu…"; }, 10s));
  async::runUntil([] { return false; }, 200ms);
  auto mics = named(*page, "speaking-self-mic");
  auto fabs = named(*page, "speaking-finish");
  ASSERT_EQ(mics.size(), 1u);
  ASSERT_EQ(fabs.size(), 1u);
  auto* mic = mics[0];
  auto* fab = fabs[0];
  auto danger = [&] { return mic->get_style_context()->has_class("zr-speaking-danger"); };
  EXPECT_EQ(mic->get_tooltip_text(), "Mikrofon stummschalten");
  EXPECT_TRUE(danger());
  {
    Watched call(*page);
    page->toggleMic();
    ASSERT_TRUE(async::runUntil([&] { return status() == "Mikrofon aktivieren"; }, 5s));
    EXPECT_EQ(mic->get_tooltip_text(), "Mikrofon aktivieren");
    EXPECT_FALSE(danger());
    EXPECT_TRUE(mic->is_sensitive());
    page->toggleMic();
    ASSERT_TRUE(async::runUntil([&] { return status() == "Hört zu…"; }, 5s));
    EXPECT_EQ(mic->get_tooltip_text(), "Mikrofon stummschalten");
    EXPECT_TRUE(danger());
    EXPECT_EQ(call.destroyed(), 0u);
    EXPECT_EQ(call.created(), 0u);
  }
  // Nothing said: Finish waits, then the call stays with the microphone off.
  Watched call(*named(*page, "speaking-call-shell").at(0));
  page->finish();
  EXPECT_TRUE(page->finishing());
  // The controls wait while the call stops. A render is one idle later, and a stop that ends
  // before it leaves nothing to see: the check holds only while the page still finishes.
  async::runUntil([&] { return !fab->is_sensitive() || !page->finishing(); }, 5s);
  if (page->finishing()) {
    EXPECT_FALSE(fab->is_sensitive());
    EXPECT_FALSE(mic->is_sensitive());
  }
  ASSERT_TRUE(async::runUntil([&] { return !page->finishing() && fab->is_sensitive(); }, 5s));
  ASSERT_TRUE(async::runUntil([&] { return status() == "Mikrofon aktivieren"; }, 5s));
  EXPECT_EQ(named(*page, "speaking-finish").at(0), fab);
  EXPECT_EQ(named(*page, "speaking-self-mic").at(0), mic);
  EXPECT_FALSE(mic->is_sensitive());
  EXPECT_EQ(call.destroyed(), 0u);
  EXPECT_EQ(call.created(), 0u);
}

// The configuration is built before the router places it: laid out then for the screen's
// width it would widen a narrow window for good.
TEST_F(SpeakingPageTest, TheConfigurationKeepsANarrowWindowNarrow) {
  registerSpeakingPages(session.container());
  PageArgs args;
  args.texts["partId"] = "1";
  auto* config = buildRegisteredPage("speakingConfig", args);
  window.set_default_size(360, 720);
  window.add(*config);
  window.show_all();
  ASSERT_TRUE(
      async::runUntil([&] { return window.get_width() > 1 && !named(*config, "zr-config-start").empty(); }, 5s));
  async::runUntil([] { return false; }, 500ms);
  EXPECT_EQ(window.get_width(), 360);
  EXPECT_TRUE(named(*config, "zr-config-two-columns").empty());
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
