/*
 * Exercises the product tour end to end: its step table, the coordinator that moves through it,
 * the stored flag that stops it from starting by itself, the tooltip geometry and the sample
 * content shown by the modules. The coordinator tests install a temporary preference store first
 * and then create an app session, whose container supplies the coordinator and the providers that
 * react to it. That order matters, because locals are destroyed in reverse and the session must go
 * before the store it may use. Asynchronous calls are driven to completion in place, so each
 * expectation sees a settled state. Placement and double-click checks are plain tables over pure
 * inputs and need neither store nor session.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/foundation/analytics/analytics_providers.h"
#include "app/features/listening/data/listening_mock_data.h"
#include "app/features/listening/domain/listening_providers.h"
#include "app/features/reading/domain/reading_providers.h"
#include "app/features/writing/domain/writing_tour_samples.h"
#include "app/features/writing/writing_feature.h"
#include "app/foundation/providers/account_actions.h"
#include "app/foundation/providers/product_tour.h"
#include "app/ui/widgets/product_tour_overlay.h"
#include "sorvani/async/run.h"
#include "sorvani/prefs/preference_store.h"
#include "support/app_session.h"

namespace sorvani::app {

// A failed placement reads as a rectangle, not as bytes.
void PrintTo(const ProductTourRect& r, std::ostream* os) {
  *os << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

namespace {

namespace fs = std::filesystem;
using testing::TestAppSession;

// A preference store of its own for one test, installed as the process-wide one.
class TempPrefs {
 public:
  explicit TempPrefs(bool writable = true) {
    // The random suffix keeps tests that run side by side, or follow a crashed run, from sharing a
    // directory and seeing each other's flag.
    dir_ = fs::temp_directory_path() / ("tour-prefs-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
    // A store whose directory is a plain file keeps changes in memory and fails every flush
    // (a read-only directory would not stop root).
    if (!writable) std::ofstream(dir_ / "blocker") << "x";
    // In the unwritable case the parent of the preferences path is the regular file "blocker", so
    // the path can never be created beneath it.
    file_ = writable ? dir_ / "preferences.json" : dir_ / "blocker" / "preferences.json";
    open();
  }
  ~TempPrefs() {
    // Uninstall before destroying, so that the process-wide pointer never refers to a dead store;
    // the directory goes last, once no store is left to use it.
    prefs::PreferenceStore::setInstance(nullptr);
    store_.reset();
    fs::remove_all(dir_);
  }
  // What the next start of the app reads.
  void restart() {
    // The flush has to finish before the reopening, otherwise the new store could miss values that
    // so far exist only in the old one's memory. Sessions using the old store must be gone by now,
    // since the reopening destroys it.
    async::runUntilDone(store_->flush());
    open();
  }
  prefs::PreferenceStore& store() { return *store_; }

 private:
  void open() {
    // The instance is cleared first because the assignment below destroys the previous store. The
    // new store is built before the old one is released, so both exist for a moment on the same
    // path.
    prefs::PreferenceStore::setInstance(nullptr);
    store_ = std::make_unique<prefs::PreferenceStore>(file_);
    prefs::PreferenceStore::setInstance(store_.get());
  }
  fs::path dir_, file_;
  std::unique_ptr<prefs::PreferenceStore> store_;
};

// Every state the coordinator publishes, in order.
struct Recorder {
  // The listener captures this, so a Recorder must stay where it was built: a copy or a move would
  // leave the callback appending to the old object. Only changes after construction are recorded,
  // not the state current at that moment.
  explicit Recorder(container::Container& c)
      : sub(c.listen(productTourCoordinatorProvider,
                     [this](const ProductTourState*, const ProductTourState& s) { seen.push_back(s); })) {}
  // Declared before the subscription on purpose: members are built in order and destroyed in
  // reverse, so the vector exists for as long as the callback can write to it.
  std::vector<ProductTourState> seen;
  async::Subscription sub;
};

// The reference is only good while the container lives, so don't keep it beyond the session that
// owns the container.
ProductTourCoordinator& coordinatorOf(container::Container& c) {
  return c.read(productTourCoordinatorProvider.notifier());
}

TEST(ProductTourSteps, TableOrderRoutesQueriesAndKeys) {
  const auto& steps = productTourSteps();
  // Fatal rather than a plain expectation, because the rows below index into the table up to 18.
  ASSERT_EQ(steps.size(), 19u);
  struct Row {
    // Rows are a sample of the table, not the whole of it. The index is checked together with the
    // step, so inserting or moving a step shows up here even if the routes stay right.
    int index;
    ProductTourStep step;
    const char* route;
    std::map<std::string, std::string> query;
  };
  const std::vector<Row> rows{
      {0, ProductTourStep::homeObjective, "home", {}},
      {3, ProductTourStep::horenType, "listening", {}},
      {4, ProductTourStep::horenConfig, "listeningConfig", {{"type", "1"}}},
      {5, ProductTourStep::horenExercise, "listeningExercise", {{"type", "1"}, {"timed", "false"}}},
      {8, ProductTourStep::lesenConfig, "readingConfig", {{"type", "2"}}},
      {9, ProductTourStep::lesenExercise, "readingExercise", {{"type", "2"}, {"timed", "false"}}},
      {13, ProductTourStep::schreibenExercise, "writingExercise", {{"type", "1"}, {"timed", "false"}}},
      {16, ProductTourStep::sprachbausteineConfig, "sprachbausteineConfig", {{"type", "1"}}},
      {18, ProductTourStep::score, "productTourScore", {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.index);
    EXPECT_EQ(steps[r.index].step, r.step);
    EXPECT_EQ(steps[r.index].routeName, r.route);
    EXPECT_EQ(steps[r.index].queryParameters, r.query);
  }
  // Steps sharing a page run as one sequence; the last step of a page ends it.
  EXPECT_EQ(productTourKeysOnRouteFrom(0),
            (std::vector<std::string>{product_tour_keys::homeGoalCard, product_tour_keys::homeModulesCard}));
  // The list starts at the given step, not at the start of its page: from 0 it holds the goal card
  // and the modules card, from 1 only the modules card.
  EXPECT_EQ(productTourKeysOnRouteFrom(1), (std::vector<std::string>{product_tour_keys::homeModulesCard}));
  EXPECT_EQ(productTourKeysOnRouteFrom(14), (std::vector<std::string>{product_tour_keys::sprachbausteineIntro,
                                                                      product_tour_keys::sprachbausteineType}));
  EXPECT_EQ(productTourKeysOnRouteFrom(18), (std::vector<std::string>{product_tour_keys::score}));
  // Indexes just outside the table, 19 and -1, give an empty list instead of failing.
  EXPECT_TRUE(productTourKeysOnRouteFrom(19).empty());
  EXPECT_TRUE(productTourKeysOnRouteFrom(-1).empty());
  std::set<std::string> keys;
  for (int i = 0; i < 19; ++i) keys.insert(productTourKeyOf(i));
  // A set drops duplicates, so 19 entries from 19 steps means that no two steps share a key.
  EXPECT_EQ(keys.size(), 19u) << "every step has its own target";
  for (int i = 0; i < 19; ++i) EXPECT_EQ(productTourStepIsFab(i), i == 5 || i == 9 || i == 13 || i == 17) << i;
}

TEST(ProductTourSteps, ShellResetOrderLeavesHubTipsAndEnrichmentAlone) {
  // Compared as a vector, so the order counts as well as the membership. Branch 0 is not among
  // those reset.
  EXPECT_EQ(productTourShellBranchesToReset(), (std::vector<int>{1, 4, 5, 6, 2, 3, 10, 8, 9, 7}));
}

TEST(ProductTourCoordinator, TransitionsTable) {
  // From a state, one operation, the states published, and whether the flag is then set.
  enum class Op { startIfNeeded, startReplay, next, skip };
  // Published states are compared exactly, including repeats. A replay while inactive publishes
  // {false, 0} before {true, 0}, although the tour was already inactive, whereas a replay from
  // step 7 publishes {true, 0} alone. Skipping while inactive likewise publishes {false, 0}, but
  // next while inactive publishes nothing.
  struct Case {
    const char* name;
    bool flagBefore;
    std::optional<int> from;  // none: inactive
    Op op;
    std::vector<ProductTourState> published;
    bool flagAfter;
  };
  const std::vector<Case> cases{
      {"fresh installation starts", false, std::nullopt, Op::startIfNeeded, {{true, 0}}, false},
      {"flag set starts nothing", true, std::nullopt, Op::startIfNeeded, {}, true},
      {"replay while inactive", true, std::nullopt, Op::startReplay, {{false, 0}, {true, 0}}, true},
      {"replay at step 7 goes back to step 0", false, 7, Op::startReplay, {{true, 0}}, false},
      {"next in the middle", false, 4, Op::next, {{true, 5}}, false},
      {"next on the last step ends and sets the flag", false, 18, Op::next, {{false, 0}}, true},
      {"next while inactive", false, std::nullopt, Op::next, {}, false},
      {"skip at step 5", false, 5, Op::skip, {{false, 0}}, true},
      {"skip while inactive still writes the flag", false, std::nullopt, Op::skip, {{false, 0}}, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TempPrefs prefs;
    // Set before the session exists, so the coordinator finds the flag as an earlier run would
    // have left it.
    if (k.flagBefore) prefs.store().setBool(ProductTourLocalStorage::kAutoSeenKey, true);
    TestAppSession session;
    auto& c = session.container();
    auto& coordinator = coordinatorOf(c);
    if (k.from) {
      // A replay reaches the wanted step without touching the flag, which keeps flagBefore intact;
      // from = 7 means one start and seven nexts.
      coordinator.startReplay();
      for (int i = 0; i < *k.from; ++i) async::runUntilDone(coordinator.next());
    }
    // Attached only after the setup, so that the states published on the way to the starting step
    // don't end up in the comparison.
    Recorder rec(c);
    switch (k.op) {
      case Op::startIfNeeded: async::runUntilDone(coordinator.startIfNeeded()); break;
      case Op::startReplay: coordinator.startReplay(); break;
      case Op::next: async::runUntilDone(coordinator.next()); break;
      case Op::skip: async::runUntilDone(coordinator.skip()); break;
    }
    EXPECT_EQ(rec.seen, k.published);
    // An absent flag counts as false here; the local storage test tells the two apart.
    EXPECT_EQ(prefs.store().getBool(ProductTourLocalStorage::kAutoSeenKey).value_or(false), k.flagAfter);
  }
}

TEST(ProductTourCoordinator, EighteenNextsReachTheScoreAndTheNineteenthEnds) {
  TempPrefs prefs;
  TestAppSession session;
  auto& c = session.container();
  auto& coordinator = coordinatorOf(c);
  async::runUntilDone(coordinator.startIfNeeded());
  // Fatal, since the lines below dereference the step and there is none while the tour is
  // inactive.
  ASSERT_TRUE(coordinator.currentStep());
  EXPECT_EQ(coordinator.currentStep()->step, ProductTourStep::homeObjective);
  EXPECT_EQ(coordinator.currentStep()->routeName, "home");
  // The start is step 0, so 18 nexts land on index 18, the last one, with the tour still active.
  // Only the next after that ends it and puts the index back to 0.
  for (int i = 0; i < 18; ++i) async::runUntilDone(coordinator.next());
  EXPECT_EQ(c.read(productTourCoordinatorProvider), (ProductTourState{true, 18}));
  EXPECT_EQ(coordinator.currentStep()->step, ProductTourStep::score);
  async::runUntilDone(coordinator.next());
  EXPECT_EQ(c.read(productTourCoordinatorProvider), (ProductTourState{false, 0}));
  EXPECT_FALSE(coordinator.currentStep()) << "no step while inactive";
  EXPECT_TRUE(prefs.store().getBool(ProductTourLocalStorage::kAutoSeenKey).value_or(false));
}

TEST(ProductTourCoordinator, ActiveFlagChangesOnlyWithActiveNotWithEveryStep) {
  TempPrefs prefs;
  TestAppSession session;
  auto& c = session.container();
  std::vector<bool> flags;
  // The callback holds a reference to flags, which is declared first and therefore outlives the
  // subscription.
  auto sub = c.listen(isProductTourActiveProvider, [&](const bool*, const bool& v) { flags.push_back(v); });
  auto& coordinator = coordinatorOf(c);
  async::runUntilDone(coordinator.startIfNeeded());
  for (int i = 0; i < 5; ++i) async::runUntilDone(coordinator.next());
  async::runUntilDone(coordinator.skip());
  // Start, five nexts and skip publish seven coordinator states but only two values here, since a
  // step change leaves the active value equal. A listener on this provider is therefore not woken
  // at every step.
  EXPECT_EQ(flags, (std::vector<bool>{true, false}));
  // Analytics and the modules that read the analytics flag follow the tour.
  EXPECT_FALSE(c.read(isProductTourForAnalyticsProvider));
  // The replay comes after the comparison above, so its extra true is not part of the expected
  // list.
  coordinator.startReplay();
  EXPECT_TRUE(c.read(isProductTourForAnalyticsProvider));
}

TEST(ProductTourCoordinator, FlagSurvivesRestartAndASignInAfterQuittingMidTourStartsAgain) {
  TempPrefs prefs;
  {
    // Quit at step 9: nothing but the flag is kept, and it was never written.
    TestAppSession session;
    auto& coordinator = coordinatorOf(session.container());
    async::runUntilDone(coordinator.startIfNeeded());
    for (int i = 0; i < 9; ++i) async::runUntilDone(coordinator.next());
  }
  // Each session is closed by its block before the restart, as a process would be, so none of them
  // is alive when the store is replaced.
  prefs.restart();
  {
    TestAppSession session;
    auto& c = session.container();
    runSignedInActions(c);  // what the sign-in and verification pages call
    // The sign-in actions don't hand back anything to wait on here, so the loop is run until the
    // tour becomes active; on a timeout the test stops at this line.
    ASSERT_TRUE(async::runUntil([&] { return c.read(productTourCoordinatorProvider).active; }));
    // Back at 0, not at 9: the step is not restored from the previous session.
    EXPECT_EQ(c.read(productTourCoordinatorProvider).stepIndex, 0);
    async::runUntilDone(coordinatorOf(c).skip());
  }
  prefs.restart();
  {
    TestAppSession session;
    auto& c = session.container();
    async::runUntilDone(coordinatorOf(c).startIfNeeded());
    EXPECT_FALSE(c.read(productTourCoordinatorProvider).active) << "a finished tour never starts by itself again";
    // A replay ignores the flag that has just kept startIfNeeded from starting.
    runTourReplay(c);  // the settings tile
    EXPECT_EQ(c.read(productTourCoordinatorProvider), (ProductTourState{true, 0}));
  }
}

// The unwritable store makes saving the flag fail during skip. The tour must become inactive all
// the same, and the shell must still be due for its reset, so ending the tour may not depend on
// the write succeeding.
TEST(ProductTourCoordinator, SkipEndsTheTourEvenWhenTheFlagCannotBeWritten) {
  TempPrefs prefs(/*writable=*/false);
  TestAppSession session;
  auto& c = session.container();
  auto& coordinator = coordinatorOf(c);
  coordinator.startReplay();
  async::runUntilDone(coordinator.next());
  EXPECT_ANY_THROW(async::runUntilDone(coordinator.skip())) << "the failure reaches the caller, which reports it";
  EXPECT_FALSE(c.read(isProductTourActiveProvider)) << "the learner is not left with sample content";
  EXPECT_TRUE(coordinator.resetShellOnEnd());
}

