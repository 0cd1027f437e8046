// WebRTC plugin: two peer connections in one process, each behind its own messenger, with
// test sources. Offer, answer and candidates are relayed by the test; both must see the
// other's video frames and hear the other's 440 Hz tone.
#include <gst/gst.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "plugin_host.h"
#include "sorvani/async/run.h"
#include "sorvani/plugins/webrtc.h"

using namespace std::chrono_literals;
using sorvani::channels::Json;
using sorvani::channels::PluginEvents;
using sorvani::test::PluginHost;

namespace {

constexpr char kChannel[] = "sorvani/webrtc";

// Plugins are registered before the first frame; GStreamer's registry scan and the device
// probe must wait for the first call.
TEST(WebrtcPluginStartTest, GStreamerStartsWithTheFirstCallNotAtRegistration) {
  if (gst_is_initialized()) GTEST_SKIP() << "GStreamer was started earlier in this process";
  // Set before the plugin is registered, so that the first call already finds it.
  g_setenv("SORVANI_WEBRTC_TEST_SOURCES", "1", TRUE);
  PluginHost host("WebrtcPlugin", webrtc_plugin_register_with_registrar);
  EXPECT_FALSE(gst_is_initialized());
  // The peer does not exist, so the call fails, but even a failing call must start GStreamer. Its
  // error code is not of interest here.
  host.errorCode(kChannel, "getStats", {{"peerConnectionId", "pc-none"}});
  EXPECT_TRUE(gst_is_initialized());
}

// One end of the call, with its own plugin instance and messenger. The listener captures `this`,
// so a Side must stay where it was built; `sub` is declared last and therefore destroyed first,
// while `events` still exists.
struct Side {
  PluginHost host{"WebrtcPlugin", webrtc_plugin_register_with_registrar};
  std::string pc;
  std::vector<Json> events;
  sorvani::async::Subscription sub;

  void open(const Json& configuration = Json::object()) {
    pc = host.call(kChannel, "createPeerConnection", {{"configuration", configuration}})["peerConnectionId"];
    // The event channel's name contains the id, so listening is possible only after the connection
    // was created.
    sub = PluginEvents(host.messenger(), std::string("sorvani/webrtc/events/") + pc).listen([this](const Json& e) {
      events.push_back(e);
    });
  }
  Json call(const std::string& method, Json args = Json::object()) {
    // Adds this side's id to a copy of the arguments, which must be an object for that.
    args["peerConnectionId"] = pc;
    return host.call(kChannel, method, std::move(args));
  }
  Json stats() { return call("getStats"); }
  int tracks(const std::string& kind) const {
    int n = 0;
    // Adds 1 for each matching event. The && matters: `track` is looked up only in track events,
    // and a const Json must not be indexed with a key it lacks.
    for (const auto& e : events) n += e["event"] == "track" && e["track"]["kind"] == kind;
    return n;
  }
};

class WebrtcPluginTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The variable is set before any plugin of this suite exists. Starting GStreamer here is fine,
    // as the moment of its start is checked only by the test above.
    g_setenv("SORVANI_WEBRTC_TEST_SOURCES", "1", TRUE);
    gtk_init(nullptr, nullptr);  // the video widgets need the display
    gst_init(nullptr, nullptr);
  }

  // Relays local candidates of `from` that were not relayed yet to `to`.
  static void relayCandidates(Side& from, Side& to, size_t& done) {
    // `done` belongs to the caller and survives between polls. If 3 events were handled and 5 are
    // there now, only indexes 3 and 4 are looked at; events of other kinds are passed over but
    // still counted.
    for (; done < from.events.size(); ++done) {
      const Json& e = from.events[done];
      if (e["event"] != "iceCandidate") continue;
      to.call("addIceCandidate",
              {{"candidate",
                {{"candidate", e["candidate"]}, {"sdpMid", e["sdpMid"]}, {"sdpMLineIndex", e["sdpMLineIndex"]}}}});
    }
  }

  // Negotiates a call between two sides that have started their media.
  static void connect(Side& a, Side& b) {
    Json offer = a.call("createOffer");
    ASSERT_EQ(offer["type"], "offer");
    // The order is fixed: b can answer only once it has a's offer, and a needs b's answer to
    // complete the exchange.
    b.call("setRemoteDescription", {{"description", offer}});
    Json answer = b.call("createAnswer");
    ASSERT_EQ(answer["type"], "answer");
    a.call("setRemoteDescription", {{"description", answer}});
    // Both cursors start at 0, so candidates reported while the descriptions were being exchanged
    // are relayed too.
    size_t ra = 0, rb = 0;
    // The condition also does work: each poll first hands over new candidates, without which the
    // sides might not find a path, and then looks at the statistics. It holds once each side has
    // more than 10 frames and a measured audio peak.
    bool ok = sorvani::async::runUntil(
        [&] {
          relayCandidates(a, b, ra);
          relayCandidates(b, a, rb);
          return a.stats()["videoFramesReceived"].get<long long>() > 10 &&
                 b.stats()["videoFramesReceived"].get<long long>() > 10 && !a.stats()["audioPeakHz"].is_null() &&
                 !b.stats()["audioPeakHz"].is_null();
        },
        15s);
    EXPECT_TRUE(ok) << a.stats().dump() << " " << b.stats().dump() << " tracks a=" << a.tracks("video")
                    << a.tracks("audio") << " b=" << b.tracks("video") << b.tracks("audio");
  }
};

