// The foundation's state in the container: language, theme mode, sounds, analytics and
// the practice context, each over a preference store in a temporary folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/foundation/analytics/analytics_providers.h"
#include "app/l10n/locale_provider.h"
#include "app/foundation/feedback_sound/feedback_sound_providers.h"
#include "app/features/listening/data/listening_attempts_local_storage.h"
#include "app/foundation/theme/theme_mode.h"
#include "app/entry.h"
#include "app/foundation/providers/practice_context_providers.h"
#include "sorvani/async/run.h"
#include "sorvani/async/timer.h"
#include "sorvani/channels/channels.h"
#include "sorvani/engine/plugin_bus.h"
#include "sorvani/prefs/preference_store.h"

using namespace sorvani::app;
namespace async = sorvani::async;
namespace container = sorvani::container;
namespace prefs = sorvani::prefs;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Exercises the container's foundation providers against a preference store backed by a real file
// in a temporary folder. The fixture owns the store and installs it as the process-wide instance,
// so a test seeds keys first, then creates or reads a container, and runs the async loop until the
// loads have landed. Checks then compare provider state with stored keys and with what the
// recording plugin bus, analytics adapter or switch counter collected. The store has to be
// installed before a provider that loads from it is read, and uninstalled before it is destroyed.
class PrefsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name make the path, for example foundation-4242-StoredModes, so test
    // processes running side by side do not share a file. Clearing it first drops leftovers from
    // an earlier process with the same id.
    dir_ = fs::temp_directory_path() / ("foundation-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    reopen();
  }
  void TearDown() override {
    // The global instance is a plain pointer into store_, so it is cleared before the store goes
    // away.
    prefs::PreferenceStore::setInstance(nullptr);
    store_.reset();
    fs::remove_all(dir_);
  }
  // A new store over the same file, as after a restart.
  void reopen() {
    // Pending writes must be in the file before the new store opens it. The first call comes from
    // SetUp, when there is no store to flush.
    if (store_) async::runUntilDone(store_->flush());
    prefs::PreferenceStore::setInstance(nullptr);
    store_ = std::make_unique<prefs::PreferenceStore>(dir_ / "preferences.json");
    prefs::PreferenceStore::setInstance(store_.get());
  }
  prefs::PreferenceStore& store() { return *store_; }
  // The condition is never true, so the loop runs for the whole 30 ms. This gives pending loads
  // and saves time to finish, and also gives unwanted work a chance to show up.
  void settle() {
    async::runUntil([] { return false; }, 30ms);
  }

  fs::path dir_;
  std::unique_ptr<prefs::PreferenceStore> store_;
};

}  // namespace

// ----- language ----------------------------------------------------------------------

using LocaleTest = PrefsFixture;

// The default is shown without being written: the key stays absent until the user chooses.
TEST_F(LocaleTest, FreshInstallIsGermanAndSavesTheChoice) {
  container::Container c;
  EXPECT_EQ(c.read(localeProvider).languageCode, "de");
  settle();
  EXPECT_EQ(c.read(localeProvider).languageCode, "de");
  EXPECT_FALSE(store().containsKey("selected_locale"));

  std::vector<std::string> seen;
  // The suffix records whether the key already existed when the listener ran. A plain "en"
  // therefore proves the order, where "en+saved" would mean the write came first.
  auto sub = c.listen(localeProvider, [&](const AppLocale*, const AppLocale& l) {
    seen.push_back(l.languageCode + (store().containsKey("selected_locale") ? "+saved" : ""));
  });
  // The listener is told inside this call; the check that follows does not run the loop first.
  c.read(localeProvider.notifier()).changeLocale({"en"});
  EXPECT_EQ(seen, std::vector<std::string>{"en"});  // told before the save
  settle();
  EXPECT_EQ(store().getString("selected_locale"), "en");
}

