// The rooms' state holders on a clock the test moves: the room countdown, the host room and
// the join, with stand-ins for the room services where the holder reaches out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/features/speaking_peer/services/host_waiting.h"
#include "app/features/speaking_peer/services/join_room.h"
#include "app/features/speaking_peer/services/lobby_search.h"
#include "app/features/speaking_peer/services/session_countdown.h"
#include "sorvani/async/run.h"
#include "speaking_peer/fake_clock.h"

namespace sorvani::app::peer {
namespace {

using namespace std::chrono_literals;
using ms = std::chrono::milliseconds;

// ---- room countdown ----

TEST(SpeakingPeerSessionCountdownTest, CountsDownEverySecondAndRedrawsOnlyOnChange) {
  // One row per countdown state. The rows with a wait of 0 ms expect 0 redraws, so building the
  // control must not call the callback; the count covers the changes that come afterwards.
  struct Case {
    const char* what;
    std::optional<ms> endIn;  // none: the end is unknown
    ms waited;
    std::string shown;
    // Counts changes of the shown second, not ticks. From 59.5 s left the control starts at 59;
    // after 70 s it has gone down to 0 in 59 changes, and the ticks that follow at zero add none.
    int redraws;
  };
  const std::vector<Case> cases = {
      {"unknown end: ten minutes, standing still", std::nullopt, 0ms, "10:00", 0},
      {"unknown end after a while", std::nullopt, 5000ms, "10:00", 0},
      {"under a minute: the short form", 59'500ms, 0ms, "59 s", 0},
      {"one tick later", 59'500ms, 1000ms, "58 s", 1},
      {"half a second later: the same second, no redraw", 59'500ms, 400ms, "59 s", 0},
      {"passed: zero in the short form", 59'500ms, 70'000ms, "00 s", 59},
      {"minutes and seconds", 125'000ms, 0ms, "02:05", 0},
      {"crossing the minute", 61'000ms, 2000ms, "59 s", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto clock = std::make_shared<FakeClock>();
    std::optional<TimePoint> end;
    // The end is taken from the fake clock, so the time left is exact whatever the real time is.
    // With 61 s to go and 2 s waited, 59 s remain.
    if (c.endIn) end = clock->now() + *c.endIn;
    std::vector<long long> redrawn;
    // The callback keeps a reference to the vector, so the vector is declared before the control
    // and outlives it.
    SpeakingPeerSessionCountdown countdown(clock, end, [&](long long s) { redrawn.push_back(s); });
    clock->advance(c.waited);
    EXPECT_EQ(countdown.text(), c.shown);
    EXPECT_EQ(static_cast<int>(redrawn.size()), c.redraws);
    // The timer runs on at zero, as long as the control lives.
    EXPECT_EQ(clock->pending(), 1u);
  }
}

// The inner block sets the lifetime of the control: the clock is declared outside it, so the
// timers still pending can be counted once the control is gone.
TEST(SpeakingPeerSessionCountdownTest, NewEndRedrawsAtOnceAndTheTimerGoesWithTheControl) {
  auto clock = std::make_shared<FakeClock>();
  std::vector<long long> redrawn;
  {
    // Starts with an unknown end, so the first known end is a change from the ten minutes shown.
    SpeakingPeerSessionCountdown countdown(clock, std::nullopt, [&](long long s) { redrawn.push_back(s); });
    countdown.setExpiresAt(clock->now() + 90s);
    // The clock has not moved since the end was set, so this call comes from setExpiresAt itself
    // and not from a tick. Its argument is the number of whole seconds left.
    EXPECT_EQ(redrawn, std::vector<long long>{90});
    EXPECT_EQ(countdown.text(), "01:30");
    // The same end again changes nothing.
    countdown.setExpiresAt(clock->now() + 90s);
    // Still the one entry from the first setting: an equal end must not reach the callback again.
    EXPECT_EQ(redrawn.size(), 1u);
    // 90 s less 3 s leaves 87 s, shown as one minute and 27 seconds. This also shows that the
    // ticks follow the new end.
    clock->advance(3s);
    EXPECT_EQ(countdown.text(), "01:27");
  }
  // The destructor has to take its timer off the clock. A tick left behind would fire into a
  // destroyed control.
  EXPECT_EQ(clock->pending(), 0u);
}

// ---- host room ----

namespace host {

using K = SpeakingPeerEventKind;
// A UUID in lower case, the normal form of a room id, so it can be compared directly with what the
// holder publishes.
const std::string kRoom = "6f1c2b8e-4a3d-4c5e-9f7a-0b1c2d3e4f50";

// In-memory room services for the host. A test sets the fields at the bottom before it opens the
// room and reads the counters and lists afterwards. None of the coroutines waits for anything, so
// draining the pending work is enough to carry an opening through.
class FakeHostPorts : public SpeakingPeerHostRoomPorts {
 public:
  // Empty means that no room is stored, and the holder goes on to createSession. A value makes it
  // take up that room instead.
  async::Task<std::optional<ResumedRoom>> tryResumeActiveHostSession(TimePoint) override { co_return resumed; }
  async::Task<SpeakingPeerSession> createSession() override {
    // Counted before the failures below, so an attempt that throws is counted too. The retry test
    // relies on this when it expects 2.
    ++creates;
    // The two failures differ in what the holder can publish: this one carries a message key that
    // reaches the state unchanged, while the plain runtime_error ends as the generic key.
    if (createFailure) throw SpeakingPeerException(*createFailure);
    if (createBreaks) throw std::runtime_error("connection refused");
    co_return SpeakingPeerSession{kRoom, "AB12", 0, SpeakingPeerSessionStatus::waiting, expiresAt};
  }
  async::Task<SpeakingPeerRoomStatus> roomStatus(std::string) override {
    ++polls;
    // The poll reports the guest twice, by the status and by the flag, and both follow guestInPoll
    // so that they cannot disagree. An end that is not set goes out as a default TimePoint.
    co_return SpeakingPeerRoomStatus{
        guestInPoll ? SpeakingPeerSessionStatus::connected : SpeakingPeerSessionStatus::waiting, true, guestInPoll,
        expiresAt.value_or(TimePoint{})};
  }
  async::Task<void> leaveSession(std::string roomId) override {
    // Keeps the ids and not just a count, so a test can demand that exactly this room was
    // forgotten, and once.
    forgotten.push_back(roomId);
    co_return;
  }
  void leaveRoom() override { ++leaves; }
  async::Subscription watchRoom(const std::string& roomId,
                                std::function<void(const SpeakingPeerSocketEvent&)> fn) override {
    // There is room for one watcher. Giving up the subscription clears both fields, so an empty
    // `watched` proves that the holder has let go of the channel.
    watched = roomId;
    listener = std::move(fn);
    // The clean-up uses `this`, so the ports must still exist when the subscription ends.
    return async::Subscription([this] {
      watched.reset();
      listener = nullptr;
    });
  }
  async::Task<std::optional<std::string>> accessToken() override { co_return token; }
  // With no name set, the caller's own fallback comes back, which is "Demo mode" when the room is
  // opened through the rig.
  async::Task<std::string> displayName(std::string fallback) override { co_return name.value_or(fallback); }
  async::Task<void> joinAsHost(std::string, std::string roomId, std::string) override {
    // Counts attempts, including one that then fails, so 0 means that the holder never tried to
    // join.
    ++joins;
    joinedRoom = roomId;
    if (joinFails) throw std::runtime_error("Speaking room socket connect timed out");
    co_return;
  }
  std::string inviteLink(const std::string& roomId) override {
    return "https://app.test/speaking-peer/join?roomId=" + roomId;
  }

  // Delivers an event the way the channel would and then runs whatever work it set off, so a test
  // can read the state on the next line.
  void send(SpeakingPeerSocketEvent e) {
    // With no subscription the event is dropped, as there is nobody to hear it.
    if (listener) listener(e);
    async::drainPending();
  }

  std::optional<ResumedRoom> resumed;
  std::optional<std::string> createFailure;
  bool createBreaks = false;
  std::optional<TimePoint> expiresAt;
  bool guestInPoll = false;
  // The defaults describe the smooth case: signed in, nothing stored, creating and joining
  // succeed. A test changes only what it is about.
  std::optional<std::string> token = "access";
  std::optional<std::string> name;
  bool joinFails = false;
  int creates = 0, polls = 0, leaves = 0, joins = 0;
  std::vector<std::string> forgotten;
  std::optional<std::string> watched, joinedRoom;
  std::function<void(const SpeakingPeerSocketEvent&)> listener;
};

// Holder, clock and ports for one test. Members are destroyed in reverse order, so the holder goes
// first and its subscription can still clean up in the ports.
struct Rig {
  // The default values of clock and ports are in place before this body runs, although they are
  // declared further down.
  Rig() { holder = std::make_unique<SpeakingPeerHostWaitingNotifier>(ports, clock); }
  // Opens the room and lets the work settle without moving the clock, so polls and timed checks
  // stay pending until a test advances it.
  void open() {
    async::spawn(holder->resumeOrCreateSession("Demo mode"), "test");
    async::drainPending();
  }
  // Must not be called once a test has reset the holder, because it goes through that pointer.
  const SpeakingPeerHostWaitingState& s() const { return holder->state(); }
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<FakeHostPorts> ports = std::make_shared<FakeHostPorts>();
  std::unique_ptr<SpeakingPeerHostWaitingNotifier> holder;
};

SpeakingPeerSocketEvent event(K kind) { return SpeakingPeerSocketEvent{kind}; }

// Opening the room: what comes of the stored room, the server's answer and the join.
TEST(SpeakingPeerHostWaitingTest, OpeningTheRoom) {
  struct Case {
    const char* what;
    // Gets the clock as well, because the end of a room is a point on the fake clock and not a
    // duration.
    std::function<void(FakeHostPorts&, FakeClock&)> setUp;
    // What is published once the opening has settled.
    bool isCreating;
    std::optional<std::string> code;
    std::optional<std::string> error;
    bool toCall;
    bool polling;
  };
  const std::vector<Case> cases = {
      {"a new room: the short code, the host joined, the poll running",
       [](FakeHostPorts& p, FakeClock& c) { p.expiresAt = c.now() + 30min; }, false, "AB12", std::nullopt, false, true},
      {"429: the rooms' key, no room, nothing joined",
       [](FakeHostPorts& p, FakeClock&) { p.createFailure = "speakingPeerRoomRateLimited"; }, false, std::nullopt,
       "speakingPeerRoomRateLimited", false, false},
      {"any other failure: the generic key", [](FakeHostPorts& p, FakeClock&) { p.createBreaks = true; }, false,
       std::nullopt, "errorGeneric", false, false},
      {"a stored room: its id is the code",
       [](FakeHostPorts& p, FakeClock& c) {
         // The last field says whether the guest was already there. Id and code are the same here,
         // and the state is expected to show that long id where a new room shows "AB12".
         p.resumed = ResumedRoom{kRoom, kRoom, c.now() + 20min, false};
       },
       false, kRoom, std::nullopt, false, true},
      {"a stored room with its guest: straight to the call, no poll",
       [](FakeHostPorts& p, FakeClock& c) {
         // Differs from the row above only in the guest flag, so the jump to the call and the
         // absence of polls both come from that flag.
         p.resumed = ResumedRoom{kRoom, kRoom, c.now() + 20min, true};
       },
       false, kRoom, std::nullopt, true, false},
      {"no access token: the room stays, sign-in asked, no poll", [](FakeHostPorts& p, FakeClock&) { p.token.reset(); },
       false, "AB12", "speakingPeerAuthRequired", false, false},
      {"the channel join times out: the room stays, the generic key, no poll",
       [](FakeHostPorts& p, FakeClock&) { p.joinFails = true; }, false, "AB12", "errorGeneric", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    // Has to come before open(), which reads the ports straight away.
    c.setUp(*rig.ports, *rig.clock);
    rig.open();
    EXPECT_EQ(rig.s().isCreating, c.isCreating);
    EXPECT_EQ(rig.s().sessionCode, c.code);
    EXPECT_EQ(rig.s().errorMessageKey, c.error);
    EXPECT_EQ(rig.s().shouldNavigateToCall, c.toCall);
    // A code in the state means that there is a room, even in the rows where joining it failed. Id
    // and invite link must then be there too, so the host can still share the room.
    if (c.code) {
      EXPECT_EQ(rig.s().sessionId, kRoom);
      EXPECT_EQ(rig.s().inviteLink, "https://app.test/speaking-peer/join?roomId=" + kRoom);
    }
    // Long enough for at least one poll where polling runs.
    rig.clock->advance(2100ms);
    // Checked in both directions: a row without polling fails as soon as a single poll is sent.
    EXPECT_EQ(rig.ports->polls > 0, c.polling);
  }
}

// Opening is refused once, succeeds once and is then asked for a third time. The counter goes 1, 2
// and stays at 2, so a room that is already open is not created again.
TEST(SpeakingPeerHostWaitingTest, RetryAfterAFailureCreatesTheRoomAndASecondOpenChangesNothing) {
  Rig rig;
  rig.ports->createFailure = "speakingPeerRoomRateLimited";
  rig.open();
  ASSERT_EQ(rig.s().errorMessageKey, "speakingPeerRoomRateLimited");
  rig.ports->createFailure.reset();
  rig.open();
  EXPECT_EQ(rig.s().sessionCode, "AB12");
  // The successful retry has to take down the error of the first try, or the page would show a
  // failure next to a working room.
  EXPECT_FALSE(rig.s().errorMessageKey);
  rig.open();
  EXPECT_EQ(rig.ports->creates, 2);
}

// The first report of the guest opens the call; a later one changes nothing.
TEST(SpeakingPeerHostWaitingTest, GuestReportedByTheChannelOrThePoll) {
  {
    SCOPED_TRACE("the channel first: its name is kept, the poll's later report is ignored");
    Rig rig;
    rig.open();
    auto joined = event(K::participantJoined);
    joined.participantId = "p-2";
    joined.displayName = "Jonas Berg";
    rig.ports->send(joined);
    EXPECT_TRUE(rig.s().shouldNavigateToCall);
    EXPECT_EQ(rig.s().joinedParticipantDisplayName, "Jonas Berg");
    EXPECT_EQ(rig.s().joinedParticipantId, "p-2");
    // The page does this once it has moved to the call. Without it the flag would still be up from
    // the channel's report, and the check below could not tell whether the poll raised it again.
    rig.holder->clearNavigationIntent();
    rig.ports->guestInPoll = true;
    rig.clock->advance(10s);
    EXPECT_FALSE(rig.s().shouldNavigateToCall);
    // Ten seconds would have been time for several polls, so the channel's report must have
    // stopped the polling before its first request.
    EXPECT_EQ(rig.ports->polls, 0);
  }
  {
    SCOPED_TRACE("the poll first: no name");
    Rig rig;
    rig.open();
    rig.ports->guestInPoll = true;
    // The channel stays silent here, so the guest can become known only through the status
    // request.
    rig.clock->advance(2100ms);
    EXPECT_TRUE(rig.s().shouldNavigateToCall);
    EXPECT_FALSE(rig.s().joinedParticipantDisplayName);
    auto joined = event(K::participantJoined);
    joined.displayName = "Jonas Berg";
    rig.ports->send(joined);
    // The call is already opened by the poll, so the late channel event is ignored as a whole and
    // its name is not filled in afterwards.
    EXPECT_FALSE(rig.s().joinedParticipantDisplayName);
  }
}

// How the room ends: each leaves the room, forgets it and sends the page to the hub.
TEST(SpeakingPeerHostWaitingTest, RoomEnds) {
  struct Case {
    const char* what;
    // Takes the whole rig, since some rows end the room through the channel and one through the
    // clock.
    std::function<void(Rig&)> end;
    std::string key;
  };
  const std::vector<Case> cases = {
      {"room-not-found", [](Rig& r) { r.ports->send(event(K::roomNotFound)); }, "speakingPeerRoomNotFound"},
      {"server-shutting-down", [](Rig& r) { r.ports->send(event(K::serverShuttingDown)); },
       "speakingPeerServerShuttingDown"},
      {"the room's time runs out", [](Rig& r) { r.clock->advance(10min); }, "speakingPeerSessionExpired"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    // Nine minutes, so that the row that waits ten runs past the end. The rows with an event do
    // not move the clock and cannot expire by accident.
    rig.ports->expiresAt = rig.clock->now() + 9min;
    rig.open();
    c.end(rig);
    // send() has already drained its own work. The row that ends by the clock needs this for what
    // the expiry started.
    async::drainPending();
    EXPECT_EQ(rig.s().errorMessageKey, c.key);
    EXPECT_TRUE(rig.s().shouldNavigateToEntry);
    EXPECT_FALSE(rig.s().sessionId);
    EXPECT_FALSE(rig.s().sessionCode);
    // Exactly one leave: the different ways to end a room must not run the clean-up twice.
    EXPECT_EQ(rig.ports->leaves, 1);
    EXPECT_EQ(rig.ports->forgotten, std::vector<std::string>{kRoom});
    EXPECT_FALSE(rig.ports->watched);
    // No timer may outlive the room, whether for the poll, the expiry check or the offer. One left
    // over could publish into a state that has already been cleared.
    EXPECT_EQ(rig.clock->pending(), 0u);
  }
  {
    SCOPED_TRACE("a room applied with its end already past ends at once");
    Rig rig;
    // The server may hand out a room whose end has passed. The holder must notice this while
    // applying it, since the test never advances the clock.
    rig.ports->expiresAt = rig.clock->now() - 1s;
    rig.open();
    EXPECT_EQ(rig.s().errorMessageKey, "speakingPeerSessionExpired");
    EXPECT_TRUE(rig.s().shouldNavigateToEntry);
    // The channel is not joined for a room that is already over.
    EXPECT_EQ(rig.ports->joins, 0);
  }
}

// One room followed along a single time line, so the waits add up: the warning comes at 30 s, the
// offer at 45 s, and the later checks run at 165 s with 145 s still left.
TEST(SpeakingPeerHostWaitingTest, ExpiryWarningOfferAndNotices) {
  Rig rig;
  // 310 s is just over the five-minute limit. The limit is passed after 10 s, but the warning
  // waits for the check at 30 s, when 280 s are left.
  rig.ports->expiresAt = rig.clock->now() + 310s;
  std::vector<bool> warnings;
  // The listener gets the state before and after each change. Recording only the turns of the flag
  // shows whether it was ever taken down and raised again.
  rig.holder->setListener([&](const auto& before, const auto& now) {
    if (before.showExpiryWarning != now.showExpiryWarning) warnings.push_back(now.showExpiryWarning);
  });
  rig.open();
  EXPECT_FALSE(rig.s().showExpiryWarning);
  // The warning comes at the first check (every 30 s) with five minutes or less left.
  rig.clock->advance(29s);
  // 281 s are left here, already under the limit, yet no check has run since.
  EXPECT_FALSE(rig.s().showExpiryWarning);
  rig.clock->advance(1s);
  EXPECT_TRUE(rig.s().showExpiryWarning);
  // The AI partner is offered after 45 s without a guest, once; answered, it does not return.
  rig.clock->advance(14s);
  // 30 s and 14 s make 44 s, one second short of the offer.
  EXPECT_FALSE(rig.s().showVessaPrompt);
  rig.clock->advance(1s);
  EXPECT_TRUE(rig.s().showVessaPrompt);
  rig.holder->dismissVessaPrompt();
  EXPECT_FALSE(rig.s().showVessaPrompt);
  EXPECT_TRUE(rig.s().vessaPromptDismissed);
  // Published once.
  rig.clock->advance(2min);
  EXPECT_TRUE(rig.s().showExpiryWarning);
  // A single entry: the checks that ran during the two minutes found the warning already up and
  // did not publish a change.
  EXPECT_EQ(warnings, std::vector<bool>{true});
  EXPECT_FALSE(rig.s().showVessaPrompt);
  // A copied link is confirmed each time: the page clears the key after showing it.
  rig.holder->notifyInviteLinkCopied();
  EXPECT_EQ(rig.s().successMessageKey, "speakingPeerInviteLinkCopied");
  // Clears the first confirmation, so that the key found below must come from the second copy.
  rig.holder->clearTransientMessages();
  rig.holder->notifyInviteLinkCopied();
  EXPECT_EQ(rig.s().successMessageKey, "speakingPeerInviteLinkCopied");
  // A signalling error is only published; the room stays.
  auto refused = event(K::signalingError);
  // The event brings its own key, which the holder publishes unchanged.
  refused.key = "speakingPeerSignalingUnauthorized";
  rig.ports->send(refused);
  EXPECT_EQ(rig.s().errorMessageKey, "speakingPeerSignalingUnauthorized");
  EXPECT_EQ(rig.s().sessionCode, "AB12");
  // "already-in-room": the notice and one new join after leaving the room on the channel.
  const int joins = rig.ports->joins;
  rig.ports->send(event(K::alreadyInRoom));
  EXPECT_EQ(rig.s().infoMessageKey, "speakingPeerAlreadyInRoom");
  EXPECT_EQ(rig.ports->joins, joins + 1);
  // No leave was sent before this point, so the one counted belongs to the rejoin: the old place
  // on the channel is given up before the new join.
  EXPECT_EQ(rig.ports->leaves, 1);
  EXPECT_FALSE(rig.s().isRefreshingConnection);
  // The signalling error from above was still standing. The fresh join takes it down.
  EXPECT_FALSE(rig.s().errorMessageKey);
}

// Leaving and disposal differ on purpose: leaving gives up the room, while disposal just releases
// timers and subscription and leaves the stored room alone.
TEST(SpeakingPeerHostWaitingTest, LeavingForgetsTheRoomAndDisposalSendsNothing) {
  {
    Rig rig;
    async::spawn(rig.holder->leaveWaitingSession(), "test");
    async::drainPending();
    // With no room open there is nothing to leave, so nothing is sent.
    EXPECT_EQ(rig.ports->leaves, 0);
    rig.open();
    async::spawn(rig.holder->leaveWaitingSession(), "test");
    async::drainPending();
    EXPECT_EQ(rig.ports->leaves, 1);
    EXPECT_EQ(rig.ports->forgotten, std::vector<std::string>{kRoom});
    EXPECT_EQ(rig.clock->pending(), 0u);
  }
  Rig rig;
  rig.ports->expiresAt = rig.clock->now() + 20min;
  rig.open();
  // Destroys the holder while the room is open, with its timers and its subscription still active.
  rig.holder.reset();
  EXPECT_EQ(rig.ports->leaves, 0);
  EXPECT_TRUE(rig.ports->forgotten.empty());
  EXPECT_FALSE(rig.ports->watched);
  EXPECT_EQ(rig.clock->pending(), 0u);
}

}  // namespace host

// ---- partner search ----

namespace lobby {

using K = SpeakingPeerEventKind;
const std::string kRoom = "6f1c2b8e-4a3d-4c5e-9f7a-0b1c2d3e4f50";

// In-memory services for the partner search, used like the host's: set the fields, run the search,
// read the lists. It also answers joins by room id, as the same holder does both.
class FakeLobbyPorts : public SpeakingPeerLobbyPorts {
 public:
  async::Task<std::optional<std::string>> accessToken() override { co_return token; }
  std::optional<std::string> storedDisplayName() override { return stored; }
  async::Task<std::string> identityName(std::string fallback) override { co_return account.value_or(fallback); }
  async::Task<void> connect(std::string) override {
    ++connects;
    if (connectFails) throw std::runtime_error("connect timed out");
    co_return;
  }
  async::Subscription watchLobby(std::function<void(const SpeakingPeerSocketEvent&)> fn) override {
    listener = std::move(fn);
    return async::Subscription([this] { listener = nullptr; });
  }
  void findPartner(const std::string& name) override { searchedAs.push_back(name); }
  void cancelSearch() override { ++cancels; }
  async::Task<void> saveHostToken(std::string t, std::string roomId) override {
    savedTokens.emplace_back(t, roomId);
    co_return;
  }
  void joinRoom(const std::string& roomId, const std::string& name,
                const std::optional<std::string>& hostToken) override {
    // Room, name and token in one string, with "-" for no token, so one comparison covers the
    // whole call. A host's join to room-42 would read "room-42|Lena Ost|tok".
    joins.push_back(roomId + "|" + name + "|" + hostToken.value_or("-"));
  }
  async::Task<void> abandonActiveHostSessionIfDifferentRoom(std::string) override { co_return; }
  async::Task<SpeakingPeerSession> joinSession(std::string roomId) override {
    // Noted before the refusal, so the list also tells whether a refused join got as far as the
    // server.
    joinedById.push_back(roomId);
    if (joinFailure) throw SpeakingPeerException(*joinFailure);
    // The server answers a room code with its room.
    const std::string id = roomId == "AB12CD" ? kRoom : roomId;
    co_return SpeakingPeerSession{id, roomId, 0, SpeakingPeerSessionStatus::waiting, std::nullopt};
  }
  void send(SpeakingPeerSocketEvent e) {
    if (listener) listener(e);
    async::drainPending();
  }

  std::optional<std::string> token = "access";
  // The value belongs to `account` alone; `stored` starts out empty.
  std::optional<std::string> stored, account = std::string("Lena Ost");
  bool connectFails = false;
  std::optional<std::string> joinFailure;
  int connects = 0, cancels = 0;
  std::vector<std::string> searchedAs, joins, joinedById;
  std::vector<std::pair<std::string, std::string>> savedTokens;
  std::function<void(const SpeakingPeerSocketEvent&)> listener;
};

// Like the host's rig, with a counter for the AI partner offer, which this holder makes through a
// callback and not through its state.
struct Rig {
  Rig() {
    holder = std::make_unique<SpeakingPeerLobbyNotifier>(ports, clock);
    holder->setOnOfferVessa([this] { ++offers; });
  }
  void search() {
    async::spawn(holder->startSearch("Demo mode"), "test");
    async::drainPending();
  }
  const SpeakingPeerLobbyState& s() const { return holder->state(); }
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<FakeLobbyPorts> ports = std::make_shared<FakeLobbyPorts>();
  std::unique_ptr<SpeakingPeerLobbyNotifier> holder;
  int offers = 0;
};

// Starting a search: the name it searches under, or why it stopped.
TEST(SpeakingPeerLobbyTest, StartingASearch) {
  // A name is trimmed and then tested: "  Kai  " is searched as "Kai". "Kai 2" has a digit and
  // gives way to the account's name, and when that is "R2D2" the search stops with the rule's key.
  struct Case {
    const char* what;
    std::optional<std::string> token, stored, account;
    bool connectFails;
    std::optional<std::string> searchedAs;  // none: no search sent
    std::optional<std::string> error;
  };
  const std::vector<Case> cases = {
      {"the account's name", "access", std::nullopt, "Lena Ost", false, "Lena Ost", std::nullopt},
      {"a stored name that passes the rule comes first", "access", "  Kai  ", "Lena Ost", false, "Kai", std::nullopt},
      {"a stored name with digits is passed over", "access", "Kai 2", "Lena Ost", false, "Lena Ost", std::nullopt},
      {"no name passes: the rule's key", "access", "Kai 2", "R2D2", false, std::nullopt,
       "speakingPeerLobbyDisplayNameNoDigits"},
      {"no token", std::nullopt, std::nullopt, "Lena Ost", false, std::nullopt, "speakingPeerAuthRequired"},
      {"the channel does not connect", "access", std::nullopt, "Lena Ost", true, std::nullopt,
       "speakingPeerLobbyConnectionFailed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    // Searching is shown from the first frame, before anything is known.
    EXPECT_TRUE(rig.s().isSearching);
    rig.ports->token = c.token;
    rig.ports->stored = c.stored;
    rig.ports->account = c.account;
    rig.ports->connectFails = c.connectFails;
    rig.search();
    // An empty list becomes "none", so a search that must not be sent is compared in the same way
    // as one that must.
    EXPECT_EQ(rig.ports->searchedAs.empty() ? std::nullopt : std::optional(rig.ports->searchedAs.back()), c.searchedAs);
    EXPECT_EQ(rig.s().errorMessageKey, c.error);
    EXPECT_EQ(rig.s().isSearching, !c.error.has_value());
    // Being in the queue is tied to the search having been sent, not to the page showing a search,
    // which it already does before the start.
    EXPECT_EQ(rig.holder->inQueue(), c.searchedAs.has_value());
  }
}

// What the server's lobby events do to a running search.
TEST(SpeakingPeerLobbyTest, ServerEvents) {
  // The event is sent to a search that is already queued. `matchedRoom` is read only in rows that
  // lead to the call.
  struct Case {
    const char* what;
    SpeakingPeerSocketEvent event;
    bool searching;
    std::optional<std::string> error;
    bool toCall;
    std::string matchedRoom = kRoom;
  };
  // The token decides the role: whoever receives one is the host, and without one the finder is
  // the guest.
  auto found = [](std::optional<std::string> token, std::optional<std::string> partner, std::string room = kRoom) {
    SpeakingPeerSocketEvent e{K::lobbyPartnerFound};
    e.roomId = room;
    e.hostToken = token;
    e.partnerDisplayName = partner;
    return e;
  };
  SpeakingPeerSocketEvent waiting{K::lobbyWaiting};
  waiting.queuePosition = 3;
  const std::vector<Case> cases = {
      {"waiting", waiting, true, std::nullopt, false},
      {"lobby full", SpeakingPeerSocketEvent{K::lobbyFull}, false, "speakingPeerLobbyFull", false},
      {"search cancelled", SpeakingPeerSocketEvent{K::lobbySearchCancelled}, false, std::nullopt, false},
      {"found, as host", found(" tok ", "Jonas"), false, std::nullopt, true},
      {"found, as guest without a name", found(std::nullopt, std::nullopt), false, std::nullopt, true},
      {"a UUID in capitals is the lower-case room",
       found(std::nullopt, "Jonas", "6F1C2B8E-4A3D-4C5E-9F7A-0B1C2D3E4F50"), false, std::nullopt, true},
      // Room ids that are not UUIDs are the server's to choose: the match completes with them as sent.
      {"a short id", found(std::nullopt, "Jonas", "room-42"), false, std::nullopt, true, "room-42"},
      {"an id keeps its case", found(" tok ", std::nullopt, "Rm_7Kq"), false, std::nullopt, true, "Rm_7Kq"},
      {"an id with a slash and a blank", found(std::nullopt, std::nullopt, "a b/c"), false, std::nullopt, true,
       "a b/c"},
      {"a blank id is no match", found(std::nullopt, "Jonas", "   "), true, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    // The holder has to be listening first; an event sent before that would be dropped by the
    // fake.
    rig.search();
    rig.ports->send(c.event);
    EXPECT_EQ(rig.s().isSearching, c.searching);
    EXPECT_EQ(rig.s().errorMessageKey, c.error);
    EXPECT_EQ(rig.s().shouldNavigateToCall, c.toCall);
    if (c.event.kind == K::lobbyWaiting) {
      EXPECT_EQ(rig.s().queuePosition, 3);
    }
    if (c.toCall) {
      const bool host = c.event.hostToken.has_value();
      EXPECT_EQ(rig.s().matchedRoomId, c.matchedRoom);
      EXPECT_EQ(rig.s().matchedIsHost, host);
      EXPECT_EQ(rig.s().partnerDisplayName, c.event.partnerDisplayName);
      // The host keeps the token; both join the room with the name they searched under.
      using Saved = std::vector<std::pair<std::string, std::string>>;
      // The event carries " tok " with blanks around it, and the trimmed form is what must be
      // saved and sent. A guest saves nothing.
      const Saved saved = host ? Saved{{"tok", c.matchedRoom}} : Saved{};
      EXPECT_EQ(rig.ports->savedTokens, saved);
      EXPECT_EQ(rig.ports->joins, std::vector<std::string>{c.matchedRoom + "|Lena Ost|" + (host ? "tok" : "-")});
      // Matched: leaving the page sends no "cancel-search".
      rig.holder.reset();
      // The match has already ended the search, so there is nothing left in the queue to cancel.
      EXPECT_EQ(rig.ports->cancels, 0);
    }
  }
}

// Runs one holder through a search that times out and a second one that is cancelled, so the
// counters add up over both.
TEST(SpeakingPeerLobbyTest, TimeOutOfferAndCancel) {
  Rig rig;
  rig.search();
  rig.clock->advance(45s);
  EXPECT_EQ(rig.offers, 1);
  // 45 s and 74 s make 119 s, the last second before the search expires at 120 s.
  rig.clock->advance(74s);
  EXPECT_TRUE(rig.s().isSearching);
  rig.clock->advance(1s);
  EXPECT_FALSE(rig.s().isSearching);
  EXPECT_EQ(rig.s().errorMessageKey, "speakingPeerLobbySearchExpired");
  // The time-out itself takes the search out of the server's queue, without the user cancelling.
  EXPECT_EQ(rig.ports->cancels, 1);
  EXPECT_FALSE(rig.ports->listener);
  // "Search again" queues once more; the offer is not made a second time.
  rig.search();
  EXPECT_TRUE(rig.s().isSearching);
  EXPECT_FALSE(rig.s().errorMessageKey);
  // Past the 45 s at which the first search made its offer, but short of the 120 s at which this
  // one would expire.
  rig.clock->advance(60s);
  EXPECT_EQ(rig.offers, 1);
  // Cancelling sends "cancel-search" once; disposal after it sends nothing more.
  async::spawn(rig.holder->cancelSearch(), "test");
  async::drainPending();
  // One from the time-out and one from this cancel.
  EXPECT_EQ(rig.ports->cancels, 2);
  EXPECT_FALSE(rig.s().isSearching);
  rig.holder.reset();
  EXPECT_EQ(rig.ports->cancels, 2);
  EXPECT_EQ(rig.clock->pending(), 0u);
}

// Joining by id while a search is running. Input that is refused locally must not cost the user
// the place in the queue; once the server is asked, the search is over even if it refuses.
TEST(SpeakingPeerLobbyTest, JoinByRoomId) {
  struct Case {
    const char* what;
    std::string input;
    std::optional<std::string> serverRefuses;
    std::optional<std::string> error;
    std::optional<std::string> joined;
  };
  const std::vector<Case> cases = {
      {"empty", "  ", std::nullopt, "speakingPeerCodeRequired", std::nullopt},
      {"neither an id nor a code is refused", "AB12C", std::nullopt, "speakingPeerInvalidCode", std::nullopt},
      {"capitals are lowered", "  6F1C2B8E-4A3D-4C5E-9F7A-0B1C2D3E4F50 ", std::nullopt, std::nullopt, kRoom},
      {"the host's room code", " ab12cd ", std::nullopt, std::nullopt, kRoom},
      {"a pasted invite link", "https://app.test/speaking-peer/join?roomId=" + kRoom, std::nullopt, std::nullopt,
       kRoom},
      {"the server refuses", kRoom, "speakingPeerRoomFull", "speakingPeerRoomFull", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    // Every row starts from a running search, so its end or survival can be seen.
    rig.search();
    rig.ports->joinFailure = c.serverRefuses;
    async::spawn(rig.holder->joinWithCode(c.input), "test");
    async::drainPending();
    EXPECT_EQ(rig.s().errorMessageKey, c.error);
    EXPECT_EQ(rig.s().shouldNavigateToCall, c.joined.has_value());
    // The room published is the one the server answered with: " ab12cd " goes out as "AB12CD" and
    // comes back as the room's id.
    EXPECT_EQ(rig.s().matchedRoomId, c.joined);
    EXPECT_FALSE(rig.s().matchedIsHost);
    // Refused before the server: the search runs on; at the server: it has left the queue.
    const bool reachedServer = !rig.ports->joinedById.empty();
    EXPECT_EQ(rig.s().isSearching, !reachedServer);
    EXPECT_EQ(rig.ports->cancels, reachedServer ? 1 : 0);
  }
  // While a join by id runs or has succeeded, lobby events are dropped.
  Rig rig;
  rig.search();
  async::spawn(rig.holder->joinWithCode(kRoom), "test");
  async::drainPending();
  // In a plain search this event would publish the "lobby full" key. After the join it must not
  // disturb the call about to open.
  rig.ports->send(SpeakingPeerSocketEvent{K::lobbyFull});
  EXPECT_FALSE(rig.s().errorMessageKey);
}

}  // namespace lobby

// ---- joining a room ----

namespace join {

const std::string kRoom = "6f1c2b8e-4a3d-4c5e-9f7a-0b1c2d3e4f50";
// A second valid id, for links that point to another room than the stored one.
const std::string kOther = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";

// In-memory services for the guest's join. `refusal` gives a failure with its own key, `breaks`
// one without, and both leave the request noted in `asked`.
class FakeJoinPorts : public SpeakingPeerJoinPorts {
 public:
  async::Task<void> abandonActiveHostSessionIfDifferentRoom(std::string roomId) override {
    abandoned.push_back(roomId);
    co_return;
  }
  async::Task<SpeakingPeerSession> joinSession(std::string roomId) override {
    asked.push_back(roomId);
    if (refusal) throw SpeakingPeerException(*refusal);
    if (breaks) throw std::runtime_error("connection reset");
    // The server answers a room code with its room.
    const std::string id = roomId == "AB12CD" ? kRoom : roomId;
    co_return SpeakingPeerSession{id, roomId, 0, SpeakingPeerSessionStatus::waiting, std::nullopt};
  }
  async::Task<std::optional<ResumedRoom>> tryResumeActiveGuestSession(std::optional<std::string> preferred,
                                                                      TimePoint) override {
    // Keeps the rule of the stored guest room: it is offered when no room is preferred or when the
    // preferred one is the same. Only the preferred id is normalized here, so `stored` must be set
    // in lower case.
    if (!stored || (preferred && normalizeRoomId(*preferred) != *stored)) co_return std::nullopt;
    co_return ResumedRoom{*stored, *stored, std::nullopt, false};
  }
  std::optional<std::string> refusal;
  bool breaks = false;
  std::optional<std::string> stored;
  std::vector<std::string> abandoned, asked;
};

// Runs each task to its end and hands back its result, where the rigs above start the work and
// drain it.
struct Rig {
  Rig() { holder = std::make_unique<SpeakingPeerJoinNotifier>(ports, clock); }
  template <class T>
  T run(async::Task<T> t) {
    return async::runUntilDone(std::move(t));
  }
  // For a task without a result this overload is chosen over the template, since a plain function
  // wins when both fit equally well.
  void run(async::Task<void> t) { async::runUntilDone(std::move(t)); }
  const SpeakingPeerJoinState& s() const { return holder->state(); }
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<FakeJoinPorts> ports = std::make_shared<FakeJoinPorts>();
  std::unique_ptr<SpeakingPeerJoinNotifier> holder;
};

TEST(SpeakingPeerJoinTest, JoiningByRoomId) {
  struct Case {
    const char* what;
    std::string input;
    std::optional<std::string> refusal;
    bool breaks;
    std::optional<std::string> error;
    bool asksServer;
    std::string asked = kRoom;   // what the server is asked with
    std::string roomId = kRoom;  // the room the call is opened with
  };
  const std::vector<Case> cases = {
      {"empty: nothing sent", "   ", std::nullopt, false, "speakingPeerCodeRequired", false},
      {"neither an id nor a code: nothing sent", "ab12c", std::nullopt, false, "speakingPeerInvalidCode", false},
      {"a link without a room: nothing sent", "https://app.test/speaking-peer/join", std::nullopt, false,
       "speakingPeerInvalidCode", false},
      {"an upper-case id joins the lower-case one", "6F1C2B8E-4A3D-4C5E-9F7A-0B1C2D3E4F50", std::nullopt, false,
       std::nullopt, true},
      {"the host's room code, as typed", " ab12cd ", std::nullopt, false, std::nullopt, true, "AB12CD", "AB12CD"},
      {"the copied invite link", "https://app.test/speaking-peer/join?roomId=6F1C2B8E-4A3D-4C5E-9F7A-0B1C2D3E4F50",
       std::nullopt, false, std::nullopt, true},
      {"an unknown code", "ZZZZ99", "speakingPeerRoomNotFound", false, "speakingPeerRoomNotFound", true, "ZZZZ99"},
      {"the room is gone", kRoom, "speakingPeerRoomNotFound", false, "speakingPeerRoomNotFound", true},
      {"the room is full", kRoom, "speakingPeerRoomFull", false, "speakingPeerRoomFull", true},
      {"the host is away", kRoom, "speakingPeerHostNotPresent", false, "speakingPeerHostNotPresent", true},
      {"any other failure", kRoom, std::nullopt, true, "errorGeneric", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.ports->refusal = c.refusal;
    rig.ports->breaks = c.breaks;
    // join() takes no argument, so the text has to be put into the state first, as typing on the
    // page does.
    rig.holder->updateRoomId(c.input);
    rig.run(rig.holder->join());
    EXPECT_EQ(rig.s().errorMessageKey, c.error);
    EXPECT_FALSE(rig.s().isJoining);
    EXPECT_EQ(rig.s().shouldNavigateToCall, !c.error);
    // Comparing the whole list checks the number of requests as well as the id: one request where
    // the input is usable, none where it is not.
    EXPECT_EQ(rig.ports->asked, c.asksServer ? std::vector<std::string>{c.asked} : std::vector<std::string>{});
    if (!c.error) {
      // Id and typed code part ways here. For " ab12cd " the session id is the room the server
      // answered with, while `roomId` stays "AB12CD". The abandon call below gets the answered id
      // too, so it must come after the answer.
      EXPECT_EQ(rig.s().sessionId, kRoom);
      EXPECT_EQ(rig.s().roomId, c.roomId);
      // Another stored host room than this one is given up.
      EXPECT_EQ(rig.ports->abandoned, std::vector<std::string>{kRoom});
    }
    // Typing clears the error.
    rig.holder->updateRoomId("x");
    EXPECT_FALSE(rig.s().errorMessageKey);
  }
}

// The page tries to resume first and then lets the link join by itself. That automatic join
// happens once per holder.
TEST(SpeakingPeerJoinTest, ResumeAndTheLinksOwnJoin) {
  {
    SCOPED_TRACE("a stored guest room for the link's room opens the call without a join");
    Rig rig;
    rig.ports->stored = kRoom;
    EXPECT_TRUE(rig.run(rig.holder->tryResumeToCall(kRoom)));
    EXPECT_TRUE(rig.s().shouldNavigateToCall);
    EXPECT_EQ(rig.s().sessionId, kRoom);
    // Resuming must not ask the server to join again, as the guest already has the room.
    EXPECT_TRUE(rig.ports->asked.empty());
  }
  {
    SCOPED_TRACE("a link for another room: nothing resumed, the link's room joined once");
    Rig rig;
    rig.ports->stored = kRoom;
    // The stored room is not the one the link names, so the fake returns nothing and the holder
    // must not open the call to the wrong room.
    EXPECT_FALSE(rig.run(rig.holder->tryResumeToCall(kOther)));
    EXPECT_FALSE(rig.s().shouldNavigateToCall);
    rig.run(rig.holder->maybeAutoJoin(" " + kOther + " "));
    // Takes down the move to the call, so that the second attempt does not meet a navigation still
    // standing.
    rig.holder->clearNavigationIntent();
    rig.run(rig.holder->maybeAutoJoin(kOther));
    // One entry for two calls, with the blanks around the first id trimmed off.
    EXPECT_EQ(rig.ports->asked, std::vector<std::string>{kOther});
    EXPECT_EQ(rig.s().roomId, kOther);
  }
  {
    SCOPED_TRACE("an empty link room does not use up the one automatic join");
    Rig rig;
    // A blank id has to return before the join is marked as used, or the real link that follows
    // would be ignored.
    rig.run(rig.holder->maybeAutoJoin("  "));
    rig.run(rig.holder->maybeAutoJoin(kRoom));
    EXPECT_EQ(rig.ports->asked, std::vector<std::string>{kRoom});
  }
}

}  // namespace join

}  // namespace
}  // namespace sorvani::app::peer
