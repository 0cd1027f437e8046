// Exam day without a server: the readers and their fallbacks, the labels and number forms,
// the server clock, the block session against a scripted repository (load merge, answers,
// autosave, retries, terminal refusals, hand-in, session end) and the listening playback
// against a scripted output.

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <random>

#include "app/l10n/app_localizations.h"
#include "app/l10n/locale_provider.h"
#include "app/storage/session/session_events.h"
#include "app/storage/session/session_exit.h"
#include "app/storage/session/session_wipe.h"
#include "app/features/exam_day/data/exam_answers_local_storage.h"
#include "app/features/exam_day/domain/exam_block_session.h"
#include "app/features/exam_day/domain/exam_day_labels.h"
#include "app/features/exam_day/domain/exam_hoeren_playback.h"
#include "app/features/exam_day/exam_day_feature.h"
#include "app/features/exam_day/presentation/exam_day_page.h"
#include "app/features/exam_day/presentation/exam_day_result_page.h"
#include "app/features/exam_day/presentation/exam_day_speaking_page.h"
#include "sorvani/async/run.h"
#include "sorvani/async/timer.h"
#include "sorvani/prefs/preference_store.h"
#include "support/app_session.h"

namespace sorvani::app {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

// ---------------------------------------------------------------- readers

TEST(ExamDayRecords, SessionAndAttemptReaders) {
  auto s = ExamSessionSummary::fromJson(json{{"id", "s1"}, {"attemptId", ""}});
  EXPECT_EQ(s.sessionId, "s1");
  EXPECT_FALSE(s.hasAttempt());
  // The fallbacks are the cautious ones: without a status the session counts as closed, so an
  // unfinished attempt gets no resume button, and without a tier the grading is manual.
  EXPECT_EQ(s.status, ExamSessionStatus::closed);
  EXPECT_EQ(s.gradingTier, ExamGradingTier::manual);
  EXPECT_EQ(s.name, "");
  // A null counts as absent and the reader goes on to "id", while a number is taken as text, 7
  // becoming "7".
  EXPECT_EQ(ExamSessionSummary::fromJson(json{{"sessionId", nullptr}, {"id", "s2"}}).sessionId, "s2");
  EXPECT_EQ(ExamSessionSummary::fromJson(json{{"sessionId", 7}}).sessionId, "7");

  // Six rows go in and three come out. The lower-case name, the SPRECHEN row and the bare string
  // are dropped, and the rest are sorted by position, where the text "2" counts as 2 and falls
  // between 1 and 3.
  auto a = ExamAttempt::fromJson(json::parse(R"({"id":"a1","gradingTier":"AI","blocks":[
    {"block":"SCHREIBEN","position":3,"state":"RUNNING"},
    {"block":"hoeren","position":0},
    {"block":"LESEN_SPRACHBAUSTEINE","position":1,"state":"SUBMITTED"},
    {"block":"SPRECHEN","position":4},
    "row",
    {"block":"HOEREN","position":"2","state":"EXPIRED","deadlineAt":"2026-12-14T10:30:00Z"}]})"));
  ASSERT_EQ(a.blocks.size(), 3u);
  EXPECT_EQ(a.blocks[0].block, ExamBlockId::lesenSprachbausteine);
  EXPECT_EQ(a.blocks[1].block, ExamBlockId::hoeren);
  EXPECT_EQ(a.blocks[2].block, ExamBlockId::schreiben);
  EXPECT_EQ(a.gradingTier, ExamGradingTier::ai);
  // Only submitted blocks are passed over.
  ASSERT_NE(a.nextBlock(), nullptr);
  EXPECT_EQ(a.nextBlock()->block, ExamBlockId::hoeren);
  EXPECT_TRUE(a.blocks[1].deadlineAt.has_value());
  // An attempt without blocks has no next one, so callers must test the pointer before they use
  // it.
  EXPECT_EQ(ExamAttempt::fromJson(json::object()).nextBlock(), nullptr);
}

TEST(ExamDayRecords, IntegerRuleAndClamping) {
  struct Case {
    json value;
    std::int64_t want;
  };
  // Fractions are cut towards zero, so 2.9 gives 2 and -3.7 gives -3. Text has to be a whole
  // number, so "2.5" gives 0, as do true and null. Values outside the 64-bit range stop at its
  // ends; a plain cast of 1e300 would be undefined behaviour.
  const std::vector<Case> cases = {
      {2, 2},
      {"2", 2},
      {2.9, 2},
      {"2.5", 0},
      {-3.7, -3},
      {true, 0},
      {nullptr, 0},
      {1e300, std::numeric_limits<std::int64_t>::max()},
      {-1e300, std::numeric_limits<std::int64_t>::min()},
      {json(18446744073709551615ull), std::numeric_limits<std::int64_t>::max()},
  };
  for (const auto& c : cases) {
    json row{{"block", "HOEREN"}, {"position", c.value}};
    auto v = ExamBlockView::fromJson(row);
    // A position that makes no sense still leaves a readable block. What can drop a row is the
    // block name.
    ASSERT_TRUE(v) << c.value.dump();
    EXPECT_EQ(v->position, c.want) << c.value.dump();
  }
}