// Only a supported saved language replaces the German start value: "fr" moves from "de" to "fr",
// while "es" stays at "de".
TEST_F(LocaleTest, SavedLanguageAppliesAfterTheFirstFrames) {
  struct Case {
    const char* saved;
    const char* shown;
  };
  for (auto cs : std::vector<Case>{{"en", "en"}, {"fr", "fr"}, {"es", "de"}, {"", "de"}}) {
    store().setString("selected_locale", cs.saved);
    // Flushes the saved language and loads it back from the file, so the container sees what a
    // restarted app would see.
    reopen();
    container::Container c;
    EXPECT_EQ(c.read(localeProvider).languageCode, "de") << cs.saved;  // at start
    // For the rows that end in "de" this holds at once, before the load is done. The settle and
    // second check below are what prove that the load did not change it.
    ASSERT_TRUE(async::runUntil([&] { return c.read(localeProvider).languageCode == cs.shown; })) << cs.saved;
    settle();
    EXPECT_EQ(c.read(localeProvider).languageCode, cs.shown) << cs.saved;
  }
}

// The choice is made while the load of "fr" may still be under way. Settling lets that load
// finish, and its late result must not replace "en".
TEST_F(LocaleTest, AChoiceMadeBeforeTheSavedOneIsReadWins) {
  store().setString("selected_locale", "fr");
  container::Container c;
  c.read(localeProvider.notifier()).changeLocale({"en"});
  settle();
  EXPECT_EQ(c.read(localeProvider).languageCode, "en");
}

// ----- theme mode --------------------------------------------------------------------

using ThemeModeTest = PrefsFixture;

// Stored names match exactly, case included: "dark" gives dark, but "Dark" and the unknown "sepia"
// both fall back to system.
TEST_F(ThemeModeTest, StoredModes) {
  struct Case {
    std::optional<std::string> stored;
    ThemeMode mode;
  };
  for (const auto& cs : std::vector<Case>{{std::nullopt, ThemeMode::system},
                                          {"light", ThemeMode::light},
                                          {"dark", ThemeMode::dark},
                                          {"Dark", ThemeMode::system},
                                          {"system", ThemeMode::system},
                                          {"sepia", ThemeMode::system}}) {
    // The store is shared by all rows, so a row without a value removes the key instead of relying
    // on a clean start.
    if (cs.stored) store().setString("selected_theme_mode", *cs.stored);
    else store().remove("selected_theme_mode");
    // The storage is checked on its own first, then through the provider, so a failure shows which
    // of the two is wrong.
    EXPECT_EQ(async::runUntilDone(ThemeModeStorage().read()), cs.mode) << cs.stored.value_or("<absent>");
    // A fresh container per row makes the provider load again; a shared one would keep the mode of
    // the previous row.
    container::Container c;
    EXPECT_EQ(c.read(themeModeProvider), ThemeMode::system);  // until the store has been read
    settle();
    EXPECT_EQ(c.read(themeModeProvider), cs.mode);
  }
}

TEST_F(ThemeModeTest, ChoosingPublishesBeforeWriting) {
  container::Container c;
  // Lets the initial load finish, so the notification seen below can only come from the choice.
  settle();
  // Starts without a value, so "<absent>" later means that the listener ran and found no key,
  // which differs from a listener that never ran.
  std::optional<std::string> storedWhenTold;
  auto sub = c.listen(themeModeProvider, [&](const ThemeMode*, const ThemeMode&) {
    storedWhenTold = store().getString("selected_theme_mode").value_or("<absent>");
  });
  c.read(themeModeProvider.notifier()).setThemeMode(ThemeMode::dark);
  EXPECT_EQ(c.read(themeModeProvider), ThemeMode::dark);
  EXPECT_EQ(storedWhenTold, "<absent>");
  settle();
  EXPECT_EQ(store().getString("selected_theme_mode"), "dark");
}

// ----- feedback sounds ---------------------------------------------------------------

