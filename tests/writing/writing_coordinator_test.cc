// The correction coordinator on an injected clock. The repository is a stand-in that
// answers from memory: virtual minutes of polling cannot run against a real server's
// clock. The road through the real back end is in writing_backend_test.cc.

#include <gtest/gtest.h>

#include <map>

#include "app/features/writing/services/writing_correction_coordinator.h"
#include "sorvani/async/completer.h"
#include "storage/store_fixture.h"

using namespace sorvani;
using namespace sorvani::app;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Tests the correction coordinator in virtual time, with no server. The fake clock keeps the
// coordinator's timers and fires them when a test advances it; the fake repository answers polls
// from memory and notes the virtual time of each. The fixture joins both to a real correction
// store and to callbacks that write down what the learner would be shown. A test submits an
// attempt, then pushes a payload or moves the clock, and compares notices, polls and timers left.
// The store still writes for real, so tests of the poll road also turn the main loop until the
// notice appears.
class FakeClock : public WritingScheduler {
 public:
  Id once(std::chrono::milliseconds after, std::function<void()> fn) override {
    // Ids start at 1 and are never reused, so a stale id cannot cancel a later timer.
    Id id = next_++;
    timers_[id] = {now_ + after, std::move(fn)};
    return id;
  }
  // Erasing an unknown id does nothing, so a timer that has fired or was already cancelled may be
  // cancelled again.
  void cancel(Id id) override { timers_.erase(id); }
  // Moves the clock, firing due timers in time order.
  void advance(std::chrono::milliseconds by) {
    // Fixed before the loop, so timers armed by a callback fire in the same call if they fall due
    // by then. From 38 s, a 6 s advance fires the timer at 41 s and the one due at 44 s.
    auto end = now_ + by;
    for (;;) {
      auto next = timers_.end();
      // The map is ordered by id, not by time, so every timer is looked at. The strict comparison
      // lets the lower id win a tie: timers due together fire in the order they were armed.
      for (auto it = timers_.begin(); it != timers_.end(); ++it)
        if (it->second.at <= end && (next == timers_.end() || it->second.at < next->second.at)) next = it;
      if (next == timers_.end()) break;
      // The clock stands at the due time while the callback runs, so a timer it arms counts from
      // there and not from the end of the advance.
      now_ = next->second.at;
      // Taken out of the map before the call, because the callback may arm or cancel timers and so
      // change the map, and a one-shot timer must not be found again.
      auto fn = std::move(next->second.fn);
      timers_.erase(next);
      fn();
      // Lets coroutines started by the callback go on at this virtual time, before the next timer
      // moves the clock.
      async::drainPending();
    }
    now_ = end;
  }
  std::size_t pending() const { return timers_.size(); }
  std::chrono::milliseconds now() const { return now_; }

 private:
  struct T {
    std::chrono::milliseconds at;
    std::function<void()> fn;
  };
  std::map<Id, T> timers_;
  Id next_ = 1;
  std::chrono::milliseconds now_{0};
};

class FakeRepo : public WritingRepository {
 public:
  // Not owned; the fixture sets it before any poll, which reads the time through it.
  FakeClock* clock = nullptr;
  std::vector<std::chrono::milliseconds> pollTimes;
  std::optional<json> completedRecord;           // what the sessions list holds for the attempt
  std::shared_ptr<async::Completer<void>> hold;  // a slow request waits on it
  std::vector<std::pair<ExerciseAttempt, std::string>> saved;