TEST(ExamDayRecords, BlockReadersRefuseWithoutBlockOrTimes) {
  // Valid apart from two pieces of junk that must not spoil the rest: a 7 among the listening
  // parts, and a text where HOEREN_2 should hold its answers.
  const json good = json::parse(
      R"({"block":"HOEREN","deadlineAt":"2026-12-14T10:30:00Z","serverNow":"2026-12-14T10:00:00Z",
          "sections":{"HOEREN":[{"audioId":"h1","questions":[{"id":"q1","prompt":"P"}]},7]},
          "savedAnswers":{"HOEREN_1":{"q1":"+"},"HOEREN_2":"text"}})");
  auto c = ExamBlockContent::fromJson(good);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->savedAnswers.at("HOEREN_1").at("q1"), "+");
  // The part keeps its key with no answers in it, whereas the stray 7 is left out of the parts
  // altogether.
  EXPECT_TRUE(c->savedAnswers.at("HOEREN_2").empty());
  ASSERT_EQ(c->listeningTeile().size(), 1u);
  EXPECT_EQ(c->listeningTeile()[0].questions[0].prompt, "P");
  // Each key is taken from a fresh copy, so one is missing at a time. Without the deadline or the
  // server's time no remaining time could be worked out, so there is no content at all instead of
  // a guessed countdown.
  for (const char* drop : {"block", "deadlineAt", "serverNow"}) {
    json j = good;
    j.erase(drop);
    EXPECT_FALSE(ExamBlockContent::fromJson(j)) << drop;
    EXPECT_FALSE(ExamBlockTimer::fromJson(j)) << drop;
  }
  json bad = good;
  // A date that can't be parsed is treated like a missing one.
  bad["deadlineAt"] = "soon";
  EXPECT_FALSE(ExamBlockContent::fromJson(bad));
  EXPECT_FALSE(ExamBlockSubmitResult::fromJson(json{{"late", true}}));
  // Lateness takes a real JSON true. The text "true" reads as false, and a result without its
  // block isn't a result.
  EXPECT_FALSE(ExamBlockSubmitResult::fromJson(json{{"block", "SCHREIBEN"}, {"late", "true"}})->late);
  EXPECT_TRUE(ExamBlockSubmitResult::fromJson(json{{"block", "SCHREIBEN"}, {"late", true}})->late);
}

TEST(ExamDayRecords, EnumerationsAndResults) {
  EXPECT_EQ(examBlockTryParse(std::string("HOEREN")), ExamBlockId::hoeren);
  // Names match in their exact case. The parsers with a fallback are just as strict, so "ai" below
  // ends as manual grading and not as AI.
  EXPECT_FALSE(examBlockTryParse(std::string("hoeren")));
  EXPECT_FALSE(examBlockTryParse(json(3)));
  EXPECT_EQ(examBlockStateParse(json("RUNNING")), ExamBlockState::running);
  EXPECT_EQ(examBlockStateParse(json()), ExamBlockState::notStarted);
  EXPECT_EQ(examGradingTierParse(json("ai")), ExamGradingTier::manual);
  auto r = ExamResult::fromJson(json{{"outcome", "MAYBE"}});
  EXPECT_EQ(r.outcome, ExamOutcome::incomplete);
  EXPECT_EQ(r.written.maxPoints, 0);
  EXPECT_FALSE(r.written.passed);
  auto n = ExamNotifications::fromJson(json{{"unread", "3"}, {"notifications", json::array({json{{"id", "n1"}}, 5})}});
  // Unlike a block's position, this count isn't read from text: "3" gives 0.
  EXPECT_EQ(n.unread, 0);
  ASSERT_EQ(n.items.size(), 1u);
  // A missing payload becomes an object, so code that looks up a name in it needs no check for
  // null first.
  EXPECT_TRUE(n.items[0].payload.is_object());
  EXPECT_EQ(ExamApiException("BLOCK_EXPIRED", 409).toString(), "ExamApiException(BLOCK_EXPIRED, status: 409)");
  EXPECT_EQ(ExamApiException::invalidResponse().toString(), "ExamApiException(INVALID_RESPONSE, status: null)");
}

TEST(ExamDayRecords, TerminalErrors) {
  struct Case {
    std::string code;
    std::optional<int> status;
    bool terminal;
  };
  // Terminal means that sending again can't help. A 401 or 404 is terminal even with an unknown
  // code, and so are the three named refusals. A 500, a 429 or no status at all may pass, so
  // retries go on.
  for (const auto& c : std::vector<Case>{{"UNKNOWN", 500, false},
                                         {"UNKNOWN", 401, true},
                                         {"UNKNOWN", 404, true},
                                         {"NOT_A_PARTICIPANT", 409, true},
                                         {"EXAM_CANCELLED", 409, true},
                                         {"BLOCK_EXPIRED", 409, true},
                                         {"UNKNOWN", 429, false},
                                         {"UNKNOWN", std::nullopt, false}}) {
    EXPECT_EQ(examErrorIsTerminal(std::make_exception_ptr(ExamApiException(c.code, c.status))), c.terminal) << c.code;
  }
  // An exception of another type is taken for a transport failure, which may pass as well.
  EXPECT_FALSE(examErrorIsTerminal(std::make_exception_ptr(std::runtime_error("offline"))));
}

// ---------------------------------------------------------------- labels

class ExamDayLabelsTest : public ::testing::Test {
 protected:
  const AppLocalizations* lang(const char* code) { return &lookupAppLocalizations(code); }
};