TEST_F(WebrtcPluginTest, TwoPeersExchangeVideoAndTone) {
  Side a, b;
  a.open({{"iceServers", Json::array()}});
  b.open({{"iceServers", Json::array()}});
  // Media starts on both sides before connect, so the offer and the answer already describe the
  // tracks.
  Json media = a.call("startLocalMedia", {{"constraints", {{"audio", true}, {"video", {{"facingMode", "user"}}}}}});
  // Confirms that the environment variable took effect and no real camera or microphone is in use.
  EXPECT_EQ(media["sources"], (Json{{"audio", "test"}, {"video", "test"}}));
  ASSERT_EQ(media["tracks"].size(), 2u);
  b.call("startLocalMedia", {{"constraints", {{"audio", true}, {"video", {{"facingMode", "user"}}}}}});
  connect(a, b);
  for (Side* s : {&a, &b}) {
    Json st = s->stats();
    EXPECT_EQ(st["connectionState"], "connected");
    // Accepts 390 to 490 Hz; the level check after it rules out a peak found in near silence.
    EXPECT_NEAR(st["audioPeakHz"].get<double>(), 440.0, 50.0);
    EXPECT_GT(st["audioRmsDb"].get<double>(), -40.0);
    EXPECT_EQ(s->tracks("video"), 1);
    EXPECT_EQ(s->tracks("audio"), 1);
  }
  // A disabled video track stops the frames at the other side.
  a.call("setTrackEnabled", {{"trackId", "local-video"}, {"enabled", false}});
  // A condition that is never true just keeps the main loop running for the whole time. These 500
  // ms let frames already under way arrive before the count is taken.
  sorvani::async::runUntil([] { return false; }, 500ms);
  long long before = b.stats()["videoFramesReceived"];
  sorvani::async::runUntil([] { return false; }, 700ms);
  // Up to two stragglers are tolerated in the 700 ms; a running video would bring many more.
  EXPECT_LE(b.stats()["videoFramesReceived"].get<long long>() - before, 2);
  a.call("setTrackEnabled", {{"trackId", "local-video"}, {"enabled", true}});
  // `before` is the count taken while the track was disabled, so more than 10 new frames prove
  // that video flows again.
  EXPECT_TRUE(
      sorvani::async::runUntil([&] { return b.stats()["videoFramesReceived"].get<long long>() > before + 10; }, 5s));
}

TEST_F(WebrtcPluginTest, BadArgumentsAreRefusedWithoutHarm) {
  Side a;
  a.open();
  struct Case {
    const char* method;
    Json args;
    const char* code;
  };
  // The rows run in order on one peer connection. setTrackEnabled comes while no local track
  // exists, and the candidate in the fifth row is refused for having neither sdpMid nor
  // sdpMLineIndex. The start with neither audio nor video succeeds, and the start after it gives
  // media_failed. "<succeeded>" is what errorCode returns for a call without an error.
  const std::vector<Case> cases = {
      {"setRemoteDescription", {{"description", {{"type", "offer"}, {"sdp", "not sdp"}}}}, "invalid_argument"},
      {"setRemoteDescription", {{"description", {{"type", "pranswer"}, {"sdp", "v=0"}}}}, "invalid_argument"},
      {"setRemoteDescription", {{"description", "x"}}, "invalid_argument"},
      {"addIceCandidate", {{"candidate", {{"candidate", 3}}}}, "invalid_argument"},
      {"addIceCandidate",
       {{"candidate", {{"candidate", "candidate:1 1 UDP 1 10.0.0.1 9 typ host"}}}},
       "invalid_argument"},
      {"setTrackEnabled", {{"trackId", "local-audio"}, {"enabled", false}}, "invalid_argument"},
      {"startLocalMedia", {{"constraints", {{"audio", false}, {"video", false}}}}, "<succeeded>"},
      {"startLocalMedia", {{"constraints", {{"audio", true}}}}, "media_failed"},
  };
  for (const auto& c : cases) {
    Json args = c.args;
    args["peerConnectionId"] = a.pc;
    EXPECT_EQ(a.host.errorCode(kChannel, c.method, args), c.code) << c.method << " " << c.args.dump();
  }
  // An id that names no connection and a missing id are told apart by their codes.
  EXPECT_EQ(a.host.errorCode(kChannel, "createOffer", {{"peerConnectionId", "pc-none"}}), "unknown_peer");
  EXPECT_EQ(a.host.errorCode(kChannel, "createOffer", Json::object()), "invalid_argument");
  EXPECT_EQ(a.host.call(kChannel, "setSpeakerphoneEnabled", {{"enabled", true}}), false);
  a.call("dispose");
  // After dispose the id is treated like one that never existed.
  EXPECT_EQ(a.host.errorCode(kChannel, "getStats", {{"peerConnectionId", a.pc}}), "unknown_peer");
}

}  // namespace