// Unlike skip, a session end leaves the flag unwritten, so the tour can still start by itself
// later, and turns the shell reset off. A later replay turns the reset on again; without that, one
// sign-out would suppress it for the tours that follow.
TEST(ProductTourCoordinator, StopsOnSessionEndWithoutWritingTheFlagOrResettingTheShell) {
  for (auto reason : {SessionEndReason::signedOut, SessionEndReason::expired, SessionEndReason::revoked}) {
    SCOPED_TRACE(sessionEndReasonName(reason));
    TempPrefs prefs;
    TestAppSession session;
    auto& c = session.container();
    auto& coordinator = coordinatorOf(c);
    coordinator.startReplay();
    async::runUntilDone(coordinator.next());
    session.events().ended(reason);
    EXPECT_EQ(c.read(productTourCoordinatorProvider), (ProductTourState{false, 0}));
    EXPECT_FALSE(coordinator.resetShellOnEnd());
    // Checks for the key rather than its value, because a stored false would also read as not
    // seen.
    EXPECT_FALSE(prefs.store().containsKey(ProductTourLocalStorage::kAutoSeenKey));
    // The next start is a normal one again.
    coordinator.startReplay();
    EXPECT_TRUE(coordinator.resetShellOnEnd());
  }
}

TEST(ProductTourLocalStorage, FlagDefaultsToFalseAndIsWrittenOnce) {
  TempPrefs prefs;
  ProductTourLocalStorage storage;
  EXPECT_FALSE(prefs.store().containsKey(ProductTourLocalStorage::kAutoSeenKey));
  EXPECT_FALSE(async::runUntilDone(storage.isAutoSeen()));
  // Compared with false as an optional, so a missing value fails; this shows that the read itself
  // stored the default.
  EXPECT_EQ(prefs.store().getBool(ProductTourLocalStorage::kAutoSeenKey), false) << "initialised on first read";
  async::runUntilDone(storage.markAutoSeen());
  prefs.restart();
  // A fresh storage object on the reopened store, so the true can only come from the file and not
  // from memory.
  EXPECT_TRUE(async::runUntilDone(ProductTourLocalStorage().isAutoSeen()));
}