namespace {
// One plugin call reduced to what the tests compare. An argument the call does not carry becomes
// an empty string.
struct AudioCall {
  std::string method, player, asset;
  bool operator==(const AudioCall&) const = default;
};

// Puts a recording handler in place of the audio plugin, so the order of calls per player can be
// checked without sound hardware.
class SoundTest : public PrefsFixture {
 protected:
  void SetUp() override {
    // The base goes first so that the store is in place before a sound provider can ask whether
    // sounds are on.
    PrefsFixture::SetUp();
    messenger_.setPluginCallHandler(DeviceFeedbackPlayer::kChannel, [this](const sorvani::engine::PluginCall& call,
                                                                           sorvani::engine::PluginCallResponder r) {
      calls_.push_back({call.method, call.arguments.value("playerId", ""), call.arguments.value("asset", "")});
      // The volume is kept apart because AudioCall holds only strings, and it is read only for the
      // method that carries it.
      if (call.method == "setVolume") volumes_.push_back(call.arguments["volume"]);
      // Each call gets a success reply, so a player that waits for one can go on to its next call.
      r.success();
    });
    sorvani::channels::setDefaultPluginBus(&messenger_);
  }
  void TearDown() override {
    // The bus is a member of the fixture, so the default pointer to it is cleared before the
    // fixture is destroyed.
    sorvani::channels::setDefaultPluginBus(nullptr);
    PrefsFixture::TearDown();
  }
  std::vector<std::string> methodsOf(const std::string& player) const {
    std::vector<std::string> out;
    for (const auto& c : calls_)
      if (c.player == player) out.push_back(c.method);
    return out;
  }
  // Finds a player through the first call that named the asset. Before such a call the id is
  // empty, and methodsOf then matches calls that carry no player id.
  std::string playerOf(const std::string& asset) const {
    for (const auto& c : calls_)
      if (c.asset == asset) return c.player;
    return {};
  }
  sorvani::engine::PluginBus messenger_;
  std::vector<AudioCall> calls_;
  std::vector<double> volumes_;
};
}  // namespace

TEST_F(SoundTest, SwitchedOffPlaysNothingAndFreshInstallsPlay) {
  store().setBool(SoundsEnabledNotifier::kKey, false);
  {
    // The block ends this container before the key is removed, so the second one loads the setting
    // anew.
    container::Container c;
    // The stored "off" has to be loaded before the sound is requested, or the check would depend
    // on timing.
    settle();
    c.read(feedbackSoundServiceProvider)->play(FeedbackSound::success);
    settle();
    // No call at all is expected, not even the creation of a player.
    EXPECT_TRUE(calls_.empty());
  }
  store().remove(SoundsEnabledNotifier::kKey);
  container::Container c;
  settle();
  // A missing key counts as switched on.
  EXPECT_TRUE(c.read(soundsEnabledProvider));
  // A wrong answer must lead to the failure sound, which is why the checks below look for that
  // asset.
  c.read(feedbackSoundServiceProvider)->answer(false);
  // Playing is asynchronous, so the test waits for the last call of the sequence. The emptiness
  // check comes first because back() needs an element.
  ASSERT_TRUE(async::runUntil([&] {
    return !methodsOf(playerOf("assets/sounds/failure.wav")).empty() &&
           methodsOf(playerOf("assets/sounds/failure.wav")).back() == "play";
  }));
  EXPECT_EQ(methodsOf(playerOf("assets/sounds/failure.wav")),
            (std::vector<std::string>{"create", "setSource", "stop", "setVolume", "play"}));
  EXPECT_EQ(volumes_, std::vector<double>{0.7});

  // The new value is readable from the store without running the loop. A missing key would not
  // compare equal to false, so this also proves that the key was written.
  c.read(soundsEnabledProvider.notifier()).setEnabled(false);
  EXPECT_EQ(store().getBool(SoundsEnabledNotifier::kKey), false);
}

