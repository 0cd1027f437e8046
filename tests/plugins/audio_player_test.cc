// The audio player plugin playing real files through GStreamer (a clocked fake sink where
// the machine has no audio device).
#include <glib/gstdio.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "plugin_host.h"
#include "sorvani/plugins/audio_player.h"

using namespace std::chrono_literals;
using sorvani::channels::Json;
using sorvani::channels::PluginError;
using sorvani::channels::PluginEvents;
using sorvani::test::PluginHost;

namespace {

constexpr char kChannel[] = "sorvani/audio_player";

// A mono 16-bit PCM WAV file with a sine tone.
void writeWav(const std::string& path, double seconds, int rate = 8000) {
  // 0.8 s at 8000 samples per second make 6400 samples, or 12800 data bytes.
  std::vector<std::int16_t> samples(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * i / rate));
  }
  // These write the bytes in the machine's own order while WAV numbers are little-endian, so the
  // helper relies on a little-endian machine.
  auto u32 = [](std::ofstream& o, std::uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::ofstream& o, std::uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
  std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::ofstream o(path, std::ios::binary);
  o.write("RIFF", 4);
  // The size field leaves out the first 8 bytes of the 44-byte header, hence 36: with 12800 data
  // bytes it holds 12836.
  u32(o, 36 + dataBytes);
  o.write("WAVEfmt ", 8);
  u32(o, 16);
  u16(o, 1);  // PCM
  u16(o, 1);  // mono
  u32(o, rate);
  // Bytes per second: one channel of 2-byte samples, so 16000 at the default rate. The next two
  // fields are the bytes per frame and the bits per sample.
  u32(o, rate * 2);
  u16(o, 2);
  u16(o, 16);
  o.write("data", 4);
  u32(o, dataBytes);
  o.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
}

class AudioPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = g_dir_make_tmp("audio-XXXXXX", nullptr);
    wav_ = dir_ + "/tone.wav";
    writeWav(wav_, 0.8);
  }
  // g_rmdir removes only an empty directory, so a test that adds files to dir_ has to delete them
  // itself.
  void TearDown() override {
    g_remove(wav_.c_str());
    g_rmdir(dir_.c_str());
  }

  // Keeps the events in the order they arrive, which the tests compare by index. Events match only
  // when the whole JSON object is equal.
  struct Recorder {
    std::vector<Json> events;
    std::vector<PluginError> errors;
    sorvani::async::Subscription sub;
    bool has(const Json& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
    std::vector<std::int64_t> positions() const {
      std::vector<std::int64_t> out;
      for (auto& e : events) {
        if (e["event"] == "position") out.push_back(e["positionMs"]);
      }
      return out;
    }
    // An event that never came gets events.size(), which is behind every real index, so an
    // expected earlier event that is missing fails EXPECT_LT.
    size_t indexOf(const Json& e) const { return std::find(events.begin(), events.end(), e) - events.begin(); }
  };

  // The player's event channel carries its id in the name, so each recorder hears one player. The
  // callbacks keep the raw pointer r; it stays valid when rec is returned because the Recorder
  // itself lives on the heap and doesn't move.
  std::unique_ptr<Recorder> createPlayer(const std::string& id) {
    host_.call(kChannel, "create", {{"playerId", id}});
    auto rec = std::make_unique<Recorder>();
    auto* r = rec.get();
    rec->sub = PluginEvents(host_.messenger(), std::string("sorvani/audio_player/events/") + id)
                   .listen([r](const Json& e) { r->events.push_back(e); },
                           [r](const PluginError& e) { r->errors.push_back(e); });
    return rec;
  }

  Json call(const std::string& method, Json args) { return host_.call(kChannel, method, std::move(args)); }

  std::string dir_, wav_;
  PluginHost host_{"AudioPlayerPlugin", audio_player_plugin_register_with_registrar};
};

const Json kCompleted = {{"event", "completed"}};

