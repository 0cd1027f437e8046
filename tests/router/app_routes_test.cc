// Every route of the app's table resolves to its page with the values the page needs.
// Pages are built through the registry with stand-ins that record what they were given.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <any>
#include <map>

#include "app/ui/router/app_router.h"
#include "app/ui/router/page_registry.h"
#include "sorvani/async/run.h"

using namespace sorvani;
using namespace sorvani::app;

namespace {

// Checks the app's route table by sending a real router to a location and building the page that
// ends up on top. Before each test the page registry is filled with builders that return a named
// label and log their key and arguments in a global list. The helper goAndBuild clears that list,
// navigates, waits for the router to settle, builds and reports what was built; top(), branch()
// and args() then read the result of that last navigation. Call them only afterwards, and args()
// only if a registered builder ran. Three small structs stand in for the results that pages hand
// over in memory.
struct FakeListeningResultArgs {
  std::string type;
};
// Empty on purpose: std::any is matched by type, so the type alone decides whether a result is
// accepted.
struct FakeReadingResultArgs {};
struct FakeVocabQuizResultArgs {};

struct Built {
  std::string key;
  PageArgs args;
};
// Global because the builders live in the registry and not in the fixture. It describes one
// navigation at a time, since goAndBuild clears it first.
std::vector<Built> g_built;

// The builders are registered from this list. A route whose key is missing here gets the table's
// plain placeholder page, and its row in the big test fails.
const char* kAllKeys[] = {"onboarding",
                          "appPurposeOnboarding",
                          "login",
                          "forgotPassword",
                          "resetPassword",
                          "register",
                          "verifyEmail",
                          "home",
                          "listening",
                          "listeningConfig",
                          "listeningExercise",
                          "listeningResult",
                          "speaking",
                          "speakingConfig",
                          "speakingExercise",
                          "speakingEvaluationResult",
                          "speakingSttSandbox",
                          "speakingPeer",
                          "speakingPeerLobby",
                          "speakingPeerHost",
                          "speakingPeerJoin",
                          "speakingPeerCall",
                          "reading",
                          "readingConfig",
                          "readingExercise",
                          "readingResult",
                          "productTourScore",
                          "writing",
                          "writingConfig",
                          "writingPrep",
                          "writingExercise",
                          "writingCorrectionResult",
                          "sprachbausteine",
                          "sprachbausteineConfig",
                          "sprachbausteineExercise",
                          "sprachbausteineResult",
                          "reglages",
                          "settingsProfile",
                          "settingsChangePassword",
                          "exams",
                          "examsModuleConfig",
                          "examsModuleExercise",
                          "examsModuleResult",
                          "examDay",
                          "examDayNotifications",
                          "examDayAttempt",
                          "examDayBlock",
                          "examDaySpeaking",
                          "examDayResult",
                          "speakingVessaLive",
                          "ueben",
                          "prepTipsList",
                          "prepTips",
                          "enrich",
                          "vocabStub",
                          "vocabHome",
                          "vocabEntry",
                          "vocabQuiz",
                          "vocabQuizResult",
                          "vocabFlashcards",
                          "grammarExamStub",
                          "grammarDaily",
                          "grammarDailyLesson",
                          "grammarDailyResult",
                          "grammarQcmLevels",
                          "grammarQcmConfig",
                          "grammarQcmExercise",
                          page_keys::examsListeningResultLoader,
                          page_keys::examsReadingResultLoader,
                          page_keys::examsSprachbausteineResultLoader};

class AppRoutes : public ::testing::Test {
 protected:
  // The builders create real labels, so GTK must be initialised before the first test. Once for
  // the suite is enough.
  static void SetUpTestSuite() {
    Gtk::Main::init_gtkmm_internals();
    gtk_init(nullptr, nullptr);
  }
  void SetUp() override {
    auto& reg = PageRegistry::instance();
    // The registry is one object for the whole process, so whatever is already in it has to go
    // first.
    reg.clear();
    for (const char* key : kAllKeys) {
      PageRegistration p;
      std::string k = key;
      // The key is captured by value as a string, because the builder runs long after this loop
      // has ended.
      p.build = [k](const PageArgs& a) -> Gtk::Widget* {
        g_built.push_back({k, a});
        auto* l = Gtk::make_managed<Gtk::Label>(k);
        // The widget name is what goAndBuild reads back, for these labels as for the table's own
        // pages.
        l->set_name(k);
        return l;
      };
      reg.add(k, p);
    }
    reg.find("listeningResult");
    // The entry is copied, given its check and added again under the same key, so the recording
    // builder set in the loop is kept.
    PageRegistration listening = *reg.find("listeningResult");
    // Returning text means the extra is accepted, and the text becomes part of the page key: type
    // "7" leads to "listening-result-extra-7". The pointer form of any_cast gives null for another
    // type or an empty extra, where the reference form would throw.
    listening.acceptExtra = [](const std::any& e) -> std::optional<std::string> {
      if (auto* a = std::any_cast<FakeListeningResultArgs>(&e)) return a->type;
      return std::nullopt;
    };
    reg.add("listeningResult", listening);
    PageRegistration reading = *reg.find("readingResult");
    reading.acceptExtra = [](const std::any& e) -> std::optional<std::string> {
      // An empty string still means accepted; only nullopt means refused.
      if (std::any_cast<FakeReadingResultArgs>(&e)) return std::string();
      return std::nullopt;
    };
    reg.add("readingResult", reading);
    PageRegistration quiz = *reg.find("vocabQuizResult");
    quiz.acceptExtra = [](const std::any& e) -> std::optional<std::string> {
      if (std::any_cast<FakeVocabQuizResultArgs>(&e)) return std::string();
      return std::nullopt;
    };
    reg.add("vocabQuizResult", quiz);
    PageRegistration block = *reg.find("examDayBlock");
    // Judges the arguments rather than an extra. A block such as "xyz" is refused, and the cases
    // below expect the exam day page to be built in its place.
    block.acceptArgs = [](const PageArgs& a) {
      auto b = a.text("block");
      return b == "lesen-sprachbausteine" || b == "hoeren" || b == "schreiben";
    };
    reg.add("examDayBlock", block);
    config_.routes = buildAppRoutes(nullptr);  // no guard: the table alone
    router_ = std::make_unique<router::Router>(config_);
    g_built.clear();
  }
  // Leaves no recording builders behind for other tests in the same process.
  void TearDown() override { PageRegistry::instance().clear(); }