TEST_F(SoundTest, RestartsTheSameSoundLeavesOthersAndDisposesEachPlayerOnce) {
  container::Container c;
  settle();
  auto service = c.read(feedbackSoundServiceProvider);
  auto plays = [&](const std::string& asset) {
    auto m = methodsOf(playerOf(asset));
    return std::count(m.begin(), m.end(), "play");
  };
  // Each play has run its calls before the next: a busy machine may need more than a moment.
  service->play(FeedbackSound::success);
  ASSERT_TRUE(async::runUntil([&] { return plays("assets/sounds/success.wav") == 1; }));
  service->play(FeedbackSound::failure);
  ASSERT_TRUE(async::runUntil([&] { return plays("assets/sounds/failure.wav") == 1; }));
  service->play(FeedbackSound::success);
  ASSERT_TRUE(async::runUntil([&] { return plays("assets/sounds/success.wav") == 2; }));
  settle();
  auto success = playerOf("assets/sounds/success.wav");
  auto failure = playerOf("assets/sounds/failure.wav");
  ASSERT_FALSE(success.empty());
  ASSERT_NE(success, failure);  // one player per sound
  // Creating the player and setting its source happen once. The second play adds only stop,
  // setVolume and play: 2 + 3 + 3 = 8 calls.
  EXPECT_EQ(methodsOf(success), (std::vector<std::string>{"create", "setSource", "stop", "setVolume", "play", "stop",
                                                          "setVolume", "play"}));
  auto f = methodsOf(failure);
  EXPECT_EQ(std::count(f.begin(), f.end(), "stop"), 1);  // the failure sound is not cut off

  c.invalidate(feedbackSoundServiceProvider);  // disposes the service
  settle();
  // Two disposes in total, with one as the last call of each player, means one apiece. The sound
  // that was never played adds none.
  int disposes = 0;
  for (const auto& call : calls_) disposes += call.method == "dispose";
  EXPECT_EQ(disposes, 2);
  EXPECT_EQ(methodsOf(success).back(), "dispose");
  EXPECT_EQ(methodsOf(failure).back(), "dispose");
}

TEST_F(SoundTest, PlaybackErrorsStayWithTheService) {
  // Replaces the recording handler with an empty one, so the bus has nothing to answer the audio
  // calls with.
  messenger_.setPluginCallHandler(DeviceFeedbackPlayer::kChannel, {});  // no audio plugin
  container::Container c;
  settle();
  c.read(feedbackSoundServiceProvider)->play(FeedbackSound::complete);  // must not throw
  settle();
  // Getting here is the whole check: an exception from play or from the loop would already have
  // failed the test.
  SUCCEED();
}

// ----- analytics ---------------------------------------------------------------------

namespace {
// Collects what the service lets through, in order. The second argument of a screen view is
// dropped because no test looks at it.
struct RecordingAdapter : AnalyticsAdapter {
  std::vector<std::pair<std::string, AnalyticsParams>> events;
  std::vector<std::string> screens;
  async::Task<void> logEvent(std::string name, AnalyticsParams params) override {
    events.emplace_back(std::move(name), std::move(params));
    co_return;
  }
  async::Task<void> logScreenView(std::string screenName, std::string) override {
    screens.push_back(std::move(screenName));
    co_return;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.first);
    return out;
  }
};

// A missing key gives JSON null, so is_null() in the tests means that the parameter was not sent.
nlohmann::json param(const AnalyticsParams& p, const std::string& key) {
  for (const auto& [k, v] : p)
    if (k == key) return v;
  return nullptr;
}

class AnalyticsTest : public PrefsFixture {
 protected:
  // Must stay above the container, whose initializer uses it; members are initialized in the order
  // they are declared.
  std::shared_ptr<RecordingAdapter> adapter = std::make_shared<RecordingAdapter>();
  // Built together with the fixture, before SetUp installs the store, so nothing may be read from
  // it until the test body runs.
  container::Container c{{analyticsAdapterProvider.overrideWithValue(adapter)}};
  std::shared_ptr<AnalyticsService> service() { return c.read(analyticsServiceProvider); }
  void run(async::Task<void> t) { async::runUntilDone(std::move(t)); }
};
}  // namespace

