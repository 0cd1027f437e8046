// The clocks of waiting for a partner on a clock the test moves: the host room's guest poll
// at its steady period, the expiry check, the AI-partner offer, the partner search's
// time-out, and that stopping (a guest, the room's end, the session's end, the page going)
// leaves no timer behind.
#include <gtest/gtest.h>

#include <vector>

#include "app/features/speaking_peer/services/wait_timers.h"
#include "sorvani/async/completer.h"
#include "speaking_peer/fake_clock.h"

namespace sorvani::app::peer {
namespace {

using namespace std::chrono_literals;
using ms = std::chrono::milliseconds;
using Host = SpeakingPeerHostWaitTimers;
using Lobby = SpeakingPeerLobbyWaitTimers;

const std::string kRoom = "6f1c2b8e-4a3d-4c5e-9f7a-0b1c2d3e4f50";

// A host room's timers with a room status that the test decides, and what they report.
struct HostRig {
  HostRig() {
    Host::Hooks hooks;
    hooks.roomStatus = [this](std::string room) { return status(std::move(room)); };
    hooks.guestSeen = [this] { ++guestSeen; };
    hooks.expired = [this] { expiredAt.push_back(since()); };
    hooks.offerVessa = [this] { offeredAt.push_back(since()); };
    hooks.warning = [this](bool on) { warnings.emplace_back(since(), on); };
    timers = std::make_unique<Host>(clock, std::move(hooks));
  }

  ms since() const { return std::chrono::duration_cast<ms>(clock->now() - start); }

  async::Task<SpeakingPeerRoomStatus> status(std::string room) {
    EXPECT_EQ(room, kRoom);
    pollAt.push_back(since());
    if (hold) co_await held.wait();
    if (serverDown) throw std::runtime_error("status unavailable");
    const bool guest = guestFromPoll > 0 && static_cast<int>(pollAt.size()) >= guestFromPoll;
    co_return SpeakingPeerRoomStatus{SpeakingPeerSessionStatus::connected, true, guest, start + 1h};
  }