  // The last root entry is either a page of its own or a shell with one stack per branch. For
  // "/login" the page is returned directly; for "/vocab" it is the last page of the shell's
  // current branch, 13. The reference points into the router's stacks, so copy what you need
  // before the next navigation.
  const router::PageEntry& top() {
    const auto& root = router_->rootStack();
    if (const auto* p = root.back().page()) return *p;
    const auto* sh = root.back().shell();
    return sh->branches[sh->current].back();
  }
  // Gives -1 when the page stands alone, outside the shell. This matches the value used in the
  // route cases.
  int branch() {
    const auto* sh = router_->rootStack().back().shell();
    return sh ? sh->current : -1;
  }
  // Goes, builds the visible page and returns what was built ("" for the table's own pages).
  std::string goAndBuild(const std::string& location, std::any extra = {}) {
    // Cleared first, so that an empty list afterwards proves no registered builder ran for this
    // location.
    g_built.clear();
    router_->go(location, std::move(extra));
    // Navigation finishes asynchronously. Reading the stacks before it settles could still show
    // the previous page.
    EXPECT_TRUE(async::runUntil([&] { return !router_->navigating(); }));
    const auto& e = top();
    // Error entries are reported without being built. The angle brackets keep this and the table's
    // own page names apart from registry keys.
    if (e.isError) return "<error>";
    Gtk::Widget* w = e.build();
    std::string name = w ? std::string(w->get_name()) : "";
    // Nothing has taken the widget as a child, so it is freed here. The key and arguments live on
    // in g_built.
    delete w;
    return g_built.empty() ? "<" + name + ">" : g_built.back().key;
  }
  // Needs a registered page from the last goAndBuild: back() on an empty list is undefined
  // behaviour.
  const PageArgs& args() { return g_built.back().args; }