TEST_F(ExamDayLabelsTest, CountdownAndNumbers) {
  struct Case {
    std::chrono::seconds d;
    const char* want;
  };
  // Hours appear once there are some and aren't padded, while minutes and seconds take two digits:
  // 3 h 5 min 9 s gives 3:05:09 and 7 s gives 00:07. A time already past stays at 00:00.
  for (const auto& c : std::vector<Case>{
           {3h + 5min + 9s, "3:05:09"}, {59min + 59s, "59:59"}, {7s, "00:07"}, {-3s, "00:00"}, {10h, "10:00:00"}})
    EXPECT_EQ(ExamDayLabels::countdown(c.d), c.want);
  struct Num {
    double v;
    const char* want;
  };
  // Whole numbers are written without a decimal, others with one. The choice is made before
  // rounding, so 7.04 gives "7.0" and 13.96 gives "14.0". The value 42.25 lies exactly halfway and
  // has to go up to 42.3, where printf would round to the even digit and write 42.2.
  const std::vector<Num> numbers{{42.0, "42"},    {42.5, "42.5"}, {42.25, "42.3"}, {7.04, "7.0"},
                                 {13.96, "14.0"}, {0, "0"},       {52.5, "52.5"}};
  for (const auto& c : numbers) EXPECT_EQ(ExamDayResultPage::fmt(c.v), c.want) << c.v;
  EXPECT_EQ(ExamDayLabels::minutesSeconds(125s), "02:05");

  // The points keep their point on a desktop whose locale writes a decimal comma (the toolkit
  // takes the system's locale at start): a German locale is built for this test.
  const auto dir = std::filesystem::temp_directory_path() / ("sorvani-locale-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string build = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' 2>/dev/null";
  // The tool or the German definitions may be missing on this machine. The folder is removed first
  // because GTEST_SKIP leaves the test at once.
  if (std::system(build.c_str()) != 0 || !std::filesystem::exists(dir / "de_DE.UTF-8")) {
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << "localedef cannot build a German locale here";
  }
  const char* oldPath = std::getenv("LOCPATH");
  // Copied into a string, since the pointer from getenv may no longer hold once setenv changes the
  // variable.
  const std::string keptPath = oldPath ? oldPath : "";
  // glibc looks for locales under LOCPATH, so it has to be set before setlocale asks for the new
  // one.
  setenv("LOCPATH", dir.c_str(), 1);
  // The returned text may be overwritten by the next setlocale call, so it is copied as well.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_TRUE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"));
  char comma[16];
  // Proves that the locale is in force. If printf still wrote a point here, the loop below would
  // pass without testing anything.
  std::snprintf(comma, sizeof comma, "%.1f", 52.5);
  EXPECT_STREQ(comma, "52,5") << "the built locale writes no decimal comma";
  for (const auto& c : numbers) EXPECT_EQ(ExamDayResultPage::fmt(c.v), c.want) << c.v << " under a German locale";
  // Locale and environment belong to the whole process, so both are put back for the tests that
  // follow in it.
  std::setlocale(LC_NUMERIC, previous.c_str());
  if (oldPath) setenv("LOCPATH", keptPath.c_str(), 1);
  else unsetenv("LOCPATH");
  std::filesystem::remove_all(dir);
}

TEST_F(ExamDayLabelsTest, TextsByLanguage) {
  auto en = lang("en");
  auto fr = lang("fr");
  auto de = lang("de");
  EXPECT_EQ(ExamDayLabels::error(*en, std::make_exception_ptr(ExamApiException("BLOCK_OUT_OF_ORDER", 409))),
            "Finish the previous block first.");
  // This code has no text of its own and falls back to the general message. The page learns of an
  // expired block from the session's state instead.
  EXPECT_EQ(ExamDayLabels::error(*en, std::make_exception_ptr(ExamApiException("BLOCK_EXPIRED", 409))),
            "Something went wrong. Please try again.");
  EXPECT_EQ(ExamDayLabels::error(*de, std::make_exception_ptr(std::runtime_error("x"))), "Netzwerkfehler");
  // A null pointer is read like any exception that isn't the server's refusal: as a network
  // failure.
  EXPECT_EQ(ExamDayLabels::error(*de, nullptr), "Netzwerkfehler");
  EXPECT_EQ(ExamDayLabels::skillName(*fr, "LESEN"), "Lire");
  // Only the exact skill name is translated. A part key such as LESEN_1 comes back unchanged.
  EXPECT_EQ(ExamDayLabels::skillName(*fr, "LESEN_1"), "LESEN_1");
  EXPECT_EQ(ExamDayLabels::sessionStatus(*de, ExamSessionStatus::draft), "Geplant");
  EXPECT_EQ(ExamDayLabels::blockName(ExamBlockId::lesenSprachbausteine), "Lesen & Sprachbausteine");
}

// ---------------------------------------------------------------- card buttons

TEST(ExamDaySessionCards, ButtonMatrix) {
  const auto at = parseIsoDateTime("2026-12-14T10:00:00Z");
  struct Case {
    ExamSessionStatus status;
    bool attempt;
    bool submitted;
    ExamSessionAction want;
  };
  // A submitted attempt leads to its result even when the exam was cancelled. An unfinished one
  // can be resumed while the exam is open. The last row has a hand-in time without an attempt id:
  // there is nothing to open, so it gets no button.
  for (const auto& c : std::vector<Case>{
           {ExamSessionStatus::open, false, false, ExamSessionAction::start},
           {ExamSessionStatus::open, true, false, ExamSessionAction::resume},
           {ExamSessionStatus::open, true, true, ExamSessionAction::result},
           {ExamSessionStatus::scheduled, false, false, ExamSessionAction::none},
           {ExamSessionStatus::cancelled, false, false, ExamSessionAction::none},
           {ExamSessionStatus::cancelled, true, true, ExamSessionAction::result},
           {ExamSessionStatus::closed, true, false, ExamSessionAction::none},
           {ExamSessionStatus::open, false, true, ExamSessionAction::none},
       }) {
    ExamSessionSummary s;
    s.status = c.status;
    if (c.attempt) s.attemptId = "a1";
    if (c.submitted) s.submittedAt = at;
    EXPECT_EQ(examSessionAction(s), c.want) << static_cast<int>(c.status) << c.attempt << c.submitted;
  }
}

TEST(ExamDaySpeaking, SentPartsRead) {
  EXPECT_EQ(ExamDaySpeakingPage::readSent(std::vector<std::string>{"2", "1"}), (std::vector<int>{2, 1}));
  // Reading stops at the first entry that isn't a number, so the 3 after "x" is dropped too, and
  // does not merely skip the bad one.
  EXPECT_EQ(ExamDaySpeakingPage::readSent(std::vector<std::string>{"1", "x", "3"}), (std::vector<int>{1}));
  EXPECT_TRUE(ExamDaySpeakingPage::readSent(std::nullopt).empty());
}

// ---------------------------------------------------------------- clock

TEST(ExamServerClockTest, RemainingFollowsTheServer) {
  const auto deadline = *parseIsoDateTime("2026-12-14T10:30:00Z");
  const auto server = *parseIsoDateTime("2026-12-14T10:00:00Z");
  // The device's own time plays no part: only the monotonic time since the answer.
  auto clock = ExamServerClock::fromServerNow(server, 1000s);
  EXPECT_EQ(clock.remaining(deadline, 1000s), 30min);
  EXPECT_EQ(clock.remaining(deadline, 1060s), 29min);
  EXPECT_EQ(clock.remaining(deadline, 1000s + 2h), 0s);
}

// ---------------------------------------------------------------- block session

// A repository whose answers the test scripts; it records what was sent.
class ScriptedRepository : public ExamDayRepository {
 public:
  // The base class gets no HTTP client, so the session under test may reach just the four calls
  // overridden below.
  ScriptedRepository() : ExamDayRepository(nullptr, std::make_shared<ExamDayLocalStorage>()) {}
  std::optional<ExamBlockContent> content;
  std::exception_ptr loadError;
  std::deque<std::exception_ptr> saveResults;  // front first; empty = success
  // Works like saveResults: each hand-in takes one entry from the front, and with none left it
  // succeeds.
  std::deque<std::exception_ptr> submitResults;
  std::vector<ExamAnswers> saves;
  std::vector<std::chrono::steady_clock::time_point> saveTimes;
  std::vector<ExamAnswers> submits;
  bool late = false;

  async::Task<ExamBlockTimer> startBlock(std::string, ExamBlockId) override {
    if (loadError) std::rethrow_exception(loadError);
    co_return ExamBlockTimer{};
  }
  async::Task<ExamBlockContent> getBlock(std::string, ExamBlockId) override {
    // Content left unset plays the part of a paper that can't be loaded.
    if (!content) throw ExamApiException::invalidResponse();
    co_return *content;
  }
  async::Task<void> saveAnswers(std::string, ExamBlockId, ExamAnswers a) override {
    // Recorded before the outcome is decided, so saves that fail are counted too, and the times
    // give the distance between attempts.
    saves.push_back(a);
    saveTimes.push_back(std::chrono::steady_clock::now());
    // Suspends for a moment so that a save is really under way, as a request would be, and the
    // session passes through that state.
    co_await async::delay(1ms);
    if (!saveResults.empty()) {
      auto e = saveResults.front();
      saveResults.pop_front();
      if (e) std::rethrow_exception(e);
    }
  }
  async::Task<ExamBlockSubmitResult> submitBlock(std::string, ExamBlockId, ExamAnswers a) override {
    submits.push_back(a);
    if (!submitResults.empty()) {
      auto e = submitResults.front();
      submitResults.pop_front();
      if (e) std::rethrow_exception(e);
    }
    co_return ExamBlockSubmitResult{late};
  }
};

class FailingAnswersStore : public ExamAnswersLocalStorage {
 public:
  using ExamAnswersLocalStorage::ExamAnswersLocalStorage;
  async::Task<void> write(std::string, std::string, ExamAnswers) override {
    throw std::runtime_error("disk full");
    // The co_return makes this function a coroutine, so the exception is raised inside the task,
    // where the session awaits it, and not at the call itself.
    co_return;
  }
};

class ExamBlockSessionTest : public ::testing::Test {
 protected:
  // The server's times leave 30 minutes, and its saved answers are 1 = A and 2 = B in LESEN_1, the
  // base that the tests below change. Some tests call this again by hand to start over, so it has
  // to work on a fixture already in use.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("exam-session-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    prefs = std::make_unique<prefs::PreferenceStore>(dir / "prefs.json");
    store = std::make_shared<ExamAnswersLocalStorage>(prefs.get());
    repo = std::make_shared<ScriptedRepository>();
    ExamBlockContent c;
    c.serverNow = *parseIsoDateTime("2026-12-14T10:00:00Z");
    c.deadlineAt = *parseIsoDateTime("2026-12-14T10:30:00Z");
    c.savedAnswers["LESEN_1"] = {{"1", "A"}, {"2", "B"}};
    repo->content = c;
  }
  void TearDown() override {
    session.reset();
    // What the session left queued settles before its stores go.
    async::drainPending();
    store.reset();
    prefs.reset();
    // A store's write still finishing on GIO's worker may rename its temporary file while
    // the folder is emptied: try again rather than fail the case on it.
    std::error_code ec;
    // The overload with an error code doesn't throw, so a failed attempt leads to the next one,
    // and the loop ends once the folder is gone.
    for (int i = 0; i < 3 && fs::exists(dir); ++i) fs::remove_all(dir, ec);
  }
  // Takes store and repo as they are at the call, so a test that swaps one must do it first. The
  // clock is read through the fixture, which lets a test move the deadline closer with mono +=
  // 60s, while the autosave delay runs in real time.
  std::shared_ptr<ExamBlockSession> make(ExamBlockId block = ExamBlockId::lesenSprachbausteine) {
    ExamBlockSession::Options o;
    o.autosaveDelay = 40ms;
    o.mono = [this] { return mono; };
    o.sessionEvents = events;
    return ExamBlockSession::create("att 1", block, repo, store, o);
  }
  void load() { async::runUntilDone(session->load()); }
  // Keeps the event loop running for the given time. A plain sleep would stop the timers and
  // coroutines whose effect the tests wait for. The extra second is just the upper limit.
  void settle(std::chrono::milliseconds d) {
    auto until = std::chrono::steady_clock::now() + d;
    async::runUntil([&] { return std::chrono::steady_clock::now() >= until; }, d + 1s);
  }

  fs::path dir;
  std::unique_ptr<prefs::PreferenceStore> prefs;
  std::shared_ptr<ExamAnswersLocalStorage> store;
  std::shared_ptr<ScriptedRepository> repo;
  std::shared_ptr<SessionEvents> events = std::make_shared<SessionEvents>();
  std::shared_ptr<ExamBlockSession> session;
  // The start value doesn't matter, since only differences from the moment of loading count.
  std::chrono::microseconds mono{5000s};
};

