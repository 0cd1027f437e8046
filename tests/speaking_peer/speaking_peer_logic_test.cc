// The rooms' pure rules: inbound events, outbound payloads, watchers, answers, links,
// lifetime and names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/speaking_peer/data/room_repository.h"
#include "app/features/speaking_peer/domain/peer_protocol.h"
#include "app/features/speaking_peer/services/call_tiles.h"
#include "app/features/speaking_peer/services/room_services.h"
#include "app/features/speaking_peer/services/room_socket_client.h"
#include "sorvani/async/run.h"
#include "sorvani/engine/plugin_bus.h"

using namespace sorvani::app::peer;
using nlohmann::json;
using K = SpeakingPeerEventKind;
using namespace std::chrono_literals;

namespace {

// Each row gives an event name and payload, and either the kind it must map to or nothing when
// mapServerEvent has to drop it. A missing optional field is accepted, a mistyped one is not:
// room-ended passes with an empty object but fails with a numeric reason or a null payload.
TEST(SpeakingPeerEvents, InboundMappingTable) {
  struct Case {
    const char* name;
    json payload;
    std::optional<K> kind;
  };
  // An offer comes either flat, with type and sdp at the top, or nested under its own key; a bare
  // string there or an empty sdp drops the event. A candidate may be a plain string or an object,
  // but a blank one or a numeric sdpMid drops it.
  const std::vector<Case> cases = {
      {"room-ended", nullptr, std::nullopt},
      {"room-ended", json::object(), K::roomEnded},
      {"room-ended", {{"reason", 3}}, std::nullopt},
      {"partner-left", json::array(), std::nullopt},
      {"host-disconnected", "text", std::nullopt},
      {"server-shutting-down", json::object(), K::serverShuttingDown},
      {"offer", {{"type", "offer"}, {"sdp", "v=0"}}, K::offerReceived},
      {"offer", {{"offer", "v=0"}}, std::nullopt},
      {"offer", {{"offer", {{"type", "offer"}, {"sdp", ""}}}}, std::nullopt},
      {"answer", {{"answer", {{"type", "answer"}, {"sdp", "v=0"}}}}, K::answerReceived},
      {"ice-candidate", {{"candidate", "candidate:1"}}, K::iceCandidateReceived},
      {"ice-candidate", {{"candidate", {{"candidate", ""}}}}, std::nullopt},
      {"ice-candidate", {{"candidate", {{"candidate", "c"}, {"sdpMid", 0}}}}, std::nullopt},
      {"unauthorized", json::object(), K::signalingError},
      {"topic-changed", {{"topic", {{"title", "  "}}}}, std::nullopt},
      {"topic-changed", {{"title", "Reisen"}}, K::topicChanged},
      {"guest-joined", {{"displayName", " "}}, std::nullopt},
      {"guest-joined", {{"displayName", 7}}, std::nullopt},
      {"partner-found", {{"roomId", " "}}, std::nullopt},
      {"partner-found", {{"roomId", "r"}, {"hostToken", 5}}, std::nullopt},
      {"waiting-count", json::object(), K::lobbyWaiting},
      {"search-cancelled", json::object(), K::lobbySearchCancelled},
      {"no-such-event", json::object(), std::nullopt},
  };
  for (const auto& c : cases) {
    auto e = mapServerEvent(c.name, c.payload);
    // ASSERT ends the test on a mismatch, so once an event exists below, the row's kind is known
    // to hold a value and can be dereferenced.
    ASSERT_EQ(e.has_value(), c.kind.has_value()) << c.name << " " << c.payload.dump();
    if (e) {
      EXPECT_EQ(e->kind, *c.kind) << c.name;
    }
  }
}

TEST(SpeakingPeerEvents, FieldsAreReadAsTheServerSendsThem) {
  // JSON numbers may arrive as floating point, so an index of 1.0 must be read as the integer 1.
  auto candidate =
      mapServerEvent("ice-candidate", {{"candidate", {{"candidate", "c"}, {"sdpMLineIndex", 1.0}}}, {"roomId", "R"}});
  ASSERT_TRUE(candidate);
  EXPECT_EQ(candidate->candidate.sdpMLineIndex, 1);
  EXPECT_EQ(candidate->payloadRoomId, "R");
  // A textual index is not converted. The candidate itself is still usable, so the event is kept
  // and only the index stays empty, unlike the numeric sdpMid in the table above, which costs the
  // whole event.
  auto textIndex = mapServerEvent("ice-candidate", {{"candidate", "c"}, {"sdpMLineIndex", "1"}});
  ASSERT_TRUE(textIndex);
  EXPECT_FALSE(textIndex->candidate.sdpMLineIndex);

  struct Waiting {
    json payload;
    std::optional<int> position;
  };
  // The count is read first, and queuePosition fills in when count is absent or null. Fractions
  // are cut, not rounded, so 2.7 gives 2. With neither field the event still maps, with no
  // position.
  for (const auto& w : std::vector<Waiting>{{{{"count", 3}}, 3},
                                            {{{"queuePosition", 2}}, 2},
                                            {{{"count", nullptr}, {"queuePosition", 2}}, 2},
                                            {{{"count", 2.7}}, 2},
                                            {json::object(), std::nullopt}}) {
    EXPECT_EQ(mapServerEvent("waiting-count", w.payload)->queuePosition, w.position) << w.payload.dump();
  }

  // The room id is trimmed. An empty displayName that is present still wins over
  // partnerDisplayName, so the result is no name at all and not "P".
  auto found = mapServerEvent("partner-found", {{"roomId", " r "}, {"displayName", ""}, {"partnerDisplayName", "P"}});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->roomId, "r");
  EXPECT_FALSE(found->partnerDisplayName);