  async::Task<WritingExerciseTypesResult> getExerciseTypes(int) override { co_return {}; }
  async::Task<WritingExercisePayload> getExercise(std::string, int) override { co_return {}; }
  async::Task<std::string> submitExercise(std::string, std::string, std::string a) override { co_return a; }
  async::Task<void> registerSubmittedAttempt(std::string, std::string) override { co_return; }
  async::Task<void> saveCompletedAttempt(ExerciseAttempt a, std::string t) override {
    saved.emplace_back(a, t);
    co_return;
  }
  // The id is taken by value, so the coroutine keeps its own copy while it waits on a held
  // request.
  async::Task<std::optional<ExerciseAttempt>> fetchCompletedAttempt(std::string id) override {
    // Noted before the wait, so a request that hangs already counts as a poll.
    pollTimes.push_back(clock->now());
    if (hold) co_await hold->wait();
    if (!completedRecord) co_return std::nullopt;
    auto c = WritingCorrectionPayloadMapper::fromPayload(*completedRecord);
    // A record for another attempt, or one not yet complete, gives the same answer as no record,
    // and the caller has to ask again.
    if (c.attemptId != id || !c.isComplete()) co_return std::nullopt;
    last_ = c;
    ExerciseAttempt a;
    a.id = id;
    a.score = c.score.value_or(0);
    a.feedback = c.feedback.value_or("");
    co_return a;
  }
  async::Task<std::optional<WritingCorrectionResult>> fetchCorrectionResult(std::string, std::string) override {
    co_return std::nullopt;
  }
  std::optional<WritingCorrectionResult> lastPolledCorrection(const std::string&) override {
    // Hands the correction over once and forgets it; a second call gets nothing until another poll
    // succeeds.
    return std::exchange(last_, std::nullopt);
  }
  async::Task<std::vector<ExerciseAttempt>> getAttempts(std::string) override { co_return {}; }
  async::Task<int> getLatestProgressPercent(std::string) override { co_return 0; }

 private:
  std::optional<WritingCorrectionResult> last_;
};

// A payload that counts as complete; tests remove or blank single fields of it to see which ones
// matter.
json completed(const std::string& id, int score = 72) {
  return {{"attemptId", id},
          {"status", "completed"},
          {"score", score},
          {"feedback", "Gut strukturiert."},
          {"corrected_text", "Ich habe einen Fehler gemacht."},
          {"diff", json::array({{{"op", "equal"}, {"text", "Ich habe "}}, {{"op", "insert"}, {"text", "einen"}}})}};
}

class CoordinatorTest : public sorvani::app::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    clock = std::make_shared<FakeClock>();
    repo = std::make_shared<FakeRepo>();
    repo->clock = clock.get();
    store = std::make_shared<WritingCorrectionStore>(&prefs());
    WritingCoordinatorUi ui;
    ui.correctionReady = [this](const std::string& a, const std::string& t, int score) {
      notices.push_back("ready " + a + " " + t + " " + std::to_string(score));
    };
    ui.polledCorrection = [this](const std::string& a, const std::string&, int score, const std::string& fb) {
      notices.push_back("polled " + a + " " + std::to_string(score) + " " + fb);
    };
    ui.storeFailed = [this](const std::string&) { notices.push_back("store failed"); };
    ui.refresh = [this](const std::string& t, const std::string&) { refreshed.push_back(t); };
    // This pair reads and writes a string of the fixture, not of the coordinator, so the record
    // outlives a coordinator and can be shared by two.
    ui.lastHandled = [this] { return lastHandled; };
    ui.handled = [this](const std::string& a) { lastHandled = a; };
    auto service = std::make_shared<WritingService>(repo);
    coordinator = std::make_unique<WritingCorrectionCoordinator>([service] { return service; }, store, clock, ui);
    // Kept so that a test can build a second coordinator on the same callbacks.
    ui_ = ui;
  }
  void TearDown() override {
    // The coordinator goes before the base fixture's tear-down, since its store works on the
    // preferences.
    coordinator.reset();
    StoreTest::TearDown();
  }
  void submit(const std::string& id, const std::string& teil = "1") {
    // Registered first: a push is accepted only for an attempt that is registered as pending.
    coordinator->registerPending(id, teil);
    coordinator->scheduleFallbackPolling(id, teil);
  }

  std::shared_ptr<FakeClock> clock;
  std::shared_ptr<FakeRepo> repo;
  std::shared_ptr<WritingCorrectionStore> store;
  std::unique_ptr<WritingCorrectionCoordinator> coordinator;
  std::vector<std::string> notices;
  std::vector<std::string> refreshed;
  std::string lastHandled;  // the app's handled-attempt state
  WritingCoordinatorUi ui_;
};