// Undecided and declined consent both block events; only an explicit yes lets them through.
TEST_F(AnalyticsTest, ConsentGatesEveryEvent) {
  run(service()->logSessionStart());
  run(service()->logScreenView("home", "home"));
  EXPECT_TRUE(adapter->events.empty());
  EXPECT_TRUE(adapter->screens.empty());

  // The consent has three states once loaded: no value for undecided, true and false. Loading is
  // separate from all of them, so the banner need not flash before the store has been read.
  EXPECT_TRUE(c.read(analyticsConsentProvider).isLoading());
  settle();
  EXPECT_EQ(c.read(analyticsConsentProvider).value(), std::nullopt);  // undecided: the banner shows
  run(c.read(analyticsConsentProvider.notifier()).accept());
  EXPECT_EQ(c.read(analyticsConsentProvider).value(), std::optional<bool>(true));
  run(service()->logSessionStart());
  ASSERT_EQ(adapter->names(), std::vector<std::string>{"session_start"});
  EXPECT_EQ(param(adapter->events[0].second, "session_type"), "registered");
  EXPECT_EQ(param(adapter->events[0].second, "platform"), "Linux");

  run(c.read(analyticsConsentProvider.notifier()).decline());
  run(service()->logTabSelected("Home"));
  // The one event is the session start from above; the tab selection after declining added
  // nothing.
  EXPECT_EQ(adapter->events.size(), 1u);
}

TEST_F(AnalyticsTest, EventParametersFollowTheValueRules) {
  // Consent is written straight to the store here, without the notifier, and the service honours
  // it.
  store().setBool(AnalyticsConsentStorage::kKey, true);
  run(service()->logTabSelected(std::string(150, 'x')));
  EXPECT_EQ(param(adapter->events.back().second, "tab"), std::string(100, 'x'));
  // The letter takes two bytes in UTF-8, so 150 of them are 300 bytes. Cutting to 100 characters
  // leaves 200 bytes; cutting by bytes would leave 100.
  std::string umlauts;
  for (int i = 0; i < 150; ++i) umlauts += "ä";
  run(service()->logTabSelected(umlauts));
  EXPECT_EQ(param(adapter->events.back().second, "tab").get<std::string>().size(), 200u);  // 100 characters

  // Without a score the parameter is left out instead of being sent as null, and the flag travels
  // as the text "true".
  run(service()->logExerciseCompleted(false, AnalyticsModule::reading, AnalyticsSessionType::registered, true));
  EXPECT_TRUE(param(adapter->events.back().second, "score").is_null());
  EXPECT_EQ(param(adapter->events.back().second, "timed"), "true");
  run(service()->logExerciseCompleted(false, AnalyticsModule::listening, AnalyticsSessionType::registered, false, 80));
  // A score stays a number, unlike the flags.
  EXPECT_EQ(param(adapter->events.back().second, "score"), 80);
  auto before = adapter->events.size();
  run(service()->logExerciseCompleted(true, AnalyticsModule::listening, AnalyticsSessionType::registered, false, 80));
  EXPECT_EQ(adapter->events.size(), before);  // never during the tour

  // Opening a module is reported during the tour as well, marked by its own parameter, whereas a
  // completed exercise is held back.
  run(service()->logModuleOpened(true, AnalyticsModule::sprachbausteine, AnalyticsSessionType::registered));
  EXPECT_EQ(param(adapter->events.back().second, "is_product_tour"), "true");
  EXPECT_EQ(param(adapter->events.back().second, "module"), "sprachbausteine");

  // Null entries are dropped and the order is kept, so five inputs become four and "n" moves to
  // index 0. A number and a boolean keep their type here, a list becomes its JSON text, and 120
  // letters are cut to 100.
  auto clean = AnalyticsService::sanitize(
      {{"none", nullptr}, {"n", 3}, {"b", true}, {"list", {1, 2}}, {"long", std::string(120, 'y')}});
  ASSERT_EQ(clean.size(), 4u);
  EXPECT_EQ(clean[0].first, "n");
  EXPECT_EQ(clean[1].second, true);
  EXPECT_EQ(clean[2].second, "[1,2]");
  EXPECT_EQ(clean[3].second.get<std::string>().size(), 100u);
}