TEST_F(AudioPlayerTest, TwoPlayersPlayAFileToItsEndReportingPositionAndCompletion) {
  auto a = createPlayer("a");
  auto b = createPlayer("b");
  Json loaded = call("setSource", {{"playerId", "a"}, {"path", wav_}});
  ASSERT_TRUE(loaded["durationMs"].is_number()) << loaded;
  std::int64_t duration = loaded["durationMs"];
  EXPECT_NEAR(duration, 800, 20);
  // Player b gets the same file as a URL, so both kinds of source are covered. Both start before
  // the wait so that they play at the same time.
  call("setSource", {{"playerId", "b"}, {"url", "file://" + wav_}});

  call("play", {{"playerId", "a"}});
  call("play", {{"playerId", "b"}});
  ASSERT_TRUE(sorvani::async::runUntil([&] { return a->has(kCompleted) && b->has(kCompleted); }, 15s));

  for (auto* r : {a.get(), b.get()}) {
    EXPECT_TRUE(r->errors.empty());
    EXPECT_LT(r->indexOf({{"event", "state"}, {"state", "loading"}}),
              r->indexOf({{"event", "state"}, {"state", "ready"}}));
    EXPECT_LT(r->indexOf({{"event", "state"}, {"state", "ready"}}),
              r->indexOf({{"event", "state"}, {"state", "playing"}}));
    EXPECT_TRUE(r->has({{"event", "duration"}, {"durationMs", duration}}));
    auto positions = r->positions();
    ASSERT_FALSE(positions.empty());
    // Reported while playing, never going back, ending at the end.
    EXPECT_TRUE(std::any_of(positions.begin(), positions.end(), [&](auto p) { return p > 0 && p < duration; }));
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.back(), duration);
    EXPECT_LT(r->indexOf({{"event", "state"}, {"state", "playing"}}), r->indexOf(kCompleted));
    // The completed event is not the last one: the change to the completed state follows it.
    EXPECT_EQ(r->events.back(), (Json{{"event", "state"}, {"state", "completed"}}));
  }

  // Play after the end starts over and ends again.
  a->events.clear();
  call("play", {{"playerId", "a"}});
  ASSERT_TRUE(sorvani::async::runUntil([&] { return a->has(kCompleted); }, 15s));
  EXPECT_TRUE(a->has({{"event", "state"}, {"state", "playing"}}));
}

TEST_F(AudioPlayerTest, MissingFileGivesAnErrorEventAndThePlayerStaysUsable) {
  auto a = createPlayer("a");
  // A failed load is reported twice: the call itself fails with load_failed, and the event channel
  // delivers playback_error, which may come later and is therefore waited for.
  try {
    call("setSource", {{"playerId", "a"}, {"path", dir_ + "/missing.wav"}});
    FAIL() << "loading a missing file succeeded";
  } catch (const PluginError& e) {
    EXPECT_EQ(e.code, "load_failed");
  }
  ASSERT_TRUE(sorvani::async::runUntil([&] { return !a->errors.empty(); }, 5s));
  EXPECT_EQ(a->errors.front().code, "playback_error");
  EXPECT_FALSE(std::string(a->errors.front().what()).empty());
  // The failed load leaves the player without a source but alive, so play is refused until the
  // next setSource succeeds.
  EXPECT_EQ(host_.errorCode(kChannel, "play", {{"playerId", "a"}}), "no_source");

  Json loaded = call("setSource", {{"playerId", "a"}, {"path", wav_}});
  EXPECT_TRUE(loaded["durationMs"].is_number());
}

TEST_F(AudioPlayerTest, PlaysABundledAsset) {
  std::string sounds = dir_ + "/assets/sounds";
  g_mkdir_with_parents(sounds.c_str(), 0700);
  writeWav(sounds + "/beep.wav", 0.3);
  // The asset name is looked up below this directory, so the variable has to be set before
  // setSource: assets/sounds/beep.wav becomes the file written above.
  g_setenv("SORVANI_DATA_DIR", dir_.c_str(), TRUE);
  auto a = createPlayer("a");
  Json loaded = call("setSource", {{"playerId", "a"}, {"asset", "assets/sounds/beep.wav"}});
  EXPECT_NEAR(loaded["durationMs"].get<double>(), 300, 20);
  call("play", {{"playerId", "a"}});
  EXPECT_TRUE(sorvani::async::runUntil([&] { return a->has(kCompleted); }, 10s));
  // Innermost first, as g_rmdir needs empty directories; TearDown then removes dir_.
  g_remove((sounds + "/beep.wav").c_str());
  g_rmdir(sounds.c_str());
  g_rmdir((dir_ + "/assets").c_str());
}

