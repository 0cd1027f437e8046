// The call's state holder on a clock the test moves and stand-ins for what it uses outside
// itself: its reactions to the room channel's events, the room's expiry, a failed start and
// the end of the learner's session. The road through the real back end and the WebRTC
// plugin is in speaking_peer_backend_test.cc.
#include <gtest/gtest.h>

#include <map>

#include "app/features/speaking_peer/services/call_state.h"
#include "speaking_peer/fake_clock.h"
#include "sorvani/async/run.h"

namespace sorvani::app::peer {
namespace {

using namespace std::chrono_literals;
using K = SpeakingPeerEventKind;
using Role = SpeakingPeerSignalingRole;

// Call passes this one id for both of configure's last two arguments, and the expiry test expects
// the same id back in forgetRoom.
const std::string kRoom = "6f1c2b8e-4a3d-4c5e-9f7a-0b1c2d3e4f50";

// Stands in for the room channel, the media and the stored records. Each port counts its calls or
// keeps its last argument where a test needs to look, and the flags below make single steps fail.
// The subscriptions it hands out capture this object, so it has to outlive the notifier that holds
// them.
class FakePorts : public SpeakingPeerCallPorts {
 public:
  // One listener is kept at a time. Dropping the subscription clears both the listener and
  // watched, so an empty watched proves that the notifier let go of the channel and that later
  // send calls reach nobody.
  async::Subscription watchRoom(const std::string& roomId,
                                std::function<void(const SpeakingPeerSocketEvent&)> fn) override {
    watched = roomId;
    listener = std::move(fn);
    return async::Subscription([this] {
      watched.reset();
      listener = nullptr;
    });
  }
  async::Task<SpeakingPeerDisplayIdentity> localIdentity(std::string) override {
    co_return SpeakingPeerDisplayIdentity{"Dana Ost", "DO"};
  }
  async::Task<std::optional<std::string>> accessToken() override { co_return token; }
  async::Task<void> joinAsHost(std::string name, std::string roomId, std::string t) override {
    // Counted before the failure below, so a join that throws still shows up as an attempt.
    ++joins;
    if (joinFails) throw std::runtime_error("Speaking room socket connect timed out");
    (void)name, (void)roomId, (void)t;
    // The answer arrives inside the join itself, before the caller's co_await returns. That is the
    // tightest loop a server could cause, and the pacing test relies on it.
    if (answerJoin && listener) listener(answerJoin.value());
    co_return;
  }
  // The attempt is counted first and local is set only on success, so a failed start leaves starts
  // at 1 and local at false.
  async::Task<void> startMedia(bool, std::string, Role, std::string, bool, bool) override {
    ++starts;
    if (startFails) throw std::runtime_error("camera busy");
    local = true;
    co_return;
  }
  void stopMedia() override {
    ++stops;
    local = false;
  }
  bool hasLocalStream() override { return local; }
  // Returns a copy of the current value. A test that edits remote changes nothing in the notifier
  // until the notifier asks again, which is how the poll test steps through camera and stream
  // changes.
  std::optional<PeerMediaStream> remoteStream() override { return remote; }
  async::Subscription onRemoteStream(std::function<void(const PeerMediaStream&)> fn) override {
    remoteListener = std::move(fn);
    return async::Subscription([this] { remoteListener = nullptr; });
  }
  // Without an expiresAt the status request fails, and the call then runs with no known expiry.
  // That is the default here, so tests about other things have no countdown among their timers.
  async::Task<SpeakingPeerRoomStatus> roomStatus(std::string) override {
    if (!expiresAt) throw std::runtime_error("status unavailable");
    co_return SpeakingPeerRoomStatus{SpeakingPeerSessionStatus::connected, true, true, *expiresAt};
  }
  void leaveRoom() override { ++leaves; }
  async::Task<void> forgetRoom(std::string roomId, bool) override {
    forgotten = roomId;
    co_return;
  }
  async::Task<void> forgetGuestRoom() override {
    ++guestRecordsCleared;
    co_return;
  }
  void shuffleTopic(std::string) override { ++topicRequests; }
  void setAudioEnabled(bool) override {}
  void setVideoEnabled(bool) override {}
  void switchCamera() override { ++cameraSwitches; }
  // Answers that the speakerphone was not switched on, whichever way it was asked; the speaker
  // test depends on this refusal.
  async::Task<bool> setSpeakerphoneEnabled(bool) override { co_return false; }