TEST_F(CoordinatorTest, PushAtTenSecondsCachesNotifiesOnceAndNeverPolls) {
  submit("a1");
  clock->advance(10s);
  EXPECT_TRUE(run(coordinator->onCorrectionReady(completed("a1"))));
  EXPECT_FALSE(run(coordinator->onCorrectionReady(completed("a1"))));  // a second push
  // Goes well past 38 s, when the first poll would be due, so a timer left alive by the push would
  // show up as a poll.
  clock->advance(120s);
  EXPECT_TRUE(repo->pollTimes.empty());
  EXPECT_EQ(notices, std::vector<std::string>{"ready a1 1 72"});
  auto cached = run(store->getCorrection("a1", "1"));
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->correctedText, "Ich habe einen Fehler gemacht.");
  ASSERT_EQ(repo->saved.size(), 1u);
  EXPECT_EQ(repo->saved[0].first.score, 72);
  EXPECT_EQ(refreshed, std::vector<std::string>{"1"});
  EXPECT_EQ(clock->pending(), 0u);
}

TEST_F(CoordinatorTest, PushesThatDoNotQualifyAreIgnored) {
  submit("a1");
  json noScore = completed("a1");
  noScore.erase("score");
  // In turn: an attempt nobody registered, a payload that is no object, and a status that is not
  // completed.
  const json ignored[] = {completed("other"), json::array({1}), {{"attemptId", "a1"}, {"status", "pending"}}};
  for (const auto& p : ignored) EXPECT_FALSE(run(coordinator->onCorrectionReady(p)));
  EXPECT_TRUE(notices.empty());
  // The refused pushes left the attempt pending, so a good one still gets through. A missing score
  // does not disqualify it and is shown as 0.
  EXPECT_TRUE(run(coordinator->onCorrectionReady(noScore)));
  EXPECT_EQ(notices, std::vector<std::string>{"ready a1 1 0"});
}

TEST_F(CoordinatorTest, WithoutPushFirstPollAt38sThenEvery3sUntilComplete) {
  submit("a1");
  // One millisecond short of the first poll; the next step lands exactly on it.
  clock->advance(37999ms);
  EXPECT_TRUE(repo->pollTimes.empty());
  clock->advance(1ms);
  clock->advance(6s);
  EXPECT_EQ(repo->pollTimes, (std::vector<std::chrono::milliseconds>{38s, 41s, 44s}));
  json half = completed("a1");
  half["feedback"] = " ";
  repo->completedRecord = half;  // completed but blank feedback: not yet
  // The poll at 47 s finds the blank feedback and counts as unfinished, so another follows at 50
  // s.
  clock->advance(3s);
  EXPECT_TRUE(notices.empty());
  repo->completedRecord = completed("a1", 64);
  clock->advance(3s);
  async::runUntil([&] { return !notices.empty(); }, 5s);  // the store's file write
  EXPECT_EQ(notices, std::vector<std::string>{"polled a1 64 Gut strukturiert."});
  EXPECT_TRUE(run(store->getCorrection("a1", "1")).has_value());  // the poll road caches too
  auto polls = repo->pollTimes.size();
  // Ten intervals without a poll show that completion ended the polling.
  clock->advance(30s);
  EXPECT_EQ(repo->pollTimes.size(), polls);
  EXPECT_EQ(clock->pending(), 0u);
  // A push that comes late finds it handled.
  EXPECT_FALSE(run(coordinator->onCorrectionReady(completed("a1"))));
  EXPECT_EQ(notices.size(), 1u);
}

TEST_F(CoordinatorTest, ASlowPollIsNeverOverlapped) {
  submit("a1");
  repo->hold = std::make_shared<async::Completer<void>>();
  clock->advance(38s);
  clock->advance(12s);  // four ticks while the first request hangs
  EXPECT_EQ(repo->pollTimes.size(), 1u);
  // The repository's hold is emptied before the request is released, so later polls answer at
  // once, while the local pointer keeps the completer alive.
  auto hold = std::exchange(repo->hold, nullptr);
  hold->complete();
  async::drainPending();
  // The tick at 53 s polls again: the finished request no longer blocks the next one.
  clock->advance(3s);
  EXPECT_EQ(repo->pollTimes.size(), 2u);
}