TEST_F(AnalyticsTest, ScreenViewsOfNamedRoutesOnly) {
  store().setBool(AnalyticsConsentStorage::kKey, true);
  // The observer returns no task to wait for, so the test settles before it looks at the adapter.
  auto observer = c.read(analyticsRouteObserverProvider)->observer();
  sorvani::router::RouteState unnamed, empty, named;
  empty.name = "";
  named.name = "listening";
  observer.didPush(unnamed);
  observer.didReplace(empty);
  observer.didPush(named);
  settle();
  EXPECT_EQ(adapter->screens, std::vector<std::string>{"listening"});
  // One named route yields both a screen view and an event of its own. That event carries no
  // platform, unlike the session start.
  ASSERT_EQ(adapter->names(), std::vector<std::string>{"screen_view"});
  EXPECT_EQ(param(adapter->events[0].second, "route_name"), "listening");
  EXPECT_TRUE(param(adapter->events[0].second, "platform").is_null());
}

TEST_F(AnalyticsTest, FirstOpenOnlyOnceAndOnlyWithConsent) {
  store().setBool(AnalyticsConsentStorage::kKey, true);
  // Seeds the attribution that the event should carry. The medium is left unset to show that
  // missing values are not sent.
  store().setString(AttributionStorage::kFirstSeenAt, "2026-01-01");
  store().setString(AttributionStorage::kUtmSource, "newsletter");
  run(service()->logFirstOpenIfNeeded());
  ASSERT_EQ(adapter->names(), std::vector<std::string>{"app_first_open"});
  const auto& p = adapter->events[0].second;
  EXPECT_EQ(p[0].first, "platform");
  EXPECT_EQ(param(p, "utm_source"), "newsletter");
  EXPECT_TRUE(param(p, "utm_medium").is_null());
  // The flag stored by the first call stops the second, so the count stays at one.
  run(service()->logFirstOpenIfNeeded());
  EXPECT_EQ(adapter->events.size(), 1u);

  // Undecided consent at the first start: the flag is set and nothing is ever sent.
  store().remove(AttributionStorage::kFirstOpenLogged);
  store().remove(AnalyticsConsentStorage::kKey);
  run(service()->logFirstOpenIfNeeded());
  EXPECT_EQ(store().getBool(AttributionStorage::kFirstOpenLogged), true);
  // Still only the event from the first part, so the first open is marked as logged even when
  // consent kept it from being sent.
  EXPECT_EQ(adapter->events.size(), 1u);
}

// Without a configured backend, initialization reports false instead of failing, and the adapter
// stays the one that does nothing.
TEST_F(PrefsFixture, PlaceholderCredentialsKeepTheNoopAdapter) {
  EXPECT_FALSE(AnalyticsBackendOptions::linux().isConfigured());
  container::Container c;
  EXPECT_FALSE(async::runUntilDone(c.future(analyticsBackendInitializedProvider)));
  EXPECT_NE(dynamic_cast<NoopAnalyticsAdapter*>(c.read(analyticsAdapterProvider).get()), nullptr);
  store().setBool(AnalyticsConsentStorage::kKey, true);
  async::runUntilDone(c.future(analyticsAttributionBootstrapProvider));  // nothing fails
  // The first-open flag is set although no backend received the event.
  EXPECT_EQ(store().getBool(AttributionStorage::kFirstOpenLogged), true);
}

// ----- practice context --------------------------------------------------------------