TEST_F(ExamBlockSessionTest, LoadMergesTheLocalCopyItemByItem) {
  async::runUntilDone(store->write("att 1", "LESEN_SPRACHBAUSTEINE",
                                   ExamAnswers{{"LESEN_1", {{"2", "C"}, {"3", "D"}}}, {"SPRACHBAUSTEINE_1", {}}}));
  session = make();
  load();
  // The server has 1 = A and 2 = B, the device 2 = C and 3 = D. The device wins item by item and
  // neither side's extra answers are lost: A, C, D.
  ASSERT_EQ(session->phase(), ExamBlockPhase::ready);
  auto part = session->answersFor("LESEN_1");
  EXPECT_EQ(part.at("1"), "A");
  EXPECT_EQ(part.at("2"), "C");
  EXPECT_EQ(part.at("3"), "D");
  // The merged answers differ from what the server holds, so loading alone marks them unsent and
  // arms the autosave. The learner needn't type anything for the local copy to reach the server.
  EXPECT_TRUE(session->dirty());
  EXPECT_TRUE(session->autosaveArmed());
  ASSERT_TRUE(async::runUntil([&] { return !repo->saves.empty(); }, 2s));
  EXPECT_EQ(repo->saves[0].at("LESEN_1").size(), 3u);
  EXPECT_EQ(session->remaining(), 30min);
  mono += 60s;
  EXPECT_EQ(session->remaining(), 29min);
}