  // The payload carries no participant id, so the name stands in for it, exactly as sent: the
  // shown name is trimmed to "Ana" while the id keeps its spaces. Trimming the id too would change
  // what the participant is matched by.
  auto joined = mapServerEvent("guest-joined", {{"displayName", " Ana "}});
  EXPECT_EQ(joined->displayName, "Ana");
  EXPECT_EQ(joined->participantId, " Ana ");

  // Unusable talking points are skipped one by one without losing the topic: of "a", " ", 3 and "
  // b " the blank and the number go, and " b " is trimmed.
  auto topic =
      mapServerEvent("topic-changed", {{"topic", {{"title", " T "}, {"talkingPoints", {"a", " ", 3, " b "}}}}});
  EXPECT_EQ(topic->topic.talkingPoints, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(topic->topic.title, "T");
}

// Room ids are compared without regard to case, so "AAAA" concerns "aaaa". An event that names no
// room, such as a bare room-ended, concerns whichever room asks.
TEST(SpeakingPeerEvents, SignallingOfAnotherRoomIsNotForThisRoom) {
  auto e = mapServerEvent("offer", {{"roomId", "AAAA"}, {"offer", {{"type", "offer"}, {"sdp", "v"}}}});
  EXPECT_TRUE(e->concernsRoom("aaaa"));
  EXPECT_FALSE(e->concernsRoom("bbbb"));
  EXPECT_TRUE(mapServerEvent("room-ended", json::object())->concernsRoom("bbbb"));
}

// The payloads are compared as dumped text, so key order is part of the check, as is the choice
// between leaving a key out and sending null.
TEST(SpeakingPeerPayloads, KeysInWireOrder) {
  SpeakingPeerWebRtcDescription d{"offer", "v=0"};
  // An unset sdpMid or sdpMLineIndex is sent as an explicit null, whereas an unset hostToken in
  // joinRoomPayload is left out altogether.
  SpeakingPeerIceCandidate c{"cand", std::nullopt, std::nullopt};
  struct Case {
    // The ordered type keeps insertion order. Plain nlohmann::json sorts its keys, which would put
    // displayName before roomId and fail the comparison.
    OrderedJson payload;
    const char* wire;
  };
  // Only a name is passed to findPartnerPayload; the level "B1" comes from the builder's side.
  const std::vector<Case> cases = {
      {joinRoomPayload("r", "Ana", std::nullopt), R"({"roomId":"r","displayName":"Ana"})"},
      {joinRoomPayload("r", "Ana", std::string("t")), R"({"roomId":"r","displayName":"Ana","hostToken":"t"})"},
      {findPartnerPayload("Ana"), R"({"displayName":"Ana","level":"B1"})"},
      {reportPartnerPayload("inappropriate", "r"), R"({"roomId":"r","reason":"inappropriate"})"},
      {offerPayload(d, "r"), R"({"roomId":"r","offer":{"type":"offer","sdp":"v=0"}})"},
      {answerPayload({"answer", "v=1"}, "r"), R"({"roomId":"r","answer":{"type":"answer","sdp":"v=1"}})"},
      {iceCandidatePayload(c, "r"),
       R"({"roomId":"r","candidate":{"candidate":"cand","sdpMid":null,"sdpMLineIndex":null}})"},
      {shuffleTopicPayload("r"), R"({"roomId":"r"})"},
  };
  for (const auto& cs : cases) EXPECT_EQ(cs.payload.dump(), cs.wire);
}

TEST(SpeakingPeerSocketClient, WatchersAreCountedPerKey) {
  SpeakingRoomSocketClient client("http://127.0.0.1:9");
  client.leaveRoom();  // no socket yet: nothing happens, nothing fails
  // Each watch call returns its own handle, and cancelling it gives back one hold on its key. Two
  // watchers on "room" and one on the lobby key make holders("room") 2, not 3.
  auto a = client.watch("room", [](const SpeakingPeerSocketEvent&) {});
  auto b = client.watch("room", [](const SpeakingPeerSocketEvent&) {});
  auto lobby = client.watch("__lobby__", [](const SpeakingPeerSocketEvent&) {});
  EXPECT_EQ(client.holders("room"), 2);
  a.cancel();
  EXPECT_EQ(client.holders("room"), 1);  // the call still watches after the host page left
  b.cancel();
  lobby.cancel();
  EXPECT_EQ(client.holders("room"), 0);
  // After dispose, leaveRoom counts as misuse and throws, but stopWatching must stay harmless so
  // that cleanup running late does not fail.
  client.dispose();
  EXPECT_THROW(client.leaveRoom(), std::logic_error);
  EXPECT_NO_THROW(client.stopWatching("room"));
}

TEST(SpeakingPeerAnswers, ReadersRefuseBrokenAnswers) {
  struct Case {
    json body;
    bool ok;
  };
  // hasHost may be missing, as in the second row, but must not be of another type. The status has
  // to be one the reader knows, and expiresAt must be text that parses as a time: both the number
  // 5 and "soon" are refused.
  const std::vector<Case> status = {
      {{{"status", "active"}, {"hasHost", true}, {"expiresAt", "2026-12-14T21:00:00Z"}}, true},
      {{{"status", "waiting"}, {"expiresAt", "2026-12-14T21:00:00Z"}}, true},
      {{{"status", "closed"}, {"expiresAt", "2026-12-14T21:00:00Z"}}, false},
      {{{"status", "waiting"}, {"expiresAt", 5}}, false},
      {{{"status", "waiting"}, {"expiresAt", "soon"}}, false},
      {{{"status", "waiting"}, {"hasHost", "yes"}, {"expiresAt", "2026-12-14T21:00:00Z"}}, false},
      {json::array(), false},
  };
  for (const auto& c : status) {
    if (c.ok) {
      EXPECT_NO_THROW(SpeakingRoomStatusResponse::fromJson(c.body)) << c.body.dump();
    } else {
      // The exception type matters. nlohmann's own exceptions do not derive from
      // std::invalid_argument, so a reader that let a raw JSON type error escape would fail here.
      EXPECT_THROW(SpeakingRoomStatusResponse::fromJson(c.body), std::invalid_argument) << c.body.dump();
    }
  }
  // A room id and an expiry alone do not make a create answer, although both are well formed.
  EXPECT_THROW(SpeakingRoomCreateResponse::fromJson({{"roomId", "r"}, {"expiresAt", "2026-12-14T21:00:00Z"}}),
               std::invalid_argument);
  // The second server's "turn:" URL is what makes hasTurn true. The lifetime is cut to whole
  // seconds, 3.9 to 3.
  auto ice = SpeakingRoomIceServersResponse::fromJson(
      {{"iceServers", {{{"urls", "stun:a:1"}}, {{"urls", "turn:b:2"}, {"username", "u"}, {"credential", "c"}}}},
       {"ttlSeconds", 3.9}});
  EXPECT_EQ(ice.ttlSeconds, 3);
  EXPECT_TRUE(ice.hasTurn());
  // A server without credentials is passed on without those keys, not with nulls. The keys come
  // out in alphabetical order here, so the expected text lists credential before urls.
  EXPECT_EQ(ice.toRtcIceServers().dump(),
            R"([{"urls":"stun:a:1"},{"credential":"c","urls":"turn:b:2","username":"u"}])");
  // One entry that is not an object spoils the whole answer; it is not skipped.
  EXPECT_THROW(SpeakingRoomIceServersResponse::fromJson({{"iceServers", {1}}, {"ttlSeconds", 1}}),
               std::invalid_argument);
}

TEST(SpeakingPeerRecords, StoredRecordsAndJoinInput) {
  EXPECT_TRUE(SpeakingPeerRoomRecordStore::parse(R"({"roomId":"r","expiresAt":"2026-12-14T21:00:00.000Z"})"));
  // Damaged stored text gives an empty result and must not throw: empty input, cut-off JSON, an
  // array, blank fields, an unparsable date and a mistyped id are treated alike.
  for (const char* bad : {"", "{", "[]", R"({"roomId":"","expiresAt":"2026-12-14T21:00:00Z"})",
                          R"({"roomId":"r","expiresAt":""})", R"({"roomId":"r","expiresAt":"x"})", R"({"roomId":5})"}) {
    EXPECT_FALSE(SpeakingPeerRoomRecordStore::parse(bad)) << bad;
  }
  struct Join {
    const char* input;
    const char* normalized;
  };
  // Short codes go to upper case, id-like input to lower case. That choice does not wait for a
  // complete id: "C89BE56D-D3F7-4b70" has only three of the five groups and is still lowered.
  // Blank input becomes the empty string.
  for (const auto& j :
       std::vector<Join>{{" ab12cd ", "AB12CD"}, {" C89BE56D-D3F7-4b70 ", "c89be56d-d3f7-4b70"}, {"   ", ""}}) {
    EXPECT_EQ(SpeakingPeerRepository::normalizeJoinCode(j.input), j.normalized);
  }
}

TEST(SpeakingPeerLinks, RoomIdsAndLinkForms) {
  const std::string id = "c89be56d-d3f7-4b70-bfdb-a70707b2c0ed";
  // Spaces around the id and upper-case letters are tolerated by the check; normalizeRoomId is
  // what removes them, so two spellings of one id compare equal only after it.
  EXPECT_TRUE(isValidRoomId("  C89BE56D-D3F7-4B70-BFDB-A70707B2C0ED "));
  EXPECT_EQ(normalizeRoomId(" C89BE56D-D3F7-4B70-BFDB-A70707B2C0ED "), id);
  // This id is one group short, with four instead of five; the next has five but starts with "g",
  // which is not a hex digit.
  EXPECT_FALSE(isValidRoomId("c89be56d-d3f7-4b70-a70707b2c0ed"));
  EXPECT_FALSE(isValidRoomId("g89be56d-d3f7-4b70-bfdb-a70707b2c0ed"));
  // The link carries the normalized id, so an upper-case id still yields a lower-case link.
  EXPECT_EQ(buildInviteLink("https://app.zarn.test", "C89BE56D-D3F7-4B70-BFDB-A70707B2C0ED"),
            "https://app.zarn.test/speaking-peer/join?roomId=" + id);
  struct Case {
    std::string uri;
    std::optional<std::string> location;
  };
  const std::string loc = "/speaking-peer/join?roomId=" + id;
  // The app's own scheme allows a slash after join but no further segment. Web links may have any
  // host and a path prefix, yet no trailing slash. A non-blank roomId decides alone, so "nope"
  // fails despite a valid code beside it, while "%20" decodes to blank and lets code be used. What
  // is returned is the bare in-app location, without host or prefix.
  const std::vector<Case> cases = {
      {"zarn://speaking-peer/join?roomId=" + id, loc},
      {"zarn://speaking-peer/join/?roomId=" + id, loc},
      {"zarn://speaking-peer/join/extra?roomId=" + id, std::nullopt},
      {"zarn://other/join?roomId=" + id, std::nullopt},
      {"https://any.host/prefix/speaking-peer/join?roomId=" + id, loc},
      {"https://any.host/speaking-peer/join/?roomId=" + id, std::nullopt},
      {"https://h/speaking-peer/join?roomId=nope&code=" + id, std::nullopt},
      {"https://h/speaking-peer/join?roomId=%20&code=" + id, loc},
      {"https://h/speaking-peer/join?roomId=../../etc", std::nullopt},
      {"zarn://speaking-peer/join", std::nullopt},
      {"not a uri", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(toJoinLocation(c.uri), c.location) << c.uri;
}

// What the join field takes: what the host's page shows or copies, typed or pasted as it is.
TEST(SpeakingPeerLinks, JoinFieldInput) {
  using Kind = SpeakingPeerJoinInput::Kind;
  const std::string id = "c89be56d-d3f7-4b70-bfdb-a70707b2c0ed";
  struct Case {
    std::string input;
    Kind kind;
    // For invalid input this still holds what was understood, in upper case, and not an empty
    // string.
    std::string value;
  };
  // A code is exactly six letters or digits: five, seven, or six with a dash among them are
  // invalid. In a link the fragment and other parameters are ignored. A bad roomId is reported by
  // its own value, "../../ETC", while a link without any parameter is reported whole.
  const std::vector<Case> cases = {
      {"  ", Kind::empty, ""},
      {" C89BE56D-D3F7-4B70-BFDB-A70707B2C0ED ", Kind::roomId, id},
      {" ab12cd ", Kind::code, "AB12CD"},
      {"AB12C", Kind::invalid, "AB12C"},
      {"AB12CD7", Kind::invalid, "AB12CD7"},
      {"AB-2CD", Kind::invalid, "AB-2CD"},
      {"c89be56d-d3f7-4b70-a70707b2c0ed", Kind::invalid, "C89BE56D-D3F7-4B70-A70707B2C0ED"},
      {"http://127.0.0.1:8787/speaking-peer/join?roomId=" + id, Kind::roomId, id},
      {"zarn://speaking-peer/join?roomId=C89BE56D-D3F7-4B70-BFDB-A70707B2C0ED#x", Kind::roomId, id},
      {"https://app.test/speaking-peer/join?roomId=%20&code=ab12cd", Kind::code, "AB12CD"},
      {"https://app.test/speaking-peer/join?lang=de&roomId=" + id, Kind::roomId, id},
      {"https://app.test/speaking-peer/join", Kind::invalid, "HTTPS://APP.TEST/SPEAKING-PEER/JOIN"},
      {"https://app.test/speaking-peer/join?roomId=../../etc", Kind::invalid, "../../ETC"},
  };
  for (const auto& c : cases) {
    auto parsed = parseJoinInput(c.input);
    EXPECT_EQ(parsed.kind, c.kind) << c.input;
    EXPECT_EQ(parsed.value, c.value) << c.input;
  }
}

TEST(SpeakingPeerLifetime, ExpiryBoundaries) {
  // A fixed instant is passed in together with "now", so the boundaries can be tested to the
  // microsecond without reading a clock.
  auto end = Clock::time_point(std::chrono::seconds(1'800'000'000));
  // The end itself already counts as expired; one microsecond earlier does not.
  EXPECT_TRUE(isRoomExpired(end, end));
  EXPECT_FALSE(isRoomExpired(end, end - 1us));
  // The warning window includes its start, 300 seconds before the end, and excludes the end, where
  // the room is expired and a warning would contradict that.
  EXPECT_TRUE(shouldShowExpiryWarning(end, end - 300s));
  EXPECT_FALSE(shouldShowExpiryWarning(end, end - 300s - 1us));
  EXPECT_FALSE(shouldShowExpiryWarning(end, end));
  // Seconds are rounded down, so 59.9 seconds left reads 59, and past the end the result stays at
  // 0 and does not go negative.
  EXPECT_EQ(remainingSeconds(end, end - 59900ms), 59);
  EXPECT_EQ(remainingSeconds(end, end + 5s), 0);
}

TEST(SpeakingPeerNames, RulesCountUtf16Units) {
  struct Case {
    std::string name;
    // No value means the name is accepted; otherwise this is the identifier of the broken rule.
    // The general limit is 100 units, the lobby's 30, and the lobby also refuses digits.
    std::optional<std::string> general;
    std::optional<std::string> lobby;
  };
  const std::string thirty(30, 'a');
  // This string tells the ways of counting apart. It is 60 bytes, 15 code points and 30 UTF-16
  // units. Counting bytes would refuse it against the limit of 30, and counting code points would
  // let it pass with an "a" added, where 31 units must fail.
  const std::string emoji15 = [] {
    std::string s;
    for (int i = 0; i < 15; ++i) s += "\xF0\x9F\x98\x80";  // 15 characters outside the BMP: 30 units
    return s;
  }();
  // Length is measured after trimming, so thirty letters between spaces pass. It is also checked
  // before digits: thirty letters and a "1" break both lobby rules and report the length. Only
  // ASCII digits count as digits.
  const std::vector<Case> cases = {
      {"  ", "speakingPeerDisplayNameRequired", "speakingPeerDisplayNameRequired"},
      {" " + thirty + " ", std::nullopt, std::nullopt},
      {thirty + "a", std::nullopt, "speakingPeerLobbyDisplayNameTooLong"},
      {thirty + "1", std::nullopt, "speakingPeerLobbyDisplayNameTooLong"},
      {"Ana 2", std::nullopt, "speakingPeerLobbyDisplayNameNoDigits"},
      {"J\xC3\xBCrgen \xD9\xA3", std::nullopt, std::nullopt},  // accents, an Arabic-Indic digit
      {emoji15, std::nullopt, std::nullopt},
      {emoji15 + "a", std::nullopt, "speakingPeerLobbyDisplayNameTooLong"},
      {std::string(100, 'x'), std::nullopt, "speakingPeerLobbyDisplayNameTooLong"},
      {std::string(101, 'x'), "speakingPeerDisplayNameTooLong", "speakingPeerLobbyDisplayNameTooLong"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(validateSpeakingPeerDisplayName(c.name), c.general) << c.name;
    EXPECT_EQ(validateSpeakingPeerLobbyDisplayName(c.name), c.lobby) << c.name;
  }
}

TEST(SpeakingPeerNames, IdentityNeverShowsTheEmail) {
  SpeakingPeerUserNames named{"ana", "Berg", "a@x.test"};
  SpeakingPeerUserNames nameless{"", " ", "a@x.test"};
  // The account's first and last name win over the separately given name "X". The initials are
  // upper-cased even though "ana" is not.
  EXPECT_EQ(resolveSpeakingPeerLocalIdentity(named, std::string("X"), "Demo mode"),
            (SpeakingPeerDisplayIdentity{"ana Berg", "AB"}));
  // Blank account names and no given name lead to the fallback label, never to the address. The
  // fallback gives one initial, "D", although it has two words.
  EXPECT_EQ(resolveSpeakingPeerLocalIdentity(nameless, std::nullopt, "Demo mode"),
            (SpeakingPeerDisplayIdentity{"Demo mode", "D"}));
  // Only the ends of a given name are trimmed; inner runs of spaces stay in the text but do not
  // count as words for the initials. Of three words the first two are used.
  EXPECT_EQ(resolveSpeakingPeerLocalIdentity(nameless, std::string("  lena  maria   ost "), "Demo"),
            (SpeakingPeerDisplayIdentity{"lena  maria   ost", "LM"}));
  // The prompt is needed only when neither source has a name; either one alone is enough to skip
  // it.
  EXPECT_TRUE(needsSpeakingPeerDisplayNamePrompt(nameless, std::nullopt));
  EXPECT_FALSE(needsSpeakingPeerDisplayNamePrompt(nameless, std::string("Lena")));
  EXPECT_FALSE(needsSpeakingPeerDisplayNamePrompt(named, std::nullopt));
}

TEST(SpeakingPeerStreams, TileRules) {
  // A track lists its id, kind, enabled and muted flags. This one is enabled but muted, which is
  // enough to count the microphone as off.
  PeerMediaStream mutedAudio{"s", {{"a", "audio", true, true}}, std::nullopt};
  PeerMediaStream videoOnly{"s", {{"v", "video", true, false}}, std::nullopt};
  // Without an audio track there is nothing to contradict the switch, so the switch alone decides.
  // With one, both the switch and the track must be on.
  EXPECT_TRUE(effectiveMicEnabled(true, videoOnly));
  EXPECT_FALSE(effectiveMicEnabled(true, mutedAudio));
  EXPECT_FALSE(effectiveMicEnabled(false, videoOnly));
  EXPECT_TRUE(streamHasTransmittingVideo(videoOnly));
  // A missing stream is read differently for the two media: it sends no video, yet its audio
  // counts as active, so no microphone-off badge appears before a stream exists.
  EXPECT_FALSE(streamHasTransmittingVideo(std::nullopt));
  EXPECT_TRUE(streamHasActiveAudio(std::nullopt));
}

// What a call tile shows, from the switches and the tracks of its stream.
TEST(SpeakingPeerStreams, CallTileLayout) {
  using C = SpeakingPeerTileContent;
  const PeerMediaStream both{"s", {{"a", "audio", true, false}, {"v", "video", true, false}}, std::nullopt};
  // The partner switched the camera off: the video track is there but sends nothing.
  const PeerMediaStream cameraOff{"s", {{"a", "audio", true, false}, {"v", "video", false, false}}, std::nullopt};
  const PeerMediaStream allOff{"s", {{"a", "audio", true, true}, {"v", "video", false, false}}, std::nullopt};
  struct Case {
    const char* what;
    SpeakingPeerTileInputs in;
    // After the content come the camera-off badge, the microphone-off badge, whether the camera
    // switch is shown and whether it is enabled. The last flag is false only in the connecting and
    // loading rows.
    SpeakingPeerTileLayout out;
  };
  auto partner = [](std::optional<PeerMediaStream> s, bool ready) {
    SpeakingPeerTileInputs in;
    in.stream = std::move(s);
    in.isVideoReady = ready;
    in.showStatusBadges = true;
    in.playsRemoteAudio = true;
    return in;
  };
  // The stream is complete and its video ready, which alone would give the video layout. The
  // message must override both.
  auto awaiting = partner(both, true);
  awaiting.awaitingMessage = "Verbindung wird hergestellt…";
  // The own tile leaves the badge and remote-audio inputs at their defaults, and isVideoEnabled
  // too, so the row below relies on that default being true.
  SpeakingPeerTileInputs own;
  own.stream = both;
  own.isVideoReady = true;
  own.hasCameraSwitch = true;
  auto ownLoading = own;
  ownLoading.isLoading = true;
  auto ownCameraOff = own;
  ownCameraOff.isVideoEnabled = false;
  ownCameraOff.isVideoReady = false;
  // Sound-only needs a stream with live audio: with the microphone muted as well, or with no
  // stream, the partner's tile falls back to the avatar. The own tile shows the avatar with its
  // camera off even though its audio track is live. Video that is merely not ready raises no
  // camera-off badge, since the track is still enabled.
  const std::vector<Case> cases = {
      {"partner with video", partner(both, true), {C::video, false, false, false, false, true}},
      {"partner camera off: avatar, badge, the voice plays on",
       partner(cameraOff, true),
       {C::soundOnly, true, false, false, false, true}},
      {"partner camera and microphone off: avatar and both badges",
       partner(allOff, true),
       {C::avatar, true, true, false, false, true}},
      {"partner not reachable yet: the connecting profile alone",
       awaiting,
       {C::connecting, false, false, false, false, false}},
      {"video not ready yet", partner(both, false), {C::soundOnly, false, false, false, false, true}},
      {"no stream", partner(std::nullopt, false), {C::avatar, false, false, false, false, true}},
      {"own tile: video and an enabled switch, never badges", own, {C::video, false, false, true, true, true}},
      {"own tile loading: the spinner alone", ownLoading, {C::loading, false, false, false, false, false}},
      {"own camera off: avatar, the switch disabled", ownCameraOff, {C::avatar, false, false, true, false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = speakingPeerTileLayout(c.in);
    // The content is compared as a number first, so a failure says directly whether the content or
    // only one of the flags differs.
    EXPECT_EQ(static_cast<int>(got.content), static_cast<int>(c.out.content));
    EXPECT_EQ(got, c.out);
  }
  EXPECT_EQ(speakingPeerAvatarInitials(""), "?");
  EXPECT_EQ(speakingPeerAvatarInitials("jb"), "JB");
  // The partner's initial is the label's first character, whatever follows it.
  for (auto [label, initial] : std::vector<std::pair<std::string, std::string>>{
           {"Partner (Demo)", "P"}, {"jonas Berg", "J"}, {"élise", "É"}, {"", "?"}})
    EXPECT_EQ(speakingPeerPartnerInitial(label), initial) << label;
}

// The partner's tracks as the WebRTC plugin reports them, one by one: the stream shown is the
// first one named; a track of it joins it once; a track naming no stream joins the stream shown;
// another stream takes over only once it holds more tracks than the stream shown.
TEST(SpeakingPeerStreams, RemoteTracksMergeAndAFullerStreamTakesOver) {
  // The bus is declared before the client, so it is destroyed after it and the pointer the client
  // was given stays valid throughout.
  sorvani::engine::PluginBus bus;
  bus.setPluginCallHandler("sorvani/webrtc",
                           [](const sorvani::engine::PluginCall& call, sorvani::engine::PluginCallResponder r) {
                             // The id returned here has to match the "pc1" in the event channel's
                             // name below, or the client would listen on a channel the test does
                             // not serve. Other calls get an empty success so that none is left
                             // waiting.
                             if (call.method == "createPeerConnection") r.success(json{{"peerConnectionId", "pc1"}});
                             else r.success();
                           });
  sorvani::engine::PluginEventSink sink;
  // The listen callback hands the client's event sink to the test, which then plays the plugin's
  // part by pushing track events into it.
  bus.setPluginEventHandler("sorvani/webrtc/events/pc1",
                            {[&](const json&, sorvani::engine::PluginEventSink s) { sink = std::move(s); }, {}});
  SpeakingRoomWebRtcClient client(&bus);
  sorvani::async::runUntilDone(client.initialize(json::array()));
  // Lets work still queued after initialize run, so that the subscription has reached the handler
  // before the sink is checked.
  sorvani::async::drainPending();
  ASSERT_TRUE(sink);
  struct Step {
    const char* what;
    const char* stream;  // "" names none
    const char* track;
    const char* kind;
    const char* shown;  // the stream shown afterwards, "" for none
    std::vector<std::string> tracks;
  };
  // The steps build on one another and their order matters. s1 holds two tracks; s2 grows unseen
  // to one, then two, and a tie changes nothing. Its third track makes it 3 against 2, and it
  // appears with all three, so tracks of a stream not shown must be remembered. The last, unnamed
  // track then joins s2, not s1.
  const std::vector<Step> steps = {
      {"no stream named, none shown: ignored", "", "x", "audio", "", {}},
      {"the first stream named is shown", "s1", "v1", "video", "s1", {"v1"}},
      {"its second track joins it", "s1", "a1", "audio", "s1", {"v1", "a1"}},
      {"the same track again changes nothing", "s1", "a1", "audio", "s1", {"v1", "a1"}},
      {"another stream with fewer tracks", "s2", "v2", "video", "s1", {"v1", "a1"}},
      {"as many tracks: still the first", "s2", "a2", "audio", "s1", {"v1", "a1"}},
      {"more tracks: the other one takes over", "s2", "a3", "audio", "s2", {"v2", "a2", "a3"}},
      {"no stream named: joins the stream shown", "", "v3", "video", "s2", {"v2", "a2", "a3", "v3"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    sink.success({{"event", "track"},
                  {"streamId", step.stream},
                  {"track", {{"id", step.track}, {"kind", step.kind}, {"enabled", true}, {"muted", false}}}});
    // The event is handled through the queue, so it has to be drained before remoteStream reflects
    // it.
    sorvani::async::drainPending();
    const auto& remote = client.remoteStream();
    // An empty expected name stands for no stream; the assertion guards the dereferences that
    // follow.
    ASSERT_EQ(remote.has_value(), *step.shown != 0);
    if (!remote) continue;
    EXPECT_EQ(remote->id, step.shown);
    std::vector<std::string> ids;
    for (const auto& t : remote->tracks) ids.push_back(t.id);
    // Compared as a list, so tracks must also keep the order in which they arrived.
    EXPECT_EQ(ids, step.tracks);
  }
  // Disposed while the bus and the captured sink are still alive, so anything the client calls on
  // the way out still finds its handlers.
  client.dispose();
}

}  // namespace