  router::RouterConfig config_;
  std::unique_ptr<router::Router> router_;
};

// One row of the route table check. The three maps name only the values worth comparing, and
// whatever a row leaves out is not checked. In the optionals, an empty value means the route
// offers the parameter but the location did not set it, which differs from a parameter the route
// does not know.
struct RouteCase {
  const char* location;
  const char* name;  // route name
  const char* page;  // registry key built
  int branch;        // -1: stand-alone
  std::map<std::string, std::string> texts = {};
  std::map<std::string, bool> flags = {};
  std::map<std::string, std::optional<std::string>> optionals = {};
};

TEST_F(AppRoutes, EveryRouteResolvesToItsPageWithItsValues) {
  using O = std::optional<std::string>;
  // Besides plain lookups, the rows pin down how values are derived. Percent codes are decoded, so
  // "t%201" arrives as "t 1" and "a%2F1" as "a/1" without splitting the path. Only lower-case
  // "true" sets a flag; "TRUE" and "1" leave it false. In a peer call, roomId wins over code: R
  // and C together give R, and code alone gives AB12. A missing type becomes empty text, while a
  // missing grammar level becomes "1".
  const std::vector<RouteCase> cases = {
      {"/", "onboarding", "onboarding", -1},
      {"/app-intro", "appPurposeOnboarding", "appPurposeOnboarding", -1},
      {"/login", "login", "login", -1},
      {"/forgot-password", "forgotPassword", "forgotPassword", -1},
      {"/reset-password", "resetPassword", "resetPassword", -1},
      {"/register", "register", "register", -1},
      {"/verify-email?token=t%201", "verifyEmail", "verifyEmail", -1, {}, {}, {{"token", O("t 1")}}},
      {"/verify-email", "verifyEmail", "verifyEmail", -1, {}, {}, {{"token", O()}}},
      {"/home", "home", "home", 0},
      {"/listening", "listening", "listening", 1},
      {"/listening/config?type=2", "listeningConfig", "listeningConfig", 1, {{"partId", "2"}}},
      {"/listening/config", "listeningConfig", "listeningConfig", 1, {{"partId", ""}}},
      {"/listening/exercise?type=2&timed=true",
       "listeningExercise",
       "listeningExercise",
       1,
       {{"partId", "2"}},
       {{"timed", true}}},
      {"/listening/exercise?type=2&timed=TRUE", "listeningExercise", "listeningExercise", 1, {}, {{"timed", false}}},
      {"/listening/exercise?type=2&timed=1", "listeningExercise", "listeningExercise", 1, {}, {{"timed", false}}},
      {"/speaking", "speaking", "speaking", 2},
      {"/speaking/config?type=1", "speakingConfig", "speakingConfig", 2, {{"partId", "1"}}},
      {"/speaking/exercise?type=1",
       "speakingExercise",
       "speakingExercise",
       2,
       {{"partId", "1"}},
       {{"previewOnly", false}}},
      {"/speaking/evaluation-result?type=3",
       "speakingEvaluationResult",
       "speakingEvaluationResult",
       2,
       {{"partId", "3"}}},
      {"/speaking/stt-sandbox", "speakingSttSandbox", "speakingSttSandbox", 2},
      {"/speaking-peer", "speakingPeer", "speakingPeer", 3},
      {"/speaking-peer/lobby", "speakingPeerLobby", "speakingPeerLobby", 3},
      {"/speaking-peer/host", "speakingPeerHost", "speakingPeerHost", 3},
      {"/speaking-peer/join?roomId=abc", "speakingPeerJoin", "speakingPeerJoin", 3, {}, {}, {{"roomId", O("abc")}}},
      {"/speaking-peer/join", "speakingPeerJoin", "speakingPeerJoin", 3, {}, {}, {{"roomId", O()}}},
      {"/speaking-peer/call?code=AB12&role=x",
       "speakingPeerCall",
       "speakingPeerCall",
       3,
       {},
       {{"hostRole", false}, {"fromLobby", false}},
       {{"room", O("AB12")}, {"sessionId", O()}}},
      {"/speaking-peer/call?roomId=R&code=C&role=host&fromLobby=true&sessionId=s&partnerName=P&partnerNameKey=k",
       "speakingPeerCall",
       "speakingPeerCall",
       3,
       {},
       {{"hostRole", true}, {"fromLobby", true}},
       {{"room", O("R")}, {"sessionId", O("s")}, {"partnerName", O("P")}, {"partnerNameKey", O("k")}}},
      {"/reading", "reading", "reading", 4},
      {"/reading/config?type=1", "readingConfig", "readingConfig", 4, {{"partId", "1"}}},
      {"/reading/exercise?type=1&timed=true",
       "readingExercise",
       "readingExercise",
       4,
       {{"partId", "1"}},
       {{"timed", true}}},
      {"/reading/tour-score", "productTourScore", "productTourScore", 4},
      {"/writing", "writing", "writing", 5},
      {"/writing/config?type=1", "writingConfig", "writingConfig", 5, {{"partId", "1"}}},
      {"/writing/prep?type=1&timed=true", "writingPrep", "writingPrep", 5, {{"partId", "1"}}, {{"timed", true}}},
      {"/writing/exercise?type=1",
       "writingExercise",
       "writingExercise",
       5,
       {{"partId", "1"}},
       {{"timed", false}, {"viewOnly", false}}},
      {"/writing/correction-result?type=1&attemptId=w9",
       "writingCorrectionResult",
       "writingCorrectionResult",
       5,
       {{"partId", "1"}, {"attemptId", "w9"}},
       {{"embedded", false}}},
      {"/sprachbausteine", "sprachbausteine", "sprachbausteine", 6},
      {"/sprachbausteine/config?type=2", "sprachbausteineConfig", "sprachbausteineConfig", 6, {{"partId", "2"}}},
      {"/sprachbausteine/exercise?type=2",
       "sprachbausteineExercise",
       "sprachbausteineExercise",
       6,
       {{"partId", "2"}},
       {{"timed", false}}},
      {"/reglages", "reglages", "reglages", 7},
      {"/reglages/profile", "settingsProfile", "settingsProfile", 7},
      {"/reglages/change-password", "settingsChangePassword", "settingsChangePassword", 7},
      {"/exams", "exams", "exams", 8},
      {"/exams/horen/t1/config", "examsModuleConfig", "examsModuleConfig", 8, {{"module", "horen"}, {"teilId", "t1"}}},
      {"/exams/lesen/t2/exercise?timed=true",
       "examsModuleExercise",
       "examsModuleExercise",
       8,
       {{"module", "lesen"}, {"teilId", "t2"}},
       {{"timed", true}}},
      {"/exams/schreiben/t3/result?attemptId=z",
       "examsModuleResult",
       "examsModuleResult",
       8,
       {{"module", "schreiben"}, {"teilId", "t3"}}},
      {"/exam-day", "examDay", "examDay", 9},
      {"/exam-day/notifications", "examDayNotifications", "examDayNotifications", 9},
      {"/exam-day/attempt/a1", "examDayAttempt", "examDayAttempt", 9, {{"attemptId", "a1"}}},
      {"/exam-day/attempt/a1/block/hoeren",
       "examDayBlock",
       "examDayBlock",
       9,
       {{"attemptId", "a1"}, {"block", "hoeren"}}},
      {"/exam-day/attempt/a1/block/xyz", "examDayBlock", "examDay", 9},
      {"/exam-day/attempt/a1/speaking", "examDaySpeaking", "examDaySpeaking", 9, {{"attemptId", "a1"}}},
      {"/exam-day/attempt/a%2F1/result", "examDayResult", "examDayResult", 9, {{"attemptId", "a/1"}}},
      {"/vessa", "speakingVessaLive", "speakingVessaLive", 10},
      {"/ueben", "ueben", "ueben", 11},
      {"/prep-tips", "prepTipsList", "prepTipsList", 12},
      {"/prep-tips/lesen/3", "prepTips", "prepTips", 12, {{"skill", "lesen"}}},
      {"/enrich", "enrich", "enrich", 13},
      {"/vocab/soon", "vocabStub", "vocabStub", 13},
      {"/vocab", "vocabHome", "vocabHome", 13},
      {"/vocab/entry/42", "vocabEntry", "vocabEntry", 13, {{"entryId", "42"}}},
      {"/vocab/quiz?pos=noun", "vocabQuiz", "vocabQuiz", 13, {}, {}, {{"pos", O("noun")}}},
      {"/vocab/quiz", "vocabQuiz", "vocabQuiz", 13, {}, {}, {{"pos", O()}}},
      {"/vocab/flashcards?pos=verb", "vocabFlashcards", "vocabFlashcards", 13, {}, {}, {{"pos", O("verb")}}},
      {"/grammar-exam", "grammarExamStub", "grammarExamStub", 13},
      {"/grammar-daily", "grammarDaily", "grammarDaily", 13},
      {"/grammar-daily/lesson", "grammarDailyLesson", "grammarDailyLesson", 13},
      {"/grammar-daily/result?attemptId=g1",
       "grammarDailyResult",
       "grammarDailyResult",
       13,
       {},
       {},
       {{"attemptId", O("g1")}, {"level", O()}}},
      {"/grammar-daily/qcm", "grammarQcmLevels", "grammarQcmLevels", 13},
      {"/grammar-daily/qcm/config", "grammarQcmConfig", "grammarQcmConfig", 13, {{"level", "1"}}},
      {"/grammar-daily/qcm/exercise?level=3&timed=true",
       "grammarQcmExercise",
       "grammarQcmExercise",
       13,
       {{"level", "3"}},
       {{"timed", true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    std::string built = goAndBuild(c.location);
    // The route name and the built page are compared separately because they can differ: the block
    // "xyz" keeps the name examDayBlock but builds examDay.
    EXPECT_EQ(top().state.name, std::optional<std::string>(c.name));
    EXPECT_EQ(built, c.page);
    EXPECT_EQ(branch(), c.branch);
    // With nothing built, args() has no entry to read. The page comparison above has already
    // recorded the failure.
    if (g_built.empty()) continue;
    for (const auto& [k, v] : c.texts) EXPECT_EQ(args().text(k), v) << k;
    for (const auto& [k, v] : c.flags) EXPECT_EQ(args().flag(k), v) << k;
    for (const auto& [k, v] : c.optionals) EXPECT_EQ(args().optional(k), v) << k;
  }
}

// The last path segment is read as a whole number, sign included. Text that is not entirely a
// whole number gives 0 instead of an error, so "2.5" becomes 0 and not 2.
TEST_F(AppRoutes, TipPartIsAWholeNumberOrZero) {
  for (auto [loc, want] : std::vector<std::pair<const char*, long long>>{{"/prep-tips/lesen/3", 3},
                                                                         {"/prep-tips/lesen/x", 0},
                                                                         {"/prep-tips/lesen/-2", -2},
                                                                         {"/prep-tips/lesen/2.5", 0}}) {
    // An assertion, because the argument read next makes sense only for this page.
    ASSERT_EQ(goAndBuild(loc), "prepTips");
    EXPECT_EQ(args().number("teil"), want) << loc;
  }
}

// A page that asks for a parameter its route does not give fails where it is built; an
// optional parameter the route names stays optional.
TEST_F(AppRoutes, AMisspeltOrMissingPageArgumentFailsLoudly) {
  ASSERT_EQ(goAndBuild("/vocab/entry/42"), "vocabEntry");
  // The correct spelling is read first, which shows that the throws below come from the names and
  // not from missing arguments.
  EXPECT_EQ(args().text("entryId"), "42");
  // Differs from the real name only in the case of the last letter, so names are matched
  // case-sensitively.
  EXPECT_THROW(args().text("entryID"), MissingPageArgument);
  // This and the next two names are valid on other routes, but this route does not supply them.
  EXPECT_THROW(args().text("partId"), MissingPageArgument);
  EXPECT_THROW(args().flag("timed"), MissingPageArgument);
  EXPECT_THROW(args().number("teil"), MissingPageArgument);
  ASSERT_EQ(goAndBuild("/vocab/quiz"), "vocabQuiz");
  // The route names this parameter and the location leaves it out: no value, and no exception.
  EXPECT_EQ(args().optional("pos"), std::nullopt);
  // Here the route has no such parameter at all, so even the optional lookup throws.
  EXPECT_THROW(args().optional("partOfSpeech"), MissingPageArgument);
}

// Looks at the stack under the visible page, which is what going back would reveal. Depth follows
// how the routes are nested in the table and not how many segments the path has: the vocabulary
// entry and the listening exercise stand alone, although "/vocab" and "/listening" are routes too.
TEST_F(AppRoutes, NestedRoutesPutTheirParentsBeneath) {
  goAndBuild("/exams/horen/1/config");
  // This pointer is used only until the next navigation. The later checks fetch the shell again,
  // because navigating can replace the stacks.
  const auto* sh = router_->rootStack().back().shell();
  ASSERT_EQ(sh->branches[8].size(), 2u);
  // Index 0 is the bottom of the branch: the exams list lies under the config page on top.
  EXPECT_EQ(sh->branches[8][0].state.name, std::optional<std::string>("exams"));
  goAndBuild("/exam-day/attempt/a1/block/hoeren");
  EXPECT_EQ(router_->rootStack().back().shell()->branches[9].size(), 3u);  // session list, attempt, block
  goAndBuild("/vocab/entry/1");
  EXPECT_EQ(router_->rootStack().back().shell()->branches[13].size(), 1u);  // alone
  goAndBuild("/grammar-daily/qcm/config");
  // Three pages for the three levels of the path: "/grammar-daily", "/qcm" and "/config".
  EXPECT_EQ(router_->rootStack().back().shell()->branches[13].size(), 3u);
  goAndBuild("/listening/exercise?type=1");
  EXPECT_EQ(router_->rootStack().back().shell()->branches[1].size(), 1u);
}

// For listening, a result passed in memory wins even if the location also names a stored attempt.
// Without one, the attempt id leads to the loader page, and with neither the table shows its back
// page.
TEST_F(AppRoutes, ListeningResultPrefersTheInMemoryResult) {
  EXPECT_EQ(goAndBuild("/listening/result?type=2&attemptId=a1", FakeListeningResultArgs{"7"}), "listeningResult");
  // The 7 comes from the extra, not from type=2 in the location, so the extra identifies the page.
  EXPECT_EQ(top().key, "listening-result-extra-7");
  EXPECT_EQ(goAndBuild("/listening/result?type=2&attemptId=a1"), page_keys::examsListeningResultLoader);
  EXPECT_EQ(top().key, "listening-result-a1");
  EXPECT_EQ(args().text("partId"), "2");
  EXPECT_EQ(args().text("attemptId"), "a1");
  // Supplied by the table, as the location does not contain it.
  EXPECT_EQ(args().text("fallbackRouteName"), "listening");
  // Copied, because the next navigation changes what top() refers to.
  auto first = top().id;
  goAndBuild("/listening/result?type=2&attemptId=a2");
  EXPECT_EQ(top().key, "listening-result-a2");
  EXPECT_NE(top().id, first);  // a new page that loads again
  EXPECT_EQ(goAndBuild("/listening/result?type=2"), "<route-back-page>");
}

// The order of preference is the reverse of listening: with both type and attempt id in the
// location, the stored attempt is loaded and the extra ignored. The extra counts only when that
// pair is incomplete.
TEST_F(AppRoutes, ReadingAndSprachbausteineResultsPreferTheStoredAttempt) {
  EXPECT_EQ(goAndBuild("/reading/result?type=1&attemptId=r1", FakeReadingResultArgs{}),
            page_keys::examsReadingResultLoader);
  EXPECT_EQ(top().key, "reading-result-r1");
  EXPECT_EQ(goAndBuild("/reading/result", FakeReadingResultArgs{}), "readingResult");
  // There is no attempt id to build a key from here, so the entry carries no key of its own.
  EXPECT_FALSE(top().explicitKey);
  // The loader needs no extra, only the full pair of type and attempt id.
  EXPECT_EQ(goAndBuild("/sprachbausteine/result?type=2&attemptId=s1"), page_keys::examsSprachbausteineResultLoader);
  EXPECT_EQ(top().key, "sprachbausteine-result-s1");
  EXPECT_EQ(args().text("fallbackRouteName"), "sprachbausteine");
  // Without the extra's type (not registered here) and without a full pair: the back page.
  EXPECT_EQ(goAndBuild("/sprachbausteine/result?type=2", FakeReadingResultArgs{}), "<route-back-page>");
}

// Uses a real view in a window, because the page has to be shown and its button pressed, where the
// other tests only build pages. The location has a type but neither attempt id nor extra, which is
// what leads to the back page.
TEST_F(AppRoutes, TheBackPageGoesToTheModuleHub) {
  Gtk::Window window;
  router::RouterView view(*router_);
  window.add(view);
  window.show_all();
  router_->go("/reading/result?type=2");
  // Both conditions are needed: the router can be settled before the view has put a page up.
  ASSERT_TRUE(async::runUntil([&] { return !router_->navigating() && view.visiblePage(); }));
  view.syncNow();
  auto* page = dynamic_cast<Gtk::Container*>(view.visiblePage());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->get_name(), "route-back-page");
  auto children = page->get_children();
  // The button is expected as the first child. If the page's layout changes, this lookup has to
  // follow.
  auto* button = dynamic_cast<Gtk::Button*>(children.front());
  ASSERT_NE(button, nullptr);
  // The button must have a name that a screen reader can speak.
  EXPECT_FALSE(button->get_accessible()->get_name().empty());
  // Emits the click signal directly, so no pointer event is needed.
  button->clicked();
  // The type from the old location is dropped on the way to the hub.
  ASSERT_TRUE(async::runUntil([&] { return router_->location() == "/reading"; }));
}

// There is no loader for a stored quiz result: without the in-memory result, nothing but the back
// page can be shown.
TEST_F(AppRoutes, VocabularyQuizResultNeedsItsResult) {
  EXPECT_EQ(goAndBuild("/vocab/quiz/result", FakeVocabQuizResultArgs{}), "vocabQuizResult");
  EXPECT_EQ(goAndBuild("/vocab/quiz/result"), "<route-back-page>");
}

// Redirects are checked by both the page built and the final location. The second must be the
// target's own path, with a query such as "x=1" gone.
TEST_F(AppRoutes, RedirectOnlyRoutesAndUnknownPaths) {
  EXPECT_EQ(goAndBuild("/mock-exams?x=1"), "exams");
  EXPECT_EQ(router_->location(), "/exams");
  EXPECT_EQ(goAndBuild("/speaking/vessa-live"), "speakingVessaLive");
  EXPECT_EQ(router_->location(), "/vessa");
  // All but the first begin like a real route and then have a segment too many or too few. A
  // partial match must end as an error and not fall back to the parent page.
  for (const char* bad : {"/nowhere", "/home/x", "/exams/horen", "/exam-day/attempt", "/vocab/entry"}) {
    EXPECT_EQ(goAndBuild(bad), "<error>") << bad;
  }
}

// The registry is emptied after the router was set up, so this also shows that pages are looked up
// when they are built and not when the table is made.
TEST_F(AppRoutes, UnregisteredPagesGetAPlainPageNamingTheRoute) {
  PageRegistry::instance().clear();
  EXPECT_EQ(goAndBuild("/vocab/entry/9"), "<route-placeholder-vocabEntry>");
}

// Turns route names into locations without navigating. Path values are percent-encoded, so "a 1"
// becomes "a%201", the reverse of the decoding checked in the route cases. Query values come in a
// separate map and are appended after the path.
TEST_F(AppRoutes, NamedLocations) {
  EXPECT_EQ(router_->namedLocation("examsModuleConfig", {{"module", "horen"}, {"teilId", "1"}}),
            "/exams/horen/1/config");
  EXPECT_EQ(router_->namedLocation("examDayBlock", {{"attemptId", "a 1"}, {"block", "hoeren"}}),
            "/exam-day/attempt/a%201/block/hoeren");
  EXPECT_EQ(router_->namedLocation("grammarQcmConfig", {}, {{"level", "2"}}), "/grammar-daily/qcm/config?level=2");
}

}  // namespace