namespace {
Gtk::Widget* noPage() { return nullptr; }
// A route that needs only its path. The builder returns no widget because the tests look at
// locations, not at pages.
sorvani::router::GoRoute plain(std::string path) {
  sorvani::router::GoRoute r;
  r.path = std::move(path);
  r.builder = sorvani::router::plainPage([](const sorvani::router::RouteState&) { return noPage(); });
  return r;
}
// The binder and the tests read the router through this provider, so within one container they
// share the same one. "/examsarchive" is there because it starts like "/exams" but is a different
// area.
const container::Provider<std::shared_ptr<sorvani::router::Router>> testRouterProvider([](container::Ref&) {
  sorvani::router::RouterConfig config;
  config.routes = {plain("/home"), plain("/exams"), plain("/exams/:module"), plain("/examsarchive")};
  config.initialLocation = "/home";
  return std::make_shared<sorvani::router::Router>(config);
});

// What a module repository does with the factory the entry point hands it.
struct FakeListeningRepository {
  // Called again on each read instead of being kept as a finished store, so the storage bucket is
  // chosen at the time of the read.
  std::function<std::shared_ptr<ListeningAttemptsLocalStorage>()> attemptsStore;
  async::Task<std::vector<ExerciseAttempt>> attempts(std::string teil) {
    // Held in the coroutine until the awaited read is done, so the store outlives it.
    auto store = attemptsStore();
    co_return co_await store->getAttempts(teil);
  }
};
// Has no default value; a container must override it before it is read.
const container::Slot<std::shared_ptr<FakeListeningRepository>> fakeRepositoryProvider("fakeRepositoryProvider",
                                                                                       "needs the root override");

class PracticeContextTest : public PrefsFixture {
 protected:
  // What the root gives the binder: the test router, and a count of the switches.
  container::Override routeSource() {
    // The first function watches the router, the second runs on a context switch and only counts
    // here.
    return practiceContextRouteSourceProvider.overrideWithValue(
        PracticeContextRouteSource{[](const container::Ref& ref) { return ref.watch(testRouterProvider); },
                                   [this](container::Container&) { ++switches_; }});
  }
  void go(container::Container& c, const std::string& location) {
    auto router = c.read(testRouterProvider);
    router->go(location);
    // Waits for the navigation to end, so the context can be checked right after. A failed
    // assertion leaves only this helper, not the calling test.
    ASSERT_TRUE(async::runUntil([&] { return !router->navigating(); }));
  }
  int switches_ = 0;
};
}  // namespace

// After "/exams" must come the end, a slash or a query. "/exams?tab=2" counts, "/examsarchive"
// does not, and neither does "/exams" further inside a path.
TEST(PracticeContextLocation, ExamsPrefixNeedsTheSlash) {
  struct Case {
    const char* location;
    PracticeContext context;
  };
  for (auto c : std::vector<Case>{{"/exams", PracticeContext::exams},
                                  {"/exams/lesen/t1/config", PracticeContext::exams},
                                  {"/exams?tab=2", PracticeContext::exams},
                                  {"/home", PracticeContext::module},
                                  {"/examsarchive", PracticeContext::module},
                                  {"", PracticeContext::module},
                                  {"/listening/exams", PracticeContext::module}}) {
    EXPECT_EQ(practiceContextForLocation(c.location), c.context) << c.location;
  }
}