TEST_F(ExamBlockSessionTest, BeforeLoadAndAfterTheDeadline) {
  session = make();
  EXPECT_EQ(session->remaining(), 0s);
  // The remaining time is 0 before loading because no deadline is known yet, so zero alone must
  // not be read as expired.
  EXPECT_FALSE(session->isExpired());
  session->setAnswer("LESEN_1", "1", "B");  // ignored outside ready
  EXPECT_FALSE(session->dirty());
  load();
  mono += 31min;
  EXPECT_EQ(session->remaining(), 0s);
  EXPECT_TRUE(session->isExpired());
}

TEST_F(ExamBlockSessionTest, AnswersWriteTheCopyAndClearingKeepsTheEmptyPart) {
  session = make();
  load();
  session->setAnswer("SPRACHBAUSTEINE_1", "g1", "a");
  // An empty text removes the answer but keeps its part. The save then still names the part, with
  // nothing in it, so the server can see that it was cleared.
  session->setAnswer("SPRACHBAUSTEINE_1", "g1", "");
  EXPECT_TRUE(session->answersFor("SPRACHBAUSTEINE_1").empty());
  ASSERT_TRUE(async::runUntil([&] { return !repo->saves.empty(); }, 2s));
  EXPECT_TRUE(repo->saves.back().count("SPRACHBAUSTEINE_1"));
  EXPECT_TRUE(repo->saves.back().at("SPRACHBAUSTEINE_1").empty());
  auto copy = store->read("att 1", "LESEN_SPRACHBAUSTEINE");
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->at("SPRACHBAUSTEINE_1").empty());
  // The same value again is no change: nothing becomes unsent.
  async::runUntil([&] { return session->saveState() == ExamSaveState::saved; }, 2s);
  // The server's paper already had A here. The wait above has to come first, as earlier changes
  // still on their way would leave the session dirty for another reason.
  session->setAnswer("LESEN_1", "1", "A");
  EXPECT_FALSE(session->dirty());
}

TEST_F(ExamBlockSessionTest, ContinuousTypingSendsOnceAfterThePause) {
  ExamBlockSession::Options o;
  // Long enough that twelve steps of 25 ms, about 300 ms, stay below it with room to spare on a
  // slow machine, so no save may have gone out when the typing ends.
  o.autosaveDelay = 600ms;
  o.mono = [this] { return mono; };
  session = ExamBlockSession::create("att 1", ExamBlockId::schreiben, repo, store, o);
  load();
  std::string text;
  for (int i = 0; i < 12; ++i) {
    text += "Wort ";
    session->setAnswer("SCHREIBEN_1", "text", text);
    settle(25ms);
  }
  EXPECT_TRUE(repo->saves.empty());
  ASSERT_TRUE(async::runUntil([&] { return !repo->saves.empty(); }, 3s));
  // Longer than one more delay, so a second save left over from the typing would show up in the
  // count.
  settle(700ms);
  EXPECT_EQ(repo->saves.size(), 1u);
  EXPECT_EQ(session->writtenWords(), 12);
}

TEST_F(ExamBlockSessionTest, FlushOutcomes) {
  // closed means the server has closed the block, stopped that saving is given up for this
  // learner, and retries that the autosave stays armed after the failure.
  struct Case {
    const char* name;
    std::exception_ptr failure;
    ExamSaveState state;
    bool closed;
    bool stopped;
    bool retries;
  };
  // An unreachable server and a 500 lead to another try. An expired or already submitted block
  // closes it. A learner who isn't admitted or is signed out stops the saves without closing the
  // block. In every case the answers stay unsent and are not reported as saved.
  const std::vector<Case> cases = {
      {"offline", std::make_exception_ptr(std::runtime_error("no route")), ExamSaveState::pending, false, false, true},
      {"server error", std::make_exception_ptr(ExamApiException("UNKNOWN", 500)), ExamSaveState::pending, false, false,
       true},
      {"expired", std::make_exception_ptr(ExamApiException("BLOCK_EXPIRED", 409)), ExamSaveState::pending, true, false,
       false},
      {"handed in", std::make_exception_ptr(ExamApiException("BLOCK_ALREADY_SUBMITTED", 409)), ExamSaveState::pending,
       true, false, false},
      {"not admitted", std::make_exception_ptr(ExamApiException("NOT_A_PARTICIPANT", 403)), ExamSaveState::pending,
       false, true, false},
      {"signed out", std::make_exception_ptr(ExamApiException("UNKNOWN", 401)), ExamSaveState::pending, false, true,
       false},
  };
  for (const auto& c : cases) {
    repo = std::make_shared<ScriptedRepository>();
    SetUp();
    // One failure is queued, so the next save succeeds, and the cases with retries can go on to
    // the saved state.
    repo->saveResults = {c.failure};
    session = make();
    load();
    session->setAnswer("LESEN_1", "1", "C");
    async::runUntilDone(session->flush());
    // Unsent (the strip's "pending" once the device's copy is written).
    EXPECT_EQ(session->dirty(), c.state == ExamSaveState::pending) << c.name;
    EXPECT_EQ(session->closedByServer(), c.closed) << c.name;
    // The test's clock hasn't moved and 30 minutes remain, so expiry here comes from the server's
    // refusal alone.
    EXPECT_EQ(session->isExpired(), c.closed) << c.name;
    EXPECT_EQ(session->savesStopped(), c.stopped) << c.name;
    EXPECT_EQ(session->autosaveArmed(), c.retries) << c.name;
    if (c.retries) {
      // The next round succeeds with the answers current then.
      session->setAnswer("LESEN_1", "2", "D");
      ASSERT_TRUE(async::runUntil([&] { return session->saveState() == ExamSaveState::saved; }, 2s)) << c.name;
      EXPECT_EQ(repo->saves.back().at("LESEN_1").at("2"), "D");
    }
    // Clears this round before the next SetUp. The framework calls TearDown once more after the
    // loop, which finds the pointers empty and the folder gone.
    TearDown();
  }
}