TEST_F(AudioPlayerTest, PauseSeekStopAndVolume) {
  auto a = createPlayer("a");
  call("setSource", {{"playerId", "a"}, {"path", wav_}});
  call("seek", {{"playerId", "a"}, {"positionMs", 500}});
  // The seek may finish after its call returns, so the position is polled until it is 500.
  ASSERT_TRUE(sorvani::async::runUntil([&] { return call("getPosition", {{"playerId", "a"}}) == 500; }, 5s));
  call("setVolume", {{"playerId", "a"}, {"volume", 0.25}});
  call("play", {{"playerId", "a"}});
  ASSERT_TRUE(sorvani::async::runUntil([&] { return a->has({{"event", "state"}, {"state", "playing"}}); }, 5s));
  call("pause", {{"playerId", "a"}});
  ASSERT_TRUE(sorvani::async::runUntil([&] { return a->has({{"event", "state"}, {"state", "paused"}}); }, 5s));
  // The pause has to take hold within the 300 ms or so left after the seek, before the tone can
  // complete.
  EXPECT_FALSE(a->has(kCompleted));
  EXPECT_GE(a->positions().back(), 500);

  call("stop", {{"playerId", "a"}});
  ASSERT_TRUE(sorvani::async::runUntil([&] { return a->has({{"event", "state"}, {"state", "stopped"}}); }, 5s));
  // The condition is never true, so this only runs the loop for 100 ms. A position or state sent
  // late would arrive now and break the two checks below.
  sorvani::async::runUntil([] { return false; }, 100ms);
  EXPECT_EQ(a->positions().back(), 0);
  EXPECT_EQ(a->events.back(), (Json{{"event", "state"}, {"state", "stopped"}}));

  call("dispose", {{"playerId", "a"}});
  EXPECT_EQ(host_.errorCode(kChannel, "play", {{"playerId", "a"}}), "unknown_player");
}

// Plugins are registered before the first frame; GStreamer's registry scan must not be.
TEST(AudioPlayerStartTest, GStreamerStartsWithTheFirstCallNotAtRegistration) {
  // GStreamer is initialised once for the process, so the check means something only when no
  // earlier test has started it.
  if (gst_is_initialized()) GTEST_SKIP() << "GStreamer was started earlier in this process";
  PluginHost host("AudioPlayerPlugin", audio_player_plugin_register_with_registrar);
  EXPECT_FALSE(gst_is_initialized());
  host.call(kChannel, "create", {{"playerId", "a"}});
  EXPECT_TRUE(gst_is_initialized());
}

TEST_F(AudioPlayerTest, RejectsBadArguments) {
  createPlayer("a");
  struct Case {
    const char* method;
    Json args;
    const char* code;
  };
  // Arguments are checked before the player's state: "a" has no source, so seek with a position
  // gives no_source, while seek without one gives invalid_argument. For playerId, 3 is the wrong
  // type and "nobody" an unknown name. A method the plugin doesn't know yields the marker from
  // errorCode.
  const Case cases[] = {
      {"create", Json::object(), "invalid_argument"},
      {"play", {{"playerId", 3}}, "invalid_argument"},
      {"play", {{"playerId", "nobody"}}, "unknown_player"},
      {"setSource", {{"playerId", "a"}}, "invalid_argument"},
      {"setSource", {{"playerId", "a"}, {"path", "relative/tone.wav"}}, "invalid_argument"},
      {"setSource", {{"playerId", "a"}, {"asset", "../../etc/passwd"}}, "invalid_argument"},
      {"setSource", {{"playerId", "a"}, {"asset", "/etc/passwd"}}, "invalid_argument"},
      {"setSource", {{"playerId", "a"}, {"url", "not a url"}}, "invalid_argument"},
      {"seek", {{"playerId", "a"}, {"positionMs", 5}}, "no_source"},
      {"seek", {{"playerId", "a"}}, "invalid_argument"},
      {"setVolume", {{"playerId", "a"}, {"volume", "loud"}}, "invalid_argument"},
      {"warp", {{"playerId", "a"}}, "<missing plugin>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host_.errorCode(kChannel, c.method, c.args), c.code) << c.method << " " << c.args;
  }
}

}  // namespace