  // Delivers the event as the channel would, then drains the loop so that rejoins or media
  // restarts it set off are done before the test looks at counters. With no listener the event is
  // dropped.
  void send(SpeakingPeerSocketEvent e) {
    if (listener) listener(e);
    async::drainPending();
  }

  std::optional<std::string> token = "access";
  std::optional<TimePoint> expiresAt;
  // One video track and one audio track, present from the start, so a call is remote-ready as soon
  // as Call has been built. The poll test relies on the video track being first.
  std::optional<PeerMediaStream> remote = PeerMediaStream{"p", {{"v1", "video"}, {"a1", "audio"}}, std::nullopt};
  bool joinFails = false, startFails = false, local = false;
  int joins = 0, starts = 0, stops = 0, leaves = 0, topicRequests = 0, cameraSwitches = 0, guestRecordsCleared = 0;
  // What the server says to every join, at once.
  std::optional<SpeakingPeerSocketEvent> answerJoin;
  std::optional<std::string> watched, forgotten;
  std::function<void(const SpeakingPeerSocketEvent&)> listener;
  std::function<void(const PeerMediaStream&)> remoteListener;
};

// Builds an event with no payloadRoomId. The call acts on such events as its own, so only the test
// about another room needs to fill the id in.
SpeakingPeerSocketEvent event(K kind) {
  SpeakingPeerSocketEvent e{kind};
  if (kind == K::topicChanged) e.topic = {"t1", "Reisen", "", {"Wohin?"}};
  if (kind == K::participantJoined) e.displayName = "Lena";
  return e;
}

// A configured call ready for events. Members are destroyed in reverse order, so the holder goes
// first; its timer handles and subscriptions point back into the clock and the ports, which must
// still exist then.
struct Call {
  std::shared_ptr<FakePorts> ports = std::make_shared<FakePorts>();
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::unique_ptr<SpeakingPeerCallNotifier> holder;
  explicit Call(Role role, std::function<void(FakePorts&)> setup = {}) {
    // Runs before the notifier exists because configure already reads the token and the room
    // status, joins and starts media. Failures set any later would miss the start of the call.
    if (setup) setup(*ports);
    holder = std::make_unique<SpeakingPeerCallNotifier>(ports, clock);
    async::runUntilDone(holder->configure("Demo mode", std::nullopt, role, kRoom, kRoom));
    // Finishes work that configure started without waiting for it, so tests take their first
    // counts from a settled call.
    async::drainPending();
  }
  const SpeakingPeerCallState& state() const { return holder->state(); }
};

// Each row builds a fresh call, plays the events that set the scene, sends one more and checks the
// state and the work that this last event caused.
TEST(SpeakingPeerCall, SocketEventReactions) {
  struct Case {
    const char* what;
    Role role;
    std::vector<K> before;  // events that set the scene
    K kind;
    bool toEntry;
    const char* feedback;  // "" for none
    bool waitingGuest, waitingHost;
    const char* info;
    int newStarts, newStops, newJoins;
  };
  // Rows with an empty scene show an event's effect on a running call. Rows with a scene show that
  // the effect depends on what came before: participantJoined restarts the host's media after
  // guestDisconnected, but does nothing while nobody is awaited.
  const std::vector<Case> cases = {
      // clang-format off
      {"topic, host", Role::host, {}, K::topicChanged, false, "", false, false, "", 0, 0, 0},
      {"topic, guest", Role::guest, {}, K::topicChanged, false, "", false, false, "", 0, 0, 0},
      {"server shuts down", Role::host, {}, K::serverShuttingDown, true, "speakingPeerServerShuttingDown", false, false, "", 0, 1, 0},
      {"already in room, host joins again", Role::host, {}, K::alreadyInRoom, false, "", false, false, "speakingPeerAlreadyInRoom", 0, 0, 1},
      {"already in room, guest only told", Role::guest, {}, K::alreadyInRoom, false, "", false, false, "speakingPeerAlreadyInRoom", 0, 0, 0},
      {"room full", Role::guest, {}, K::roomFull, true, "speakingPeerRoomFull", false, false, "", 0, 1, 0},
      {"room not found", Role::host, {}, K::roomNotFound, true, "speakingPeerRoomNotFound", false, false, "", 0, 1, 0},
      {"room ended", Role::guest, {}, K::roomEnded, true, "speakingPeerSessionEnded", false, false, "", 0, 1, 0},
      {"two ends: the first one counts", Role::guest, {K::roomEnded}, K::roomFull, true, "speakingPeerSessionEnded", false, false, "", 0, 0, 0},
      {"guest drops out, host keeps media", Role::host, {}, K::guestDisconnected, false, "", true, false, "", 0, 0, 0},
      {"guest drops out, seen by a guest", Role::guest, {}, K::guestDisconnected, false, "", false, false, "", 0, 0, 0},
      {"guest back by reconnect", Role::host, {K::guestDisconnected}, K::guestReconnected, false, "", false, false, "", 1, 0, 0},
      {"guest back by join", Role::host, {K::guestDisconnected}, K::participantJoined, false, "", false, false, "", 1, 0, 0},
      {"join while nobody waits", Role::host, {}, K::participantJoined, false, "", false, false, "", 0, 0, 0},
      {"join seen by a guest", Role::guest, {}, K::participantJoined, false, "", false, false, "", 0, 0, 0},
      {"host drops out", Role::guest, {}, K::hostDisconnected, false, "", false, true, "", 0, 0, 0},
      {"host back, guest restarts", Role::guest, {K::hostDisconnected}, K::hostReconnected, false, "", false, false, "", 1, 0, 0},
      {"host reconnected at the host", Role::host, {K::hostDisconnected}, K::hostReconnected, false, "", false, false, "", 0, 0, 0},
      {"guest leaves: host waits, camera off", Role::host, {}, K::partnerLeft, false, "", true, false, "", 0, 1, 0},
      {"host leaves: guest goes", Role::guest, {}, K::partnerLeft, true, "speakingPeerPartnerLeft", false, false, "", 0, 1, 0},
      {"signalling is the media's", Role::host, {}, K::offerReceived, false, "", false, false, "", 0, 0, 0},
      {"lobby events are not the call's", Role::guest, {}, K::lobbyPartnerFound, false, "", false, false, "", 0, 0, 0},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Call call(c.role);
    // Without this the check further down that a waiting host has lost the partner's stream would
    // also pass for a call that never had one.
    ASSERT_TRUE(call.state().isRemoteStreamReady);
    for (K k : c.before) call.ports->send(event(k));
    // Taken after the scene events so that their work is left out. In the row with two ends,
    // roomEnded has already stopped the media, so roomFull must add 0 stops. The guest record
    // counter below is compared as a total instead, which shows that the two ends together clear
    // the record once.
    int starts = call.ports->starts, stops = call.ports->stops, joins = call.ports->joins;
    call.ports->send(event(c.kind));
    const auto& s = call.state();
    EXPECT_EQ(s.shouldNavigateToEntry, c.toEntry);
    EXPECT_EQ(s.feedbackMessageKey.value_or(""), c.feedback);
    EXPECT_EQ(s.isWaitingForGuestReconnect, c.waitingGuest);
    EXPECT_EQ(s.isWaitingForHostReconnect, c.waitingHost);
    EXPECT_EQ(s.infoMessageKey.value_or(""), c.info);
    EXPECT_EQ(call.ports->starts - starts, c.newStarts);
    EXPECT_EQ(call.ports->stops - stops, c.newStops);
    EXPECT_EQ(call.ports->joins - joins, c.newJoins);
    if (c.kind == K::topicChanged) {
      ASSERT_TRUE(s.topic);
      EXPECT_EQ(s.topic->title, "Reisen");
    }
    // A guest's ended call forgets the guest's room, so that the hub does not take the guest
    // back into it; the host's room record stays for the host page to settle.
    EXPECT_EQ(call.ports->guestRecordsCleared, c.toEntry && c.role == Role::guest ? 1 : 0);
    // An ended call watches nothing; a waiting host has reset the partner's media.
    if (c.toEntry) {
      EXPECT_FALSE(call.ports->watched);
      EXPECT_FALSE(call.holder->remotePollRunning());
    }
    if (c.waitingGuest) {
      EXPECT_FALSE(s.isRemoteStreamReady);
      EXPECT_EQ(s.remoteMediaRevision, 0);
      EXPECT_FALSE(call.holder->remotePollRunning());
    }
  }
}

// The same event is sent twice with only the room id changed, so the differing outcome can come
// from nothing but the id.
TEST(SpeakingPeerCall, EventsOfAnotherRoomAreIgnored) {
  Call call(Role::guest);
  auto e = event(K::roomEnded);
  e.payloadRoomId = "0d6a1b2c-3e4f-4a5b-8c7d-9e0f1a2b3c4d";
  call.ports->send(e);
  EXPECT_FALSE(call.state().shouldNavigateToEntry);
  e.payloadRoomId = kRoom;
  call.ports->send(e);
  EXPECT_TRUE(call.state().shouldNavigateToEntry);
}

// Every "already-in-room" makes the host join again, 600 ms after the join before at the
// soonest: events of one gap share the join at its end, and a server that answers each join
// so at once gets one join per gap rather than a loop.
TEST(SpeakingPeerCall, AlreadyInRoomJoinsAgainEveryTimePacedByTheGap) {
  {
    SCOPED_TRACE("three at once");
    Call call(Role::host);
    int joins = call.ports->joins;
    for (int i = 0; i < 3; ++i) call.ports->send(event(K::alreadyInRoom));
    // The first event joins at once although the clock has not moved since configure, so the
    // call's opening join does not hold it back. The other two wait for the end of the gap.
    EXPECT_EQ(call.ports->joins - joins, 1);
    call.clock->advance(SpeakingPeerCallNotifier::kHostRejoinGap);
    // Both waiting events are served by this single join, giving 2 rather than 3, and the 10 s
    // that follow show that none is left over.
    EXPECT_EQ(call.ports->joins - joins, 2);
    call.clock->advance(10s);
    EXPECT_EQ(call.ports->joins - joins, 2);
    // Later ones, a gap after the last join, join at once again.
    call.ports->send(event(K::alreadyInRoom));
    EXPECT_EQ(call.ports->joins - joins, 3);
  }
  {
    SCOPED_TRACE("a server that answers every join so");
    Call call(Role::host);
    int joins = call.ports->joins;
    call.ports->answerJoin = event(K::alreadyInRoom);
    call.ports->send(event(K::alreadyInRoom));
    call.clock->advance(6s);
    // One join at once, then one per 600 ms up to and including 6000 ms: 1 + 10 = 11. The last
    // counts because the clock also fires timers due exactly at the end of the advance, and timers
    // set during the advance fire within it.
    EXPECT_EQ(call.ports->joins - joins, 11);
    // The call's end ends the joins.
    call.ports->send(event(K::roomEnded));
    const int ended = call.ports->joins;
    call.clock->advance(6s);
    EXPECT_EQ(call.ports->joins, ended);
    // Zero covers more than the rejoin: a remote media poll left running would be counted here as
    // well.
    EXPECT_EQ(call.clock->pending(), 0u);
  }
}

// A guest who drops out and returns makes the host start its media again. The count must stay at 1
// through that restart, or the topic would change in the middle of a conversation.
TEST(SpeakingPeerCall, TheHostAsksForTheFirstTopicOncePerCall) {
  Call call(Role::host);
  EXPECT_EQ(call.ports->topicRequests, 1);
  call.ports->send(event(K::guestDisconnected));
  call.ports->send(event(K::guestReconnected));
  ASSERT_TRUE(call.state().isRemoteStreamReady);
  EXPECT_EQ(call.ports->topicRequests, 1);
  Call guest(Role::guest);
  EXPECT_EQ(guest.ports->topicRequests, 0);
}

TEST(SpeakingPeerCall, PartnerMediaFollowedByThePoll) {
  Call call(Role::guest);
  EXPECT_TRUE(call.holder->remotePollRunning());
  int revision = call.state().remoteMediaRevision;
  // The partner turns the camera off: seen at the next poll, the view attaches again.
  call.ports->remote->tracks[0].muted = true;
  call.clock->advance(SpeakingPeerCallNotifier::kRemoteMediaPoll);
  EXPECT_FALSE(call.state().isRemoteVideoEnabled);
  EXPECT_EQ(call.state().remoteMediaRevision, revision + 1);
  // Losing the (muted) video track alone does not ask for a new attachment.
  call.ports->remote->tracks.erase(call.ports->remote->tracks.begin());
  call.clock->advance(SpeakingPeerCallNotifier::kRemoteMediaPoll);
  // The count of 0 proves that the poll did see the track go, so the unchanged revision on the
  // next line is a decision and not a missed tick.
  EXPECT_EQ(call.state().remoteVideoTrackCount, 0);
  EXPECT_EQ(call.state().remoteMediaRevision, revision + 1);
  // No partner stream: the poll stops.
  call.ports->remote.reset();
  call.clock->advance(SpeakingPeerCallNotifier::kRemoteMediaPoll);
  EXPECT_FALSE(call.state().isRemoteStreamReady);
  EXPECT_FALSE(call.holder->remotePollRunning());
}

TEST(SpeakingPeerCall, ExpiryWarnsAtFiveMinutesThenLeaves) {
  // The base must equal the default start of FakeClock, because the remaining time is the
  // difference between the two. Here the call begins with 301 s left.
  Call call(Role::guest, [](FakePorts& p) { p.expiresAt = TimePoint(std::chrono::seconds(1'800'000'000)) + 301s; });
  ASSERT_TRUE(call.state().expiresAt);
  EXPECT_FALSE(call.state().showExpiryWarning);
  // Leaves exactly 300 s, so the warning has to include the five-minute mark itself. After the
  // next 299 s one second remains and the call still stands; the last second brings it to 0 and
  // ends it.
  call.clock->advance(1s);
  EXPECT_TRUE(call.state().showExpiryWarning);
  call.clock->advance(299s);
  EXPECT_FALSE(call.state().shouldNavigateToEntry);
  call.clock->advance(1s);
  EXPECT_TRUE(call.state().shouldNavigateToEntry);
  EXPECT_EQ(call.state().feedbackMessageKey.value_or(""), "speakingPeerSessionExpired");
  EXPECT_EQ(call.ports->leaves, 1);
  EXPECT_EQ(call.ports->forgotten.value_or(""), kRoom);
  EXPECT_FALSE(call.holder->expiryTimerRunning());
  // The tick that ends the call must also release its own timer and the media poll.
  EXPECT_EQ(call.clock->pending(), 0u);
}

TEST(SpeakingPeerCall, WithoutAKnownExpiryNothingCountsDown) {
  Call call(Role::guest);
  EXPECT_FALSE(call.state().expiresAt);
  EXPECT_FALSE(call.holder->expiryTimerRunning());
  // Far longer than the 301 s of the expiry test, so a missing expiry treated as zero or as some
  // default within three hours would show up.
  call.clock->advance(3h);
  EXPECT_FALSE(call.state().shouldNavigateToEntry);
  EXPECT_FALSE(call.state().showExpiryWarning);
}

// The failures happen inside configure, so the counters are compared as totals. A failed join
// leaves starts at 0 because the host joins before it opens the camera. Only the missing token
// sends the user back to the entry page; the other two stay on the call page.
TEST(SpeakingPeerCall, FailedStartsReleaseCameraAndMicrophone) {
  struct Case {
    const char* what;
    Role role;
    std::function<void(FakePorts&)> setup;
    bool toEntry;
    int starts;
  };
  const std::vector<Case> cases = {
      {"host join times out", Role::host, [](FakePorts& p) { p.joinFails = true; }, false, 0},
      {"media start fails", Role::guest, [](FakePorts& p) { p.startFails = true; }, false, 1},
      {"host without a token", Role::host, [](FakePorts& p) { p.token.reset(); }, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Call call(c.role, c.setup);
    EXPECT_FALSE(call.state().isLoadingMedia);
    EXPECT_FALSE(call.state().isLocalStreamReady);
    EXPECT_EQ(call.ports->starts, c.starts);
    EXPECT_FALSE(call.ports->local);
    EXPECT_EQ(call.state().shouldNavigateToEntry, c.toEntry);
    if (c.toEntry) {
      EXPECT_EQ(call.state().feedbackMessageKey.value_or(""), "speakingPeerAuthRequired");
    }
  }
}

TEST(SpeakingPeerCall, SessionEndStopsTimersWatchAndMedia) {
  // An expiry an hour away gives the call a countdown as well as the media poll, so the end of the
  // session has two timers to stop.
  Call call(Role::host, [](FakePorts& p) { p.expiresAt = TimePoint(std::chrono::seconds(1'800'000'000)) + 1h; });
  EXPECT_TRUE(call.holder->expiryTimerRunning());
  EXPECT_TRUE(call.holder->remotePollRunning());
  ASSERT_TRUE(call.ports->watched);
  int stops = call.ports->stops;
  call.holder->sessionEnded();
  // The clock forgets a timer when its handle is destroyed, so 0 means that the notifier gave up
  // its handles and did not merely ignore later ticks.
  EXPECT_EQ(call.clock->pending(), 0u);
  EXPECT_FALSE(call.ports->watched);
  EXPECT_FALSE(call.ports->remoteListener);
  EXPECT_EQ(call.ports->stops - stops, 1);
  // Nothing runs on afterwards: no tick, no restart, no topic, no camera.
  auto before = call.state();
  call.clock->advance(2h);
  call.holder->shuffleTopic();
  call.holder->flipCamera();
  // Called directly, since send would find no listener any more. This checks that the notifier
  // itself refuses events after the end, for instance one that was already on its way.
  call.holder->onSocketEvent(event(K::guestDisconnected));
  EXPECT_EQ(call.state(), before);
  EXPECT_EQ(call.ports->cameraSwitches, 0);
  // The page going away afterwards stops nothing twice.
  call.holder.reset();
  EXPECT_EQ(call.ports->stops - stops, 1);
}

TEST(SpeakingPeerCall, CameraSwitchOnlyWhileTheCameraIsOn) {
  Call call(Role::guest);
  call.holder->flipCamera();
  EXPECT_FALSE(call.state().useFrontCamera);
  EXPECT_EQ(call.ports->cameraSwitches, 1);
  call.holder->toggleVideo();
  call.holder->flipCamera();
  // Still false from the first flip; a flip that was wrongly accepted would have turned it back to
  // true.
  EXPECT_FALSE(call.state().useFrontCamera);
  EXPECT_EQ(call.ports->cameraSwitches, 1);
}

TEST(SpeakingPeerCall, SpeakerSwitchSpringsBackWithoutRouting) {
  Call call(Role::guest);
  call.holder->toggleSpeaker();
  // The port's answer comes through a task, so the state is read only after the refusal has
  // reached the notifier.
  async::drainPending();
  EXPECT_TRUE(call.state().isSpeakerOn);
}

}  // namespace
}  // namespace sorvani::app::peer