// Times are unsigned 32-bit milliseconds, and the difference must survive a wrap. From 0xFFFFFF00
// to 0x40 it is 0x140, or 320, within the 400 interval and refused; to 0x200 it is 0x300, or 768,
// and accepted. Comparing the two times directly would get both cases wrong or right by luck.
TEST(ProductTourOverlay, DoubleClickIntervalAcceptsOnlyTheFirstPress) {
  struct Case {
    std::optional<std::uint32_t> last;
    std::uint32_t now;
    bool accepted;
  };
  const std::vector<Case> cases{
      {std::nullopt, 5, true},     // the first press
      {1000, 1200, false},         // the second half of a double click
      {1000, 1400, false},         // exactly the interval: still the same click
      {1000, 1401, true},          // a new click
      {0xFFFFFF00u, 0x40, false},  // across the server clock's wrap
      {0xFFFFFF00u, 0x200, true},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(productTourAcceptsPress(k.last, k.now, 400), k.accepted) << k.now;
  }
}

// The expected numbers follow from a panel 320 wide, a margin of 16 to the window and a gap of 12
// to the target. Below a card at 100,100 sized 300x120, the top is 100 + 120 + 12 = 232 and the
// left is the card's centre 250 less 160, which is 90. For the check button, centring would give
// 1208 - 160 = 1048, so the left is held at 1280 - 16 - 320 = 944.
TEST(ProductTourOverlay, TooltipPlacementTable) {
  struct Case {
    const char* name;
    int W, H;
    std::optional<ProductTourRect> target;
    // The height asked for, not always the one shown: it is capped at half the window, so 500 in a
    // 640-high window becomes 320.
    int height;
    bool above;
    ProductTourRect expected;
    // Smallest usable height, which wins over the cap of half the window. With 500 asked, 360 as
    // the half of 720 and a least of 430, the panel is 430 high and its top is 720 - 16 - 430 =
    // 274. Rows that leave it out get 0, which changes nothing.
    int least = 0;
  };
  const std::vector<Case> cases{
      {"no target: centred", 1280, 720, std::nullopt, 200, false, {480, 260, 320, 200}},
      {"below a card", 1280, 720, ProductTourRect{100, 100, 300, 120}, 180, false, {90, 232, 320, 180}},
      {"above when there is no room below",
       1280,
       720,
       ProductTourRect{100, 500, 300, 150},
       180,
       false,
       {90, 308, 320, 180}},
      {"the check button: above it", 1280, 720, ProductTourRect{1180, 620, 56, 56}, 180, true, {944, 428, 320, 180}},
      {"a target filling the window: over its lower part",
       1280,
       720,
       ProductTourRect{0, 60, 1280, 660},
       200,
       false,
       {480, 504, 320, 200}},
      {"narrow window: kept inside the margins, at most half the height",
       360,
       640,
       ProductTourRect{0, 0, 360, 100},
       500,
       false,
       {20, 112, 320, 320}},
      {"narrower than the panel: the window less its margins", 300, 600, std::nullopt, 100, false, {16, 250, 268, 100}},
      // Placed with the height it is shown in: placed with half the window's and then raised
      // to its least, it reached 32 px past a 720-high window.
      {"a panel that needs more than half the window stays inside it",
       360,
       720,
       ProductTourRect{0, 250, 360, 60},
       500,
       false,
       {20, 274, 320, 430},
       430},
      // A target the page has not scrolled to yet (or the learner scrolled away): above a card
      // below the window, the panel reached past the window's lower edge.
      {"a target below the window: the panel at the window's lower edge",
       360,
       720,
       ProductTourRect{16, 838, 328, 220},
       209,
       false,
       {20, 495, 320, 209}},
      {"a target above the window: the panel at its upper edge",
       360,
       720,
       ProductTourRect{16, -400, 328, 220},
       209,
       false,
       {20, 16, 320, 209}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // The argument order differs from the field order: least and above come right after the
    // height.
    EXPECT_EQ(productTourTooltipRect(k.W, k.H, k.target, k.height, k.least, k.above), k.expected);
  }
}

TEST(ProductTourFixtures, ModulesShowSampleContentOnlyWhileTheTourRuns) {
  TempPrefs prefs;
  TestAppSession session;
  auto& c = session.container();
  coordinatorOf(c).startReplay();
  // Requested after the replay has started, because the providers choose between sample and real
  // content by whether the tour is active.
  auto listening = async::runUntilDone(c.future(listeningExerciseProvider("2")));
  EXPECT_EQ(listening.contentRevision, "product-tour-horen-2");
  EXPECT_EQ(listening.durationMinutes, 0);
  EXPECT_EQ(listening.questions, ListeningMockData::exercisePayloadFor("2").questions);
  auto types = async::runUntilDone(c.future(listeningExerciseTypesProvider));
  ASSERT_EQ(types.types.size(), 3u);
  EXPECT_EQ(types.types[1].progress, 40);
  EXPECT_EQ(async::runUntilDone(c.future(listeningAttemptsProvider("1"))), ListeningMockData::attemptsFor("1"));

  auto writingTypes = async::runUntilDone(c.future(writingExerciseTypesProvider));
  ASSERT_EQ(writingTypes.size(), 1u);
  EXPECT_EQ(writingTypes[0].title, "E-Mail");
  EXPECT_EQ(writingTypes[0].durationMinutes, 15);
  auto task1 = async::runUntilDone(c.future(writingExercisePayloadProvider("1")));
  auto task3 = async::runUntilDone(c.future(writingExercisePayloadProvider("3")));
  EXPECT_EQ(task1.id, "product-tour-schreiben");
  // Whole payloads are compared, so a sample that varied with the part number in any compared
  // field would fail here.
  EXPECT_EQ(task1, task3) << "the same task for every part";
  EXPECT_EQ(task1.bulletPoints.size(), 2u);
}

TEST(ProductTourFixtures, ReadingTextsAndWritingHistoryAreTheTourSamples) {
  TempPrefs prefs;
  TestAppSession session;
  auto& c = session.container();
  coordinatorOf(c).startReplay();

  auto reading = async::runUntilDone(c.future(readingExercisePayloadProvider));
  EXPECT_EQ(reading.contentRevision, "product-tour-lesen");
  EXPECT_EQ(reading.issuedAt, "2026-01-01T00:00:00Z");
  ASSERT_EQ(reading.teile.size(), 3u);
  // std::get throws when the slot holds another alternative, so these three accesses also pin the
  // order of the parts.
  const auto& t1 = std::get<ReadingTeilSlotTextTitle>(reading.teile[0]).data;
  EXPECT_EQ(t1.instruction, "Ordnen Sie die Überschriften den Texten zu.");
  EXPECT_EQ(t1.texts,
            (std::vector<ReadingTextItem>{{"1", "", "", "Liebe Ilka, ich komme nächste Woche nach Berlin.", ""}}));
  EXPECT_EQ(t1.titles, (std::vector<ReadingTitleItem>{{"A", "Einladung"}, {"B", "Wetter"}}));
  EXPECT_EQ(t1.correctMatches, (std::map<std::string, std::string>{{"1", "A"}}));
  const auto& t2 = std::get<ReadingTeilSlotEmailMcq>(reading.teile[1]).data;
  EXPECT_EQ(t2.instruction, "Lesen Sie die E-Mail und beantworten Sie die Fragen.");
  // The concatenation is empty only if each of the six fields is, so one check covers them all.
  EXPECT_EQ(t2.sender + t2.receiver + t2.date + t2.subject + t2.cautionNote + t2.quotedThread, "");
  EXPECT_EQ(t2.content, "Guten Tag, vielen Dank für Ihre Nachricht.");
  EXPECT_EQ(
      t2.questions,
      (std::vector<ReadingMcqQuestion>{
          {"q1", "Worum geht es in der E-Mail?", {{"a", "Um eine Bestätigung"}, {"b", "Um eine Rechnung"}}, "a"}}));
  const auto& t3 = std::get<ReadingTeilSlotSituationAnnouncement>(reading.teile[2]).data;
  EXPECT_EQ(t3.instruction, "Lesen Sie die Anzeigen und wählen Sie die richtige Antwort.");
  EXPECT_TRUE(t3.situations.empty() && t3.announcements.empty() && t3.correctMatches.empty());

  // The writing history of the tour, part by part: id, date, score, feedback, seconds.
  struct Row {
    std::string part, id, date;
    int score;
    std::string feedback;
    int seconds;
  };
  const std::vector<Row> rows{
      {"1", "s1", "2025-03-01T14:30:00Z", 85, "Gute Struktur. Achten Sie auf die Anrede.", 320},
      {"1", "s2", "2025-02-28T10:00:00Z", 72, "Inhaltlich gut. Mehr Konnektoren verwenden.", 280},
      {"1", "s3", "2025-02-25T16:45:00Z", 90, "Sehr gut. Nur kleine Rechtschreibfehler.", 295},
      {"1", "s4", "2025-02-20T09:15:00Z", 65, "Üben Sie die Wortstellung und die Zeitformen.", 410},
      {"1", "s5", "2025-02-15T11:00:00Z", 78, "Gute Ideen. Formulierung noch verbessern.", 360},
      {"2", "s6", "2025-03-02T15:00:00Z", 88, "Klarer Aufbau. Gute Länge.", 380},
      {"2", "s7", "2025-02-26T14:20:00Z", 70, "Thema getroffen. Mehr Varianten im Wortschatz.", 420},
      {"2", "s8", "2025-02-22T10:30:00Z", 92, "Ausgezeichnet. Nur wenige Korrekturen nötig.", 340},
      {"2", "s9", "2025-02-18T09:00:00Z", 58, "Weiter üben: Länge und Register.", 500},
  };
  std::map<std::string, std::vector<ExerciseAttempt>> byPart;
  for (const char* part : {"1", "2", "3"})
    byPart[part] = async::runUntilDone(c.future(writingAttemptsProvider(std::string(part))));
  EXPECT_TRUE(byPart["3"].empty());
  // One cursor per part, so rows are matched to attempts by position and the order within a part
  // is checked too. Part 1 has five rows and part 2 has four.
  std::size_t next1 = 0, next2 = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    auto& list = byPart[r.part];
    std::size_t& i = r.part == "1" ? next1 : next2;
    // Stops the test before an attempt beyond the end is read when a part has fewer attempts than
    // rows.
    ASSERT_LT(i, list.size());
    const auto& a = list[i++];
    EXPECT_EQ(a.id, r.id);
    EXPECT_EQ(a.date, std::optional<std::string>(r.date));
    EXPECT_EQ(a.score, r.score);
    EXPECT_EQ(a.feedback, r.feedback);
    EXPECT_EQ(a.durationSeconds, std::optional<int>(r.seconds));
  }
  // The loop alone would miss surplus attempts; the cursor has to end exactly at the size of the
  // list.
  EXPECT_EQ(next1, byPart["1"].size());
  EXPECT_EQ(next2, byPart["2"].size());
}