TEST_F(PracticeContextTest, FollowsTheRouterAndInvalidatesOnSwitchesOnly) {
  container::Container c({routeSource()});
  auto router = c.read(testRouterProvider);
  router->start();
  ASSERT_TRUE(async::runUntil([&] { return !router->navigating(); }));
  std::vector<PracticeContext> seen;
  // The subscription is kept for the whole test so that the binder goes on following the router;
  // its value is of no interest.
  auto binder = c.listen(practiceContextRouteBinderProvider, [](const bool*, const bool&) {});
  auto sub =
      c.listen(practiceContextProvider, [&](const PracticeContext*, const PracticeContext& p) { seen.push_back(p); });
  EXPECT_EQ(c.read(practiceContextProvider), PracticeContext::module);
  EXPECT_EQ(switches_, 0);  // setting it at start-up invalidates nothing

  go(c, "/exams");
  EXPECT_EQ(c.read(practiceContextProvider), PracticeContext::exams);
  // The active bucket follows the context, while the module bucket stays the same on the exams
  // pages.
  EXPECT_EQ(c.read(activePracticeStorageBucketProvider), PracticeStorageBucket::forExams());
  EXPECT_EQ(c.read(modulePracticeStorageBucketProvider), PracticeStorageBucket::forModule());
  EXPECT_EQ(switches_, 1);
  go(c, "/exams/lesen");
  EXPECT_EQ(switches_, 1);  // between two exams pages: nothing
  go(c, "/home");
  EXPECT_EQ(switches_, 2);
  // From "/home" to "/examsarchive" the context remains module, so the count stays at two.
  go(c, "/examsarchive");
  EXPECT_EQ(c.read(practiceContextProvider), PracticeContext::module);
  EXPECT_EQ(switches_, 2);
  // The listener was added after start-up, so it holds just the two switches: into the exams and
  // back.
  EXPECT_EQ(seen, (std::vector<PracticeContext>{PracticeContext::exams, PracticeContext::module}));
}

TEST_F(PracticeContextTest, ARepositoryBuiltOnceReadsTheAttemptsOfTheCurrentContext) {
  // One attempt in each bucket.
  auto seed = [](PracticeStorageBucket bucket, std::string id) -> async::Task<void> {
    ListeningAttemptsLocalStorage store(bucket);
    ExerciseAttempt a;
    a.id = id;
    a.date = "2026-12-01T10:00:00Z";
    a.score = 50;
    std::vector<ExerciseAttempt> list{a};
    co_await store.replaceAttempts("t1", std::move(list));
  };
  async::runUntilDone(seed(PracticeStorageBucket::forModule(), "practice-area"));
  async::runUntilDone(seed(PracticeStorageBucket::forExams(), "exams-catalogue"));

  int builds = 0;
  container::Container c({routeSource(), fakeRepositoryProvider.overrideWith([&builds](container::Ref& ref) {
                            ++builds;
                            auto repo = std::make_shared<FakeListeningRepository>();
                            // The factory gets a pointer to the container, so the repository must
                            // not be used after the container is gone. In this test repo is
                            // declared later and is released first.
                            repo->attemptsStore = attemptsStoreFactory<ListeningAttemptsLocalStorage>(&ref.container());
                            return repo;
                          })});
  auto router = c.read(testRouterProvider);
  router->start();
  auto binder = c.listen(practiceContextRouteBinderProvider, [](const bool*, const bool&) {});
  auto repo = c.read(fakeRepositoryProvider);
  // An empty list gives an empty id, which matches neither attempt, so a missing attempt fails the
  // comparison instead of reading past the list.
  auto idsNow = [&] {
    auto list = async::runUntilDone(repo->attempts("t1"));
    return list.empty() ? std::string() : list.front().id;
  };
  go(c, "/home");
  EXPECT_EQ(idsNow(), "practice-area");
  go(c, "/exams/horen");
  EXPECT_EQ(idsNow(), "exams-catalogue");
  go(c, "/home");
  EXPECT_EQ(idsNow(), "practice-area");
  // The answers changed with the route although the repository was built once: the switch works
  // through the factory, not through a rebuild.
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(c.read(fakeRepositoryProvider), repo);
}

// A forgotten override shows up as an exception at the first read, not as a null repository later.
TEST(RepositorySlots, ReadingASlotWithoutItsOverrideFailsLoudly) {
  container::Container c;
  EXPECT_THROW(c.read(fakeRepositoryProvider), container::MissingOverrideError);
}
