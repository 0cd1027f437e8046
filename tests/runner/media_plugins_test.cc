// The media plugins load on first use: nothing of GStreamer is mapped before the first call
// to one of their channels, and calls and listens made before the module was there reach the
// real plugins once it is.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <fstream>
#include <optional>
#include <string>

#include "media_plugins.h"
#include "sorvani/engine/engine.h"

namespace {

using sorvani::engine::ChannelEvent;
using sorvani::engine::PluginCallOutcome;

bool mapped(const std::string& library) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(library) != std::string::npos) return true;
  return false;
}

template <class Pred>
bool iterateUntil(Pred done, int timeoutMs = 10000) {
  gint64 until = g_get_monotonic_time() + static_cast<gint64>(timeoutMs) * 1000;
  while (!done() && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE);
  return done();
}

TEST(MediaPlugins, LoadOnTheFirstCallAndAnswerWhatCameBefore) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  g_autoptr(SorvaniProject) project = sorvani_project_new();
  SorvaniView* view = sorvani_view_new(project);
  g_object_ref_sink(view);
  sorvani_register_media_plugins_on_first_use(SORVANI_PLUGIN_REGISTRY(view));
  auto* bus = sorvani_view_get_messenger(view);

  for (const char* channel : {"sorvani/audio_player", "sorvani/audio_recorder", "sorvani/webrtc"})
    EXPECT_TRUE(bus->hasMethodHandler(channel)) << channel;
  EXPECT_TRUE(bus->hasPluginEventHandler("sorvani/audio_recorder/events"));
  EXPECT_FALSE(mapped("libgstreamer-1.0")) << "GStreamer is mapped before any media call";
  EXPECT_FALSE(mapped("libsorvani_media"));

  // A listen, a cancelled listen and two calls, all before the module is there.
  std::optional<ChannelEvent> heard;
  bus->listen("sorvani/audio_recorder/events", nullptr, [&](const ChannelEvent& e) { heard = e; });
  std::optional<PluginCallOutcome> recording, unknown;
  bus->invokeMethod("sorvani/audio_recorder", "isRecording", nullptr, [&](PluginCallOutcome o) { recording = o; });
  bus->invokeMethod("sorvani/audio_player", "noSuchMethod", nullptr, [&](PluginCallOutcome o) { unknown = o; });
  ASSERT_TRUE(iterateUntil([&] { return recording && unknown; }));

  // The real recorder answered (the stand-in only queues), and the real player refused.
  ASSERT_EQ(recording->kind, PluginCallOutcome::Kind::Success) << recording->code << ": " << recording->message;
  EXPECT_EQ(recording->result, false);
  EXPECT_EQ(unknown->kind, PluginCallOutcome::Kind::Error);
  EXPECT_NE(unknown->code, "unavailable") << unknown->message;
  EXPECT_TRUE(mapped("libsorvani_media"));
  EXPECT_TRUE(mapped("libgstreamer-1.0"));
  EXPECT_FALSE(heard) << "the listen got an event or an error";

  // From now on the plugins' own handlers answer directly.
  std::optional<PluginCallOutcome> again;
  bus->invokeMethod("sorvani/audio_recorder", "isRecording", nullptr, [&](PluginCallOutcome o) { again = o; });
  ASSERT_TRUE(iterateUntil([&] { return again.has_value(); }));
  EXPECT_EQ(again->kind, PluginCallOutcome::Kind::Success);

  g_object_unref(view);
}

}  // namespace