TEST(ProductTourFixtures, ScorePreviewShowsTheSampleCorrectionNotAStoredOne) {
  TempPrefs prefs;
  TestAppSession session;
  auto& c = session.container();
  // A stored correction under the same attempt id is never read.
  WritingCorrectionResult stored = writingTourSampleCorrection();
  // The stored copy differs from the sample in its score, 12 against 72, so the result tells which
  // of the two was returned.
  stored.score = 12;
  async::runUntilDone(
      c.read(writingCorrectionLocalStorageProvider)->saveCorrection(kWritingTourAttemptId, stored, kWritingTourTeilId));
  // No tour is started in this test, so the sample is chosen by the key of the request and not by
  // the tour being active.
  auto shown = async::runUntilDone(
      c.future(writingCorrectionResultProvider(WritingCorrectionKey{kWritingTourAttemptId, kWritingTourTeilId})));
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->score, 72);
  EXPECT_EQ(shown->status, "completed");
  // Fatal, because the next line reads the second entry.
  ASSERT_EQ(shown->diff.size(), 3u);
  EXPECT_EQ(shown->diff[1].op, WritingDiffOp::delete_);
  ASSERT_EQ(shown->corrections.size(), 1u);
  EXPECT_EQ(shown->corrections[0].explanation, "Akkusativ");
}

}  // namespace
}  // namespace sorvani::app