TEST_F(ExamBlockSessionTest, FailedSavesRetryAtTheSameIntervalForAsLongAsTheyFail) {
  auto offline = std::make_exception_ptr(std::runtime_error("offline"));
  repo->saveResults = {offline, offline, offline, offline, offline, offline};
  ExamBlockSession::Options o;
  o.autosaveDelay = 150ms;
  o.mono = [this] { return mono; };
  session = ExamBlockSession::create("att 1", ExamBlockId::lesenSprachbausteine, repo, store, o);
  load();
  session->setAnswer("LESEN_1", "1", "C");
  // flush sends at once without waiting for the delay, so the first failure comes here and the
  // retries are timed from it.
  async::runUntilDone(session->flush());
  ASSERT_TRUE(async::runUntil([&] { return session->saveState() == ExamSaveState::saved; }, 5s));
  // Six failures and the save that succeeds.
  ASSERT_EQ(repo->saveTimes.size(), 7u);
  // Each retry comes one delay after the last failure: none sooner, none later (no back-off).
  for (std::size_t i = 1; i < repo->saveTimes.size(); ++i) {
    const auto gap = repo->saveTimes[i] - repo->saveTimes[i - 1];
    // A little under the 150 ms delay, to allow for the rounding of timers and time stamps.
    EXPECT_GE(gap, 145ms) << "retry " << i;
    EXPECT_LT(gap, 400ms) << "retry " << i;  // a doubling would reach 600 ms by the third
  }
}

TEST_F(ExamBlockSessionTest, AClosedPageKeepsRetryingUntilTheServerTakesTheAnswers) {
  auto offline = std::make_exception_ptr(std::runtime_error("offline"));
  repo->saveResults = {offline, offline};
  session = make();
  load();
  session->setAnswer("LESEN_1", "1", "C");
  // A weak pointer shows when the session is freed without keeping it alive itself.
  std::weak_ptr<ExamBlockSession> weak = session;
  // From here the background send keeps the session alive on its own, so disposing it and dropping
  // the last pointer, as a closing page does, must not cancel the work.
  session->flushInBackground();
  session->dispose();
  session.reset();
  ASSERT_TRUE(async::runUntil([&] { return repo->saves.size() >= 3; }, 3s));
  // More than three autosave delays of 40 ms, so a fourth save after the successful one would be
  // seen.
  settle(150ms);
  EXPECT_EQ(repo->saves.size(), 3u);
  // Sent: nothing holds the session any more.
  EXPECT_TRUE(async::runUntil([&] { return weak.expired(); }, 2s));
}

TEST_F(ExamBlockSessionTest, TheEndOfTheLearnersSessionStopsEveryRetry) {
  auto offline = std::make_exception_ptr(std::runtime_error("offline"));
  repo->saveResults = {offline, offline, offline, offline, offline, offline};
  session = make();
  load();
  session->setAnswer("LESEN_1", "1", "C");
  std::weak_ptr<ExamBlockSession> weak = session;
  session->flushInBackground();
  session->dispose();
  session.reset();
  ASSERT_TRUE(async::runUntil([&] { return repo->saves.size() >= 1; }, 2s));
  // Four or more failures are still queued, so without this event the retries would go on. It has
  // to stop them and also release the session, which the last check looks at.
  events->ended(SessionEndReason::signedOut);
  const auto sent = repo->saves.size();
  // Room for about seven more retries at 40 ms each.
  settle(300ms);
  EXPECT_LE(repo->saves.size(), sent + 1);  // a request already on its way may finish
  EXPECT_TRUE(weak.expired());
}

TEST_F(ExamBlockSessionTest, SubmitOutcomes) {
  session = make();
  // No paper: nothing is handed in and the copy stays.
  async::runUntilDone(store->write("att 1", "LESEN_SPRACHBAUSTEINE", ExamAnswers{{"LESEN_1", {{"9", "Z"}}}}));
  // With no content the load fails, the phase becomes error, and submit returns nothing instead of
  // sending an empty paper.
  repo->content.reset();
  load();
  EXPECT_EQ(session->phase(), ExamBlockPhase::error);
  EXPECT_FALSE(async::runUntilDone(session->submit()));
  EXPECT_TRUE(repo->submits.empty());
  // This answer exists on the device alone, so removing the copy here would lose it.
  EXPECT_TRUE(store->read("att 1", "LESEN_SPRACHBAUSTEINE"));

  SetUp();
  session = make();
  load();
  repo->submitResults = {std::make_exception_ptr(std::runtime_error("offline"))};
  EXPECT_FALSE(async::runUntilDone(session->submit()));
  // After a failed hand-in the block is ready again, with the error kept for display, so the
  // learner can go on and try once more.
  EXPECT_EQ(session->phase(), ExamBlockPhase::ready);
  EXPECT_TRUE(session->error());
  // An earlier hand-in may have arrived although its answer was lost, so this refusal counts as
  // success. It brings no result of its own, and late is taken as false.
  repo->submitResults = {std::make_exception_ptr(ExamApiException("BLOCK_ALREADY_SUBMITTED", 409))};
  auto r = async::runUntilDone(session->submit());
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->late);
  EXPECT_EQ(session->phase(), ExamBlockPhase::submitted);
  EXPECT_FALSE(store->read("att 1", "LESEN_SPRACHBAUSTEINE"));
  // Again: the first result, nothing sent.
  const auto sent = repo->submits.size();
  EXPECT_TRUE(async::runUntilDone(session->submit()));
  EXPECT_EQ(repo->submits.size(), sent);
}