// Without a correction the polls go on every 3 s for as long as the session lasts: no
// cap, no growing wait, no notice of giving up.
TEST_F(CoordinatorTest, PollingGoesOnEvery3sWithoutLimit) {
  submit("a1");
  clock->advance(std::chrono::hours(3));
  // Three hours are 10800 s. After the first poll at 38 s, 10762 s remain, which hold 3587 whole
  // intervals, so 3588 polls in all, the last at 10799 s.
  ASSERT_EQ(repo->pollTimes.size(), static_cast<std::size_t>((3 * 3600 - 38) / 3 + 1));
  for (std::size_t i = 1; i < repo->pollTimes.size(); ++i)
    ASSERT_EQ(repo->pollTimes[i] - repo->pollTimes[i - 1], 3s) << "poll " << i;
  EXPECT_TRUE(notices.empty());
  EXPECT_TRUE(coordinator->hasTimers("a1"));
  repo->completedRecord = completed("a1", 64);
  clock->advance(3s);
  async::runUntil([&] { return !notices.empty(); }, 5s);
  EXPECT_EQ(notices, std::vector<std::string>{"polled a1 64 Gut strukturiert."});
  EXPECT_EQ(clock->pending(), 0u);
}

TEST_F(CoordinatorTest, SignOutCancelsTimersAndLaterPushesAreIgnored) {
  submit("a1");
  submit("a2", "2");
  // Each attempt has polled once, at 38 s; the next round at 41 s is not reached.
  clock->advance(40s);
  EXPECT_EQ(repo->pollTimes.size(), 2u);
  coordinator->clearSessionState();
  EXPECT_EQ(clock->pending(), 0u);
  clock->advance(60s);
  EXPECT_EQ(repo->pollTimes.size(), 2u);
  EXPECT_FALSE(run(coordinator->onCorrectionReady(completed("a1"))));
  EXPECT_TRUE(notices.empty());
}

TEST_F(CoordinatorTest, APollInFlightAtSignOutTouchesNothing) {
  submit("a1");
  repo->hold = std::make_shared<async::Completer<void>>();
  // The answer is a complete correction, so only the reset below can keep it from being shown and
  // saved.
  repo->completedRecord = completed("a1");
  clock->advance(38s);
  coordinator->clearSessionState();
  auto hold = std::exchange(repo->hold, nullptr);
  hold->complete();
  async::drainPending();
  EXPECT_TRUE(notices.empty());
  EXPECT_TRUE(repo->saved.empty());
}

// Each road records the attempt it showed as the last handled one; an attempt recorded so is
// never shown again, not even by a coordinator that has not seen it (its processed set and
// correction store empty), until the session's reset clears the record.
TEST_F(CoordinatorTest, TheLastHandledAttemptIsRecordedAndNotShownAgain) {
  submit("a1");
  EXPECT_TRUE(run(coordinator->onCorrectionReady(completed("a1"))));
  EXPECT_EQ(lastHandled, "a1");
  submit("a2");
  repo->completedRecord = completed("a2", 64);
  // The clock still stands at 0, as the push needed no time, so this reaches the first poll of the
  // second attempt.
  clock->advance(38s);
  async::runUntil([&] { return notices.size() == 2; }, 5s);
  EXPECT_EQ(lastHandled, "a2");

  auto freshStore = std::make_shared<WritingCorrectionStore>(&prefs());
  // The new store sits on the same preferences, so what the first coordinator cached is wiped to
  // make the second one start with no trace of the attempt.
  run(freshStore->clearAll());
  auto service = std::make_shared<WritingService>(repo);
  WritingCorrectionCoordinator other([service] { return service; }, freshStore, clock, ui_);
  // Registered here, so the refusal that follows comes from the handled record and not from an
  // unknown attempt.
  other.registerPending("a2", "1");
  EXPECT_FALSE(run(other.onCorrectionReady(completed("a2"))));
  EXPECT_EQ(notices.size(), 2u);

  lastHandled.clear();  // the session's reset
  // The same payload now passes, which shows that the record alone had held it back and that the
  // refusal left the attempt pending.
  EXPECT_TRUE(run(other.onCorrectionReady(completed("a2"))));
  EXPECT_EQ(notices.size(), 3u);
}

}  // namespace