  // Every timer is gone: none on the clock, none the holder thinks it runs.
  void expectNothingLeft() const {
    EXPECT_EQ(clock->pending(), 0u);
    EXPECT_FALSE(timers->pollRunning());
    EXPECT_FALSE(timers->expiryCheckRunning());
    EXPECT_FALSE(timers->offerPending());
  }

  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  TimePoint start = clock->now();
  std::unique_ptr<Host> timers;
  bool serverDown = false;
  bool hold = false;
  async::Completer<void> held;
  int guestFromPoll = 0;  // the poll of this number sees the guest; 0: none does
  int guestSeen = 0;
  std::vector<ms> pollAt, expiredAt, offeredAt;
  std::vector<std::pair<ms, bool>> warnings;
};

std::vector<ms> gaps(const std::vector<ms>& at) {
  std::vector<ms> out;
  ms last = 0ms;
  for (auto t : at) {
    out.push_back(t - last);
    last = t;
  }
  return out;
}

std::vector<ms> repeated(std::initializer_list<std::pair<ms, int>> runs) {
  std::vector<ms> out;
  for (const auto& run : runs) out.insert(out.end(), run.second, run.first);
  return out;
}

TEST(SpeakingPeerHostWait, GuestPollAsksEveryTwoSecondsForAsLongAsTheRoomWaits) {
  struct Case {
    const char* name;
    bool serverDown;
    bool hold;  // each answer takes longer than the period
  };
  const Case cases[] = {
      {"no guest yet", false, false},
      {"server down", true, false},
      {"no answer comes back", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostRig r;
    r.serverDown = c.serverDown;
    r.hold = c.hold;
    r.timers->roomShown(kRoom, std::nullopt);
    r.timers->hostJoined();
    r.clock->advance(std::chrono::hours(1));
    // Neither silence nor failures slow it down, and it never gives up.
    EXPECT_EQ(gaps(r.pollAt), repeated({{2000ms, 1800}}));
    EXPECT_TRUE(r.timers->pollRunning());
    r.held.complete();
    async::drainPending();
    EXPECT_EQ(r.guestSeen, 0);
  }
}

TEST(SpeakingPeerHostWait, TheGuestStopsThePollWhoeverSeesHimFirst) {
  struct Case {
    const char* name;
    int guestFromPoll;     // the poll that sees the guest
    ms socketReportAt;     // when the socket's "guest-joined" comes (the page stops the timers); 0: never
    bool answerInFlight;   // the poll's answer is on its way when the socket's report comes
    int polls, guestSeen;  // expected
  };
  const Case cases[] = {
      {"the poll sees the guest", 3, 0ms, false, 3, 1},
      {"the socket's report first", 0, 7s, false, 3, 0},
      {"the socket's report while a poll waits for its answer", 1, 3s, true, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostRig r;
    r.guestFromPoll = c.guestFromPoll;
    r.hold = c.answerInFlight;
    r.timers->roomShown(kRoom, r.clock->now() + 30min);
    r.timers->hostJoined();
    if (c.socketReportAt > 0ms) {
      r.clock->advance(c.socketReportAt);
      r.timers->stop();
    }
    // An answer that comes after the stop reports nothing.
    r.held.complete();
    async::drainPending();
    r.clock->advance(10min);
    EXPECT_EQ(static_cast<int>(r.pollAt.size()), c.polls);
    EXPECT_EQ(r.guestSeen, c.guestSeen);
    EXPECT_TRUE(r.offeredAt.empty()) << "no offer once the partner came";
    EXPECT_TRUE(r.expiredAt.empty());
    r.expectNothingLeft();
  }
}

TEST(SpeakingPeerHostWait, ExpiryIsCheckedOnShowingAndEveryThirtySeconds) {
  struct Case {
    const char* name;
    std::optional<ms> expiresIn;
    std::optional<ms> expiredAt;  // when the room is reported over
  };
  const Case cases[] = {
      {"already past", -1s, 0ms},           {"ends as it is shown", 0ms, 0ms},
      {"ends on a check", 60s, 60s},        {"ends between checks: the next check", 95s, 120s},
      {"a second after a check", 31s, 60s}, {"no known end", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostRig r;
    std::optional<TimePoint> ends;
    if (c.expiresIn) ends = r.start + *c.expiresIn;
    r.timers->roomShown(kRoom, ends);
    r.timers->hostJoined();
    r.clock->advance(10min);
    if (c.expiredAt) {
      ASSERT_EQ(r.expiredAt.size(), 1u);
      EXPECT_EQ(r.expiredAt[0], *c.expiredAt);
      // Nothing goes on for a room that is over: no poll, no offer, no check.
      r.expectNothingLeft();
      for (auto t : r.pollAt) EXPECT_LT(t, *c.expiredAt);
      for (auto t : r.offeredAt) EXPECT_LT(t, *c.expiredAt);
    } else {
      EXPECT_TRUE(r.expiredAt.empty());
      EXPECT_TRUE(r.timers->expiryCheckRunning() == false);
    }
  }
}

// The warning is decided at the expiry checks, every 30 s: it comes at the first check with
// 300 s or less left, not in between.
TEST(SpeakingPeerHostWait, TheWarningComesAtTheFirstCheckWithFiveMinutesLeft) {
  HostRig r;
  r.timers->roomShown(kRoom, r.start + 310s);
  r.clock->advance(29s);
  const std::vector<std::pair<ms, bool>> before{{0ms, false}};
  EXPECT_EQ(r.warnings, before);
  r.clock->advance(1s);
  const std::vector<std::pair<ms, bool>> at{{0ms, false}, {30s, true}};
  EXPECT_EQ(r.warnings, at);
  HostRig unknown;
  unknown.timers->roomShown(kRoom, std::nullopt);
  unknown.clock->advance(2min);
  EXPECT_TRUE(unknown.warnings.empty());
}

TEST(SpeakingPeerHostWait, TheAiPartnerIsOfferedOnceAfterFortyFiveSecondsUnlessThePartnerCame) {
  struct Case {
    const char* name;
    bool hostJoins;
    int guestFromPoll;
    std::optional<ms> stopAt;  // the socket's report, the room's end or the page going
    std::vector<ms> offeredAt;
  };
  const Case cases[] = {
      {"waiting", true, 0, std::nullopt, {45s}},
      {"the host's join failed: still offered", false, 0, std::nullopt, {45s}},
      {"the poll saw the guest before", true, 5, std::nullopt, {}},
      {"stopped a moment before", true, 0, 44999ms, {}},
      {"stopped after it was offered", true, 0, 46s, {45s}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostRig r;
    r.guestFromPoll = c.guestFromPoll;
    r.timers->roomShown(kRoom, r.start + 1h);
    if (c.hostJoins) r.timers->hostJoined();
    if (c.stopAt) {
      r.clock->advance(*c.stopAt);
      r.timers->stop();
    }
    r.clock->advance(10min);
    EXPECT_EQ(r.offeredAt, c.offeredAt);
  }
}

TEST(SpeakingPeerHostWait, StoppingOrGoingLeavesNoTimerBehind) {
  // The session's end and the page going both stop everything, at any point.
  for (ms at : {0ms, 1000ms, 45000ms, 100000ms}) {
    SCOPED_TRACE(at.count());
    HostRig r;
    r.timers->roomShown(kRoom, r.start + 1h);
    r.timers->hostJoined();
    r.clock->advance(at);
    r.timers->stop();
    r.expectNothingLeft();
    // Showing a room or joining after the stop starts nothing again.
    r.timers->roomShown(kRoom, r.start + 1h);
    r.timers->hostJoined();
    r.expectNothingLeft();
    auto polls = r.pollAt.size();
    r.clock->advance(10min);
    EXPECT_EQ(r.pollAt.size(), polls);

    HostRig gone;
    gone.timers->roomShown(kRoom, gone.start + 1h);
    gone.timers->hostJoined();
    gone.clock->advance(at);
    gone.timers.reset();
    EXPECT_EQ(gone.clock->pending(), 0u);
  }
}

// ---- partner search ----

struct LobbyRig {
  LobbyRig() {
    Lobby::Hooks hooks;
    hooks.timedOut = [this] { timedOutAt.push_back(since()); };
    hooks.offerVessa = [this] { offeredAt.push_back(since()); };
    timers = std::make_unique<Lobby>(clock, std::move(hooks));
  }
  ms since() const { return std::chrono::duration_cast<ms>(clock->now() - start); }
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  TimePoint start = clock->now();
  std::unique_ptr<Lobby> timers;
  std::vector<ms> timedOutAt, offeredAt;
};

TEST(SpeakingPeerLobbyWait, SearchTimesOutAtTwoMinutesAndOffersTheAiPartnerOncePerPage) {
  struct Step {
    ms at;
    bool start;  // true: a search starts, false: it stops (cancel, match, full, session end)
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<ms> timedOutAt, offeredAt;
  };
  const Case cases[] = {
      {"nobody comes", {{0ms, true}}, {120s}, {45s}},
      {"matched after the offer", {{0ms, true}, {50s, false}}, {}, {45s}},
      {"matched before the offer", {{0ms, true}, {44s, false}}, {}, {}},
      {"cancelled, searched again: the offer counts from the new search",
       {{0ms, true}, {30s, false}, {40s, true}},
       {160s},
       {85s}},
      {"searched again after the offer: not offered twice", {{0ms, true}, {60s, false}, {70s, true}}, {190s}, {45s}},
      {"timed out, searched again", {{0ms, true}, {130s, true}}, {120s, 250s}, {45s}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LobbyRig r;
    for (const auto& step : c.steps) {
      r.clock->advance(step.at - r.since());
      if (step.start) r.timers->searchStarted();
      else r.timers->searchStopped();
    }
    r.clock->advance(10min);
    EXPECT_EQ(r.timedOutAt, c.timedOutAt);
    EXPECT_EQ(r.offeredAt, c.offeredAt);
    EXPECT_FALSE(r.timers->searching());
    EXPECT_EQ(r.clock->pending(), 0u);
  }
}

TEST(SpeakingPeerLobbyWait, StoppingOrGoingLeavesNoTimerBehind) {
  for (ms at : {0ms, 45000ms, 100000ms}) {
    SCOPED_TRACE(at.count());
    LobbyRig r;
    r.timers->searchStarted();
    r.clock->advance(at);
    r.timers->searchStopped();
    EXPECT_EQ(r.clock->pending(), 0u);
    LobbyRig gone;
    gone.timers->searchStarted();
    gone.clock->advance(at);
    gone.timers.reset();
    EXPECT_EQ(gone.clock->pending(), 0u);
  }
}

}  // namespace
}  // namespace sorvani::app::peer