TEST_F(ExamBlockSessionTest, AFailedLocalWriteIsReported) {
  // Swapped before make, which passes the current store on to the session.
  store = std::make_shared<FailingAnswersStore>(prefs.get());
  session = make();
  load();
  session->setAnswer("LESEN_1", "1", "C");
  // The write runs after setAnswer has returned, so its failure can't be thrown to the caller and
  // shows up as a flag later.
  ASSERT_TRUE(async::runUntil([&] { return session->localWriteFailed(); }, 2s));
}

// The device's copies belong to the learner who wrote them: the session wipe removes them at
// sign-out and when the server revoked the session, and keeps them when only the tokens ran
// out and at the sign-in after (the same learner comes back to them).
TEST(ExamDayAnswerCopies, RemovedAtSignOutAndForAnotherLearnerKeptWhenTheSessionExpired) {
  const auto dir = fs::temp_directory_path() / ("exam-wipe-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  prefs::PreferenceStore store(dir / "prefs.json");
  // registerExamDayFeature is given no store, so this one is made the instance of the whole
  // process for the time of the test.
  prefs::PreferenceStore::setInstance(&store);
  {
    // The clearing of credentials is replaced by an empty one, as the test is about the answer
    // copies alone.
    sorvani::testing::TestAppSession session(
        {sessionCredentialsClearProvider.overrideWithValue(SessionCredentialsClear{})});
    // This registration ties the answer copies to the session's wipe. It has to come before the
    // first session end.
    registerExamDayFeature(session.container());
    ExamAnswersLocalStorage copies(&store);
    auto write = [&] {
      async::runUntilDone(copies.write("a1", "SCHREIBEN", ExamAnswers{{"SCHREIBEN_1", {{"text", "Hallo"}}}}));
    };
    auto end = [&](SessionEndReason reason) {
      // Returns a function, so the session ends when its case runs and not while the table is
      // built. The reason is copied because the parameter is gone by then.
      return [&session, reason] { async::runUntilDone(endSession(session.container(), reason)); };
    };
    struct Case {
      std::function<void()> event;
      bool kept;
    };
    const std::vector<Case> cases = {
        {end(SessionEndReason::expired), true},
        {[&] {
           async::runUntilDone(session.container().read(sessionLocalWipeProvider)(SessionWipeScope::keepForReturn));
         },
         true},
        {end(SessionEndReason::signedOut), false},
        {end(SessionEndReason::revoked), false},
        {[&] {
           // A second learner signs in after the first with no sign-out between them, and the
           // first one's copies must go. The wipe is started by the event, so the queue is drained
           // before the check.
           session.events().established("u1");
           session.events().established("u2");
           async::drainPending();
         },
         false},
    };
    for (const auto& c : cases) {
      // Written anew for each case, since an earlier case may have removed the copy.
      write();
      c.event();
      EXPECT_EQ(copies.read("a1", "SCHREIBEN").has_value(), c.kept);
    }
  }
  // The last wipe's write is on disk before its folder goes.
  async::drainPending();
  async::runUntilDone(store.flush());
  // The store is a local variable, so the process-wide pointer must be cleared before it goes out
  // of scope.
  prefs::PreferenceStore::setInstance(nullptr);
  fs::remove_all(dir);
}

TEST(ExamBlockSessionCounts, AnsweredAndWords) {
  // Words are separated by runs of white space, line breaks included, and leading blanks add none,
  // so this text has six.
  EXPECT_EQ(ExamBlockSession::wordCount("  eins zwei  drei\nvier fünf sechs"), 6);
  EXPECT_EQ(ExamBlockSession::wordCount("   "), 0);
  EXPECT_EQ(ExamBlockSession::wordCount("a\n   b  c"), 3);
  EXPECT_FALSE(ExamBlockSession::countsAsAnswered(json("  ")));
  EXPECT_FALSE(ExamBlockSession::countsAsAnswered(json()));
  // A zero is a value someone gave and counts as answered, while null and text made of blanks
  // don't.
  EXPECT_TRUE(ExamBlockSession::countsAsAnswered(json(0)));
  EXPECT_TRUE(ExamBlockSession::countsAsAnswered(json("x")));
}

// ---------------------------------------------------------------- listening playback

// Stands in for the sound card: the test says when a sound ends or fails.
class ScriptedOutput : public ExamAudioOutput {
 public:
  // Shared with the test and kept apart from the output, because the playback owns the output and
  // may destroy it before the test has read the counts.
  struct Log {
    std::vector<std::string> played;
    int stops = 0;
    int disposes = 0;
    bool refuse = false;
    Events events;
  };
  explicit ScriptedOutput(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  // Kept in the log so that a test can end a sound with events.completed() or break it with
  // events.failed().
  void setEvents(Events e) override { log_->events = std::move(e); }
  async::Task<void> play(std::string url) override {
    log_->played.push_back(url);
    // The address is recorded first, so a refused play appears in the list as well.
    if (log_->refuse) throw std::runtime_error("no audio device");
    co_return;
  }
  async::Task<void> stop() override {
    ++log_->stops;
    co_return;
  }
  async::Task<void> dispose() override {
    ++log_->disposes;
    co_return;
  }

 private:
  std::shared_ptr<Log> log_;
};

class ExamHoerenPlaybackTest : public ::testing::Test {
 protected:
  std::shared_ptr<ScriptedOutput::Log> log = std::make_shared<ScriptedOutput::Log>();
  std::vector<std::string> requests;
  std::map<std::string, std::exception_ptr> refusals;
  std::shared_ptr<SessionEvents> events = std::make_shared<SessionEvents>();
  std::shared_ptr<ExamHoerenPlayback> make(int parts) {
    std::vector<ExamListeningTeil> list;
    for (int i = 1; i <= parts; ++i) list.push_back({"h" + std::to_string(i), {}});
    // A lead-in of 100 ms, a gap of 200 ms and a tick of 10 ms that stands for one second: the
    // countdown starts at 100 / 10 = 10 and a gap at 200 / 10 = 20.
    ExamHoerenPlayback::Options o{100ms, 200ms, 10ms, events};
    return ExamHoerenPlayback::create(
        std::make_unique<ScriptedOutput>(log),
        [this](std::string id) -> async::Task<ExamAudioPlay> {
          // Noted before a refusal is thrown, so the tests count how often a play was asked for
          // and not how often it was granted.
          requests.push_back(id);
          if (auto it = refusals.find(id); it != refusals.end() && it->second) std::rethrow_exception(it->second);
          co_return ExamAudioPlay{id, "https://media.test/" + id, 0, std::nullopt};
        },
        list, o);
  }
  bool waitStage(ExamHoerenPlayback& p, ExamHoerenStage s) {
    return async::runUntil([&] { return p.stage() == s; }, 3s);
  }
};

TEST_F(ExamHoerenPlaybackTest, PlaysEachPartOnceWithLeadInAndGaps) {
  auto p = make(3);
  std::vector<int> countdown;
  p->addListener([&] {
    if (p->stage() == ExamHoerenStage::waiting && p->currentIndex() == 0) countdown.push_back(p->secondsLeft());
  });
  p->start();
  // A second start must change nothing. Otherwise a part would be requested twice, and each
  // request uses up a play.
  p->start();
  ASSERT_TRUE(waitStage(*p, ExamHoerenStage::playing));
  EXPECT_EQ(countdown.front(), 10);
  // The last value seen while waiting is 1, as the stage changes when the countdown runs out and
  // no 0 is shown.
  EXPECT_EQ(countdown.back(), 1);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(async::runUntil([&] { return p->stage() == ExamHoerenStage::playing && p->currentIndex() == i; }, 3s));
    log->events.completed();
    if (i < 2) {
      // The gap is already set when completed() returns, so there is no moment without a countdown
      // between two parts. After the last part no gap follows and the stage is finished at once.
      EXPECT_EQ(p->secondsLeft(), 20);
    }
  }
  EXPECT_EQ(p->stage(), ExamHoerenStage::finished);
  EXPECT_EQ(requests, (std::vector<std::string>{"h1", "h2", "h3"}));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(p->hasHeard(i));
}

TEST_F(ExamHoerenPlaybackTest, RefusalsAndRecovery) {
  // The two refusals are handled differently. With no plays left the part counts as heard and is
  // passed over. An unknown error stops the playback on that part, so that retry can ask for it
  // again.
  refusals["h1"] = std::make_exception_ptr(ExamApiException("NO_PLAYS_LEFT", 409));
  refusals["h2"] = std::make_exception_ptr(ExamApiException("UNKNOWN", 500));
  auto p = make(3);
  p->start();
  ASSERT_TRUE(waitStage(*p, ExamHoerenStage::failed));
  EXPECT_TRUE(p->hasHeard(0));
  EXPECT_EQ(p->currentIndex(), 1);
  // Part 2 came right after the refusal, without a pause.
  EXPECT_EQ(requests, (std::vector<std::string>{"h1", "h2"}));
  p->resume();  // not blocked: nothing
  EXPECT_EQ(requests.size(), 2u);
  refusals.erase("h2");
  log->refuse = true;
  // Asks for h2 again, the third request. This time the grant comes but the output refuses to
  // play, which leads to blocked and not to failed.
  p->retry();
  ASSERT_TRUE(waitStage(*p, ExamHoerenStage::blocked));
  log->events.completed();  // ignored while blocked
  EXPECT_EQ(p->stage(), ExamHoerenStage::blocked);
  log->refuse = false;
  // Plays the address already granted. A new request could be refused, because the server counts
  // plays by grants.
  p->resume();
  ASSERT_TRUE(waitStage(*p, ExamHoerenStage::playing));
  EXPECT_EQ(requests.size(), 3u);  // the grant is not spent again
  // A player error after the start: blocked, so that resume works.
  log->events.failed("stream lost");
  EXPECT_EQ(p->stage(), ExamHoerenStage::blocked);
  p->retry();  // not failed: nothing
  EXPECT_EQ(requests.size(), 3u);
}

TEST_F(ExamHoerenPlaybackTest, SignOutStopsTheSoundAndTheCountdown) {
  auto p = make(2);
  p->start();
  ASSERT_TRUE(waitStage(*p, ExamHoerenStage::playing));
  events->ended(SessionEndReason::signedOut);
  EXPECT_TRUE(p->disposed());
  // The output is stopped and disposed in a task of its own, so the test waits for it although the
  // playback already counts as disposed.
  ASSERT_TRUE(async::runUntil([&] { return log->disposes == 1; }, 2s));
  EXPECT_EQ(log->stops, 1);
  log->events = {};
  // Longer than the lead-in and a gap together, 300 ms, so a part that still started would have
  // made its request by now.
  auto until = std::chrono::steady_clock::now() + 400ms;
  async::runUntil([&] { return std::chrono::steady_clock::now() >= until; }, 2s);
  EXPECT_EQ(requests.size(), 1u);
}

TEST_F(ExamHoerenPlaybackTest, EmptyAndDisposed) {
  auto empty = make(0);
  empty->start();
  // With no parts there is nothing to start: the playback stays waiting at 0 seconds and doesn't
  // count as started.
  EXPECT_FALSE(empty->started());
  EXPECT_EQ(empty->stage(), ExamHoerenStage::waiting);
  EXPECT_EQ(empty->secondsLeft(), 0);

  auto p = make(2);
  p->start();
  // Disposed within the 100 ms lead-in, before any part was asked for. The output is stopped once
  // and disposed once even though it played nothing.
  p->dispose();
  async::runUntil([&] { return log->disposes > 0; }, 2s);
  EXPECT_EQ(log->stops, 1);
  EXPECT_EQ(log->disposes, 1);
  // Three times the lead-in, so a countdown that outlived the disposal would have requested h1 and
  // used up a play.
  std::chrono::milliseconds wait{300};
  auto until = std::chrono::steady_clock::now() + wait;
  async::runUntil([&] { return std::chrono::steady_clock::now() >= until; }, 2s);
  EXPECT_TRUE(requests.empty());
}

}  // namespace
}  // namespace sorvani::app
