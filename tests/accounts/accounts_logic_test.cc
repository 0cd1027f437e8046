// Pure account logic: text helpers, settings labels, the onboarding seen flag and slides
// state, the notifications preference and the session navigation.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "app/l10n/app_localizations.h"
#include "app/storage/session/session_exit.h"
#include "app/storage/session/session_wipe.h"
#include "app/ui/account/auth_session_navigation.h"
#include "app/ui/account/account_text.h"
#include "app/features/onboarding/domain/app_purpose_onboarding_providers.h"
#include "app/features/settings/data/settings_preferences_repository.h"
#include "app/features/settings/domain/settings_labels.h"
#include "sorvani/async/run.h"
#include "sorvani/async/timer.h"
#include "sorvani/prefs/preference_store.h"
#include "support/app_session.h"

namespace sorvani::app {
namespace {

namespace fs = std::filesystem;

// Gives a test its own preference file and installs a store over it as the process-wide instance,
// which the code under test uses when it is handed no store. Since that instance is shared, keep
// only one of these alive at a time: a second would take over, and its destructor would leave no
// instance at all.
class TempPrefs {
 public:
  TempPrefs() {
    // The random suffix keeps test processes that run side by side out of each other's files.
    dir_ = fs::temp_directory_path() / ("acc-prefs-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
    open();
  }
  ~TempPrefs() {
    // The order matters: the shared pointer is cleared before its store is destroyed, and the
    // folder is removed once no store uses it.
    prefs::PreferenceStore::setInstance(nullptr);
    store_.reset();
    fs::remove_all(dir_);
  }
  // A new store object over the same file: what the next start of the app reads.
  void restart() {
    // The new store is built from the file, so pending writes must be on disk first.
    async::runUntilDone(store_->flush());
    open();
  }
  prefs::PreferenceStore& store() { return *store_; }
  fs::path file() const { return dir_ / "preferences.json"; }

 private:
  void open() {
    // On a restart the assignment below destroys the old store, so the shared pointer must let go
    // of it beforehand.
    prefs::PreferenceStore::setInstance(nullptr);
    store_ = std::make_unique<prefs::PreferenceStore>(file());
    prefs::PreferenceStore::setInstance(store_.get());
  }
  fs::path dir_;
  std::unique_ptr<prefs::PreferenceStore> store_;
};

// Only outer blanks go; the one between a and b stays.
TEST(AccountText, TrimsBlanksAndCountsCharacters) {
  EXPECT_EQ(trimBlanks("  a b \t\n"), "a b");
  EXPECT_EQ(trimBlanks("\xC2\xA0x\xE3\x80\x80"), "x");  // no-break space, ideographic space
  EXPECT_EQ(trimBlanks("   "), "");
  // Characters are counted, not bytes: in UTF-8 this text has three bytes. The first character
  // below likewise comes back as both bytes of its encoding.
  EXPECT_EQ(characterCount("Jö"), 2u);
  EXPECT_EQ(firstCharacter("Élodie"), "\xC3\x89");
  std::string secret = "Geheim!1";
  wipeString(secret);
  EXPECT_TRUE(secret.empty());
}

// Each part is trimmed, and the separating space appears only when both parts have text. Initials
// are upper-cased beyond ASCII too, while the name keeps its case; with no name at all the
// initials are "?".
TEST(SettingsLabels, DisplayNameAndInitials) {
  struct Case {
    const char* first;
    const char* last;
    const char* name;
    const char* initials;
  } cases[] = {
      {" Anna ", " Muster ", "Anna Muster", "AM"},
      {"", "Muster", "Muster", "M"},
      {"Anna", "  ", "Anna", "A"},
      {"", "", "", "?"},
      {"élodie", "ünal", "élodie ünal", "ÉÜ"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(settingsUserDisplayName(c.first, c.last), c.name) << c.first << "|" << c.last;
    EXPECT_EQ(settingsUserInitials(c.first, c.last), c.initials) << c.first << "|" << c.last;
  }
}

// The first argument sets the language a label is written in, the second says what is named:
// French is "Französisch" in German and "Français" in French.
TEST(SettingsLabels, LanguageAndThemeNamesInEachLanguage) {
  const auto& de = lookupAppLocalizations("de");
  const auto& en = lookupAppLocalizations("en");
  const auto& fr = lookupAppLocalizations("fr");
  EXPECT_EQ(localeDisplayLabel(de, "fr"), "Französisch");
  EXPECT_EQ(localeDisplayLabel(en, "de"), "German");
  EXPECT_EQ(localeDisplayLabel(fr, "fr"), "Français");
  EXPECT_EQ(localeDisplayLabel(de, "es"), "es");  // an unknown code is shown bare
  EXPECT_EQ(themeModeDisplayLabel(de, "dark"), "Dunkel");
  EXPECT_EQ(themeModeDisplayLabel(fr, "system"), "Système");
  EXPECT_EQ(themeModeDisplayLabel(en, "light"), "Light");
  // ICU apostrophes come out single.
  EXPECT_EQ(de.text("settingsTourTitle"), "So funktioniert's");
  EXPECT_EQ(fr.text("settingsLanguageTitle"), "Langue d'interface");
}

// Either key being true is enough. The case {false, true} rules out a plain fallback, which would
// stop at the current key's false and report the slides as unseen.
TEST(OnboardingSeenFlag, ReadsCurrentAndOlderKey) {
  struct Case {
    std::optional<bool> current;
    std::optional<bool> legacy;
    bool seen;
  } cases[] = {
      {std::nullopt, std::nullopt, false}, {false, std::nullopt, false}, {true, std::nullopt, true},
      {std::nullopt, true, true},          {false, true, true},          {true, false, true},
  };
  for (const auto& c : cases) {
    // A fresh store for each case, so no flag carries over from the one before.
    TempPrefs prefs;
    // An absent value leaves the key unwritten, which is a different case from a stored false.
    if (c.current) prefs.store().setBool("start_seen", *c.current);
    if (c.legacy) prefs.store().setBool("zarn_app_purpose_onboarding_seen", *c.legacy);
    AppPurposeOnboardingLocalStorage storage;
    EXPECT_EQ(async::runUntilDone(storage.isSeen()), c.seen);
  }
}

TEST(OnboardingSeenFlag, MarkSeenIsOnDiskAndLeavesTheOlderKey) {
  TempPrefs prefs;
  // Stored as false so that it cannot account for the flag being seen after the restart; the last
  // check shows that it was not changed either.
  prefs.store().setBool("zarn_app_purpose_onboarding_seen", false);
  AppPurposeOnboardingLocalStorage storage;
  async::runUntilDone(storage.markSeen());
  // Reads the file itself, because the store could answer from memory. It has to happen before
  // restart(), whose own flush would write the flag anyway.
  std::ifstream in(prefs.file());
  std::string body((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(body.find("\"start_seen\""), std::string::npos);  // written before markSeen returned
  prefs.restart();
  EXPECT_TRUE(async::runUntilDone(AppPurposeOnboardingLocalStorage().isSeen()));
  EXPECT_EQ(prefs.store().getBool("zarn_app_purpose_onboarding_seen"), false);
}

// The error must reach whoever called complete(), and the state must not ask to move on while the
// flag is unsaved.
TEST(OnboardingSeenFlag, FailedWriteReachesTheCallerAndKeepsTheSlides) {
  TempPrefs prefs;
  // A store whose folder is a file cannot be written.
  auto blocker = fs::temp_directory_path() / ("acc-blocker-" + std::to_string(std::random_device{}()));
  // The temporary stream closes at the end of this statement, so the blocking file exists before
  // the store is made.
  std::ofstream(blocker) << "x";
  prefs::PreferenceStore broken(blocker / "preferences.json");
  // Only this storage gets the broken store; the process-wide one still works. The broken store is
  // declared before the container and so outlives it.
  container::Container c({appPurposeOnboardingLocalStorageProvider.overrideWithValue(
      std::make_shared<AppPurposeOnboardingLocalStorage>(&broken))});
  auto& n = c.read(appPurposeOnboardingNotifierProvider.notifier());
  EXPECT_ANY_THROW(async::runUntilDone(n.complete()));
  EXPECT_FALSE(c.read(appPurposeOnboardingNotifierProvider).shouldNavigateToAuthOnboarding);
  fs::remove(blocker);
}

// With 4 pages the valid range is 0 to 3, so 7 becomes 3 and -1 becomes 0. A count of zero or less
// always gives page 0.
TEST(AppPurposeOnboardingNotifier, ClampsPageAndCompletesAfterTheFlag) {
  TempPrefs prefs;
  container::Container c;
  auto& n = c.read(appPurposeOnboardingNotifierProvider.notifier());
  struct Case {
    int index, count, expected;
  } cases[] = {{2, 4, 2}, {7, 4, 3}, {-1, 4, 0}, {3, 0, 0}, {3, -2, 0}};
  for (const auto& k : cases) {
    n.setPageIndex(k.index, k.count);
    EXPECT_EQ(c.read(appPurposeOnboardingNotifierProvider).pageIndex, k.expected);
  }
  // The loop ended on page 0. Moving to 2 first makes it visible that completing keeps the page.
  n.setPageIndex(2, 4);
  async::runUntilDone(n.complete());
  auto s = c.read(appPurposeOnboardingNotifierProvider);
  EXPECT_TRUE(s.shouldNavigateToAuthOnboarding);
  EXPECT_EQ(s.pageIndex, 2);
  EXPECT_EQ(prefs.store().getBool("start_seen"), true);
}

// The second read uses a new repository over a new store, so the false can only have come from the
// file.
TEST(NotificationsPreference, AbsentMeansOnAndTheValueSurvivesARestart) {
  TempPrefs prefs;
  SettingsPreferencesRepositoryImpl repo;
  EXPECT_TRUE(async::runUntilDone(repo.areNotificationsEnabled()));
  async::runUntilDone(repo.setNotificationsEnabled(false));
  prefs.restart();
  EXPECT_FALSE(async::runUntilDone(SettingsPreferencesRepositoryImpl().areNotificationsEnabled()));
}

// Stands in for the app's root navigator and records what it is told to do. Navigation steps share
// one log so that their order can be checked; notices are kept apart.
struct FakeRoot {
  bool mounted = true;
  std::vector<std::string> log;
  std::vector<std::string> notices;
  // The callbacks hold a pointer to this object, so it must outlive the navigator it returns.
  AuthRootNavigator navigator() {
    return {[this] { return mounted; }, [this](const std::string& l) { log.push_back("go " + l); },
            [this] { log.push_back("torn down"); }, [this](const std::string& key) { notices.push_back(key); },
            [this]() -> async::Task<void> {
              // Gives up one turn of the loop first, so "settled" is logged in time only if the
              // caller really waits for this task.
              co_await async::yieldToLoop();
              log.push_back("settled");
            }};
  }
};

class SessionNavigationTest : public ::testing::Test {
 protected:
  // Runs fn for events of one kind only. The caller keeps the returned subscription for as long as
  // it wants them.
  async::Subscription onEvent(SessionEventKind kind, std::function<void()> fn) {
    return session.events().subscribe([kind, fn](const SessionEvent& e) {
      if (e.kind == kind) fn();
    });
  }
  // The navigation calls in these tests are static and take no session, yet their events arrive
  // here, so the session must exist before they run.
  sorvani::testing::TestAppSession session;
  FakeRoot root;
};

// The pages go first, then the welcome page, and done only once the navigation has settled.
TEST_F(SessionNavigationTest, LeavingTheSignedInPagesWaitsUntilTheyAreGone) {
  // Signing out and expiry take the same steps and differ from a revoked session in showing no
  // notice.
  async::runUntilDone(AuthSessionNavigation::leaveSignedInPages(root.navigator(), SessionEndReason::signedOut));
  async::runUntilDone(AuthSessionNavigation::leaveSignedInPages(root.navigator(), SessionEndReason::expired));
  EXPECT_EQ(root.log, (std::vector<std::string>{"torn down", "go /", "settled", "torn down", "go /", "settled"}));
  EXPECT_TRUE(root.notices.empty());
}

TEST_F(SessionNavigationTest, RevokedSessionShowsTheNoticeOnlyWithAMountedNavigator) {
  async::runUntilDone(AuthSessionNavigation::leaveSignedInPages(root.navigator(), SessionEndReason::revoked));
  EXPECT_EQ(root.notices, std::vector<std::string>{"authSessionRevokedNotice"});
  // With the navigator gone, the second call adds neither a notice nor a navigation step; the log
  // still holds only the first call's three entries.
  root.mounted = false;
  async::runUntilDone(AuthSessionNavigation::leaveSignedInPages(root.navigator(), SessionEndReason::revoked));
  EXPECT_EQ(root.notices.size(), 1u);
  EXPECT_EQ(root.log, (std::vector<std::string>{"torn down", "go /", "settled"}));
  EXPECT_EQ(lookupAppLocalizations("de").text("authSessionRevokedNotice"),
            "Sie haben sich auf einem anderen Gerät angemeldet. Bitte melden Sie sich hier erneut an.");
}

TEST_F(SessionNavigationTest, PostAuthRunsTheHookBeforeNavigatingAndSkipsAGoneScreen) {
  // Writes into the same log as the hook, which is what makes the order of hook and navigation
  // checkable.
  struct Ctx : AuthScreenContext {
    bool isMounted = true;
    std::vector<std::string>* log;
    bool mounted() const override { return isMounted; }
    const AppLocalizations& l10n() const override { return lookupAppLocalizations("de"); }
    void showError(const std::string&) override {}
    void showSuccess(const std::string&) override {}
    void showInfo(const std::string&) override {}
    void goNamed(const std::string& name) override { log->push_back("go " + name); }
  };
  std::vector<std::string> log;
  auto hook = onEvent(SessionEventKind::established, [&] { log.push_back("hook"); });
  auto ctx = std::make_shared<Ctx>();
  ctx->log = &log;
  async::runUntilDone(AuthSessionNavigation::goPostAuthDestination(ctx));
  // The established event still fires for a screen that has gone; only the navigation is left out.
  // That is why the expected log ends with a second "hook" and no second "go home".
  ctx->isMounted = false;
  async::runUntilDone(AuthSessionNavigation::goPostAuthDestination(ctx));
  EXPECT_EQ(log, (std::vector<std::string>{"hook", "go home", "hook"}));
}

// goToLogin and handleSessionRevoked are the ways into the one way out: the stored session
// cleared, the wipe, the pages left with the end's reason, then the root's ended hook. A new
// registration replaces the hook it stands in for.
TEST(SessionNavigationEntries, EachEndRunsTheWayOutThenTheHook) {
  std::vector<std::string> log;
  // Each stage of the way out is replaced by one that only logs its name. The log is declared
  // before the session, so the references held by these lambdas stay valid.
  sorvani::testing::TestAppSession session(
      {sessionCredentialsClearProvider.overrideWithValue(SessionCredentialsClear([&log]() -> async::Task<void> {
         log.push_back("clear");
         co_return;
       })),
       sessionLocalWipeProvider.overrideWithValue([&log](SessionWipeScope) -> async::Task<void> {
         log.push_back("wipe");
         co_return;
       }),
       sessionPagesExitProvider.overrideWithValue(SessionPagesExit([&log](SessionEndReason r) -> async::Task<void> {
         log.push_back(std::string("pages ") + sessionEndReasonName(r));
         co_return;
       }))});
  auto& c = session.container();
  // Registered only to be replaced: "old hook" appears in none of the expected logs.
  auto ended = AuthSessionNavigation::registerOnSessionEnded(c, [&log] { log.push_back("old hook"); });
  ended = AuthSessionNavigation::registerOnSessionEnded(c, [&log] { log.push_back("hook"); });
  auto established = AuthSessionNavigation::registerOnSessionEstablished(c, [&log] { log.push_back("started"); });
  // The first case passes no reason and shows that goToLogin defaults to expired.
  struct Case {
    std::function<async::Task<void>()> end;
    SessionEndReason reason;
  } cases[] = {
      {[&c] { return AuthSessionNavigation::goToLogin(c); }, SessionEndReason::expired},
      {[&c] { return AuthSessionNavigation::goToLogin(c, SessionEndReason::signedOut); }, SessionEndReason::signedOut},
      {[&c] { return AuthSessionNavigation::handleSessionRevoked(c); }, SessionEndReason::revoked},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(sessionEndReasonName(k.reason));
    // Each case starts from an empty log, so the exact comparison covers only this end's steps.
    log.clear();
    session.clear();
    async::runUntilDone(k.end());
    EXPECT_EQ(log, (std::vector<std::string>{"clear", "wipe", std::string("pages ") + sessionEndReasonName(k.reason),
                                             "hook"}));
    EXPECT_EQ(session.ends(k.reason), 1);
  }
  log.clear();
  // Runs the established hook before it returns, with no loop to drive, and leaves the ended hook
  // alone.
  AuthSessionNavigation::notifySessionEstablished();
  EXPECT_EQ(log, std::vector<std::string>{"started"});
}

TEST(AccountTexts, EveryLanguageHasTheSameKeys) {
  // The texts are read from the source tree, so SORVANI_SOURCE_DIR must be set when the test runs.
  auto dir = std::string(std::getenv("SORVANI_SOURCE_DIR")) + "/assets/l10n";
  auto read = [&](const char* lang) {
    std::ifstream in(dir + "/" + lang + "/accounts.json");
    auto j = nlohmann::json::parse(in);
    // A sorted set, so the order of entries in a file does not matter. Values are checked while
    // reading: each must be a string with some text.
    std::set<std::string> keys;
    for (auto& [k, v] : j.items()) {
      EXPECT_TRUE(v.is_string()) << lang << " " << k;
      EXPECT_FALSE(v.get<std::string>().empty()) << lang << " " << k;
      keys.insert(k);
    }
    return keys;
  };
  // German is the reference; if both others equal it, they also equal each other.
  auto de = read("de");
  EXPECT_EQ(de, read("en"));
  EXPECT_EQ(de, read("fr"));
}

}  // namespace
}  // namespace sorvani::app
