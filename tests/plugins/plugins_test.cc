// The smaller plugins: application links, URL launcher, recorder.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <vector>

#include "plugin_host.h"
#include "sorvani/plugins/app_links.h"
#include "sorvani/plugins/audio_recorder.h"
#include "sorvani/plugins/url_launcher.h"

using namespace std::chrono_literals;
using sorvani::channels::Json;
using sorvani::channels::PluginEvents;
using sorvani::test::PluginHost;

namespace {

TEST(UrlLauncherPluginTest, OnlyWebAndMailAddressesAreLaunched) {
  PluginHost host("UrlLauncherPlugin", url_launcher_plugin_register_with_registrar);
  const char* channel = "sorvani/url_launcher";
  // A refused address shows in two ways: canLaunch answers a plain false, while launch of the same
  // string fails with invalid_argument.
  for (const char* url : {"file:///etc/passwd", "zarn://speaking-peer/join?roomId=1", "not a url", ""}) {
    EXPECT_EQ(host.call(channel, "canLaunch", {{"url", url}}), false) << url;
    EXPECT_EQ(host.errorCode(channel, "launch", {{"url", url}}), "invalid_argument") << url;
  }
  // Only the type of the answer is checked, since whether something can open https depends on the
  // machine that runs the test.
  EXPECT_TRUE(host.call(channel, "canLaunch", {{"url", "https://127.0.0.1/x"}}).is_boolean());
  EXPECT_EQ(host.errorCode(channel, "launch", {{"url", 42}}), "invalid_argument");
  EXPECT_EQ(host.errorCode(channel, "openFile", {{"url", "https://127.0.0.1"}}), "<missing plugin>");
}

class AppLinksPluginTest : public ::testing::Test {
 protected:
  // gtk_init ends the process when no display can be opened, so the views made below need one.
  static void SetUpTestSuite() { gtk_init(nullptr, nullptr); }

  // A view whose project holds `args`, as the runner makes it.
  SorvaniView* viewWith(std::vector<const char*> args) {
    g_autoptr(SorvaniProject) project = sorvani_project_new();
    // The array must end in a null pointer; `args` is a copy, so the caller's vector keeps its
    // length.
    args.push_back(nullptr);
    sorvani_project_set_entrypoint_arguments(project, const_cast<char**>(args.data()));
    // A new widget has a floating reference. Sinking it gives the fixture a reference of its own,
    // so view_ stays valid after gtk_widget_destroy until it is unreferenced.
    view_ = SORVANI_VIEW(g_object_ref_sink(sorvani_view_new(project)));
    return view_;
  }
  void TearDown() override {
    // Null when the test made no view or has already released it. A PluginHost local to a test
    // body is gone by now, so the view outlives its host.
    if (view_) {
      gtk_widget_destroy(GTK_WIDGET(view_));
      g_object_unref(view_);
    }
  }
  SorvaniView* view_ = nullptr;
};

TEST_F(AppLinksPluginTest, InitialLinkIsTheFirstUriArgument) {
  struct Case {
    std::vector<const char*> args;
    Json link;
  };
  // Flags and plain paths are not links, so the second case gives null. In the third, --verbose is
  // passed over, the zarn address is taken and the http one after it is ignored.
  const std::vector<Case> cases = {
      {{}, nullptr},
      {{"--verbose", "/home/x/file.txt"}, nullptr},
      {{"--verbose", "zarn://speaking-peer/join?roomId=abc", "http://127.0.0.1:8787/later"},
       "zarn://speaking-peer/join?roomId=abc"},
      {{"http://127.0.0.1:8787/speaking-peer/join?roomId=7"}, "http://127.0.0.1:8787/speaking-peer/join?roomId=7"},
  };
  for (const auto& c : cases) {
    auto* view = viewWith(c.args);
    {
      // The inner block ends the host before its view is destroyed.
      PluginHost host("AppLinksPlugin", app_links_plugin_register_with_registrar, view);
      EXPECT_EQ(host.call("sorvani/app_links", "getInitialLink"), c.link);
      EXPECT_EQ(host.call("sorvani/app_links", "getLatestLink"), c.link);
    }
    gtk_widget_destroy(GTK_WIDGET(view_));
    // Clearing also nulls view_, so TearDown does not release the last view a second time.
    g_clear_object(&view_);
  }
}

TEST_F(AppLinksPluginTest, LaterLinksArriveAsEvents) {
  g_autoptr(GApplication) app = g_application_new(
      "app.sorvani.links.test", static_cast<GApplicationFlags>(G_APPLICATION_NON_UNIQUE | G_APPLICATION_HANDLES_OPEN));
  // With no handler connected, GApplication's default one would warn that nobody handles the
  // files.
  g_signal_connect(app, "open", G_CALLBACK(+[](GApplication*, GFile**, gint, gchar*, gpointer) {}), nullptr);
  // The application is the default and registered before the plugin exists, because the host is
  // handed only a view; g_application_open also requires a registered application.
  g_application_set_default(app);
  ASSERT_TRUE(g_application_register(app, nullptr, nullptr));

  PluginHost host("AppLinksPlugin", app_links_plugin_register_with_registrar, viewWith({}));
  std::vector<Json> links;
  auto sub =
      PluginEvents(host.messenger(), "sorvani/app_links/events").listen([&](const Json& l) { links.push_back(l); });
  sorvani::async::drainPending();

  GFile* files[] = {g_file_new_for_uri("zarn://speaking-peer/join?roomId=1"),
                    g_file_new_for_uri("http://127.0.0.1:8787/speaking-peer/join?roomId=2")};
  g_application_open(app, files, 2, "");
  for (auto* f : files) g_object_unref(f);
  ASSERT_TRUE(sorvani::async::runUntil([&] { return links.size() == 2; }, 5s));
  EXPECT_EQ(links[0], "zarn://speaking-peer/join?roomId=1");
  EXPECT_EQ(links[1], "http://127.0.0.1:8787/speaking-peer/join?roomId=2");
  EXPECT_EQ(host.call("sorvani/app_links", "getLatestLink"), links[1]);
  // The view was made without arguments, so links opened later change the latest link but not the
  // initial one.
  EXPECT_EQ(host.call("sorvani/app_links", "getInitialLink"), nullptr);
  // The default application is held without a reference, so it is reset before `app` is released
  // at the end of the scope.
  g_application_set_default(nullptr);
}

TEST_F(AppLinksPluginTest, ALaterStartsLinkArrivesAsALaterLinkAlsoBeforeTheAppListens) {
  PluginHost host("AppLinksPlugin", app_links_plugin_register_with_registrar, viewWith({}));
  // The app is still starting: nobody listens yet. Only each start's first link counts.
  const gchar* first[] = {"--flag", "not a link", "zarn://reset-password", "zarn://verify-email?token=2", nullptr};
  const gchar* none[] = {"/home/x/file.txt", nullptr};
  const gchar* second[] = {"zarn://verify-email?token=1", nullptr};
  for (auto* args : {first, none, second}) app_links_plugin_open_arguments(host.registrar(), args);
  EXPECT_EQ(host.call("sorvani/app_links", "getLatestLink"), "zarn://verify-email?token=1");

  std::vector<Json> links;
  auto sub =
      PluginEvents(host.messenger(), "sorvani/app_links/events").listen([&](const Json& l) { links.push_back(l); });
  // Both links were kept until the first listener came, and arrive in the order of the starts.
  ASSERT_TRUE(sorvani::async::runUntil([&] { return links.size() == 2; }, 5s));
  EXPECT_EQ(links, (std::vector<Json>{"zarn://reset-password", "zarn://verify-email?token=1"}));
  // The same link opened again is delivered again; it is not dropped as a duplicate.
  app_links_plugin_open_arguments(host.registrar(), first);
  ASSERT_TRUE(sorvani::async::runUntil([&] { return links.size() == 3; }, 5s));
  EXPECT_EQ(links.back(), "zarn://reset-password");
  // Without the plugin nothing happens.
  app_links_plugin_open_arguments(nullptr, first);
}

TEST(AudioRecorderPluginTest, GStreamerStartsWithTheFirstCallNotAtRegistration) {
  // GStreamer's state belongs to the whole process, so an earlier start would make the first
  // expectation below fail.
  if (gst_is_initialized()) GTEST_SKIP() << "GStreamer was started earlier in this process";
  PluginHost host("AudioRecorderPlugin", audio_recorder_plugin_register_with_registrar);
  EXPECT_FALSE(gst_is_initialized());
  EXPECT_EQ(host.call("sorvani/audio_recorder", "isRecording"), false);
  EXPECT_TRUE(gst_is_initialized());
}

TEST(AudioRecorderPluginTest, ValidatesBeforeTouchingTheInput) {
  PluginHost host("AudioRecorderPlugin", audio_recorder_plugin_register_with_registrar);
  const char* channel = "sorvani/audio_recorder";
  EXPECT_EQ(host.call(channel, "isRecording"), false);
  EXPECT_EQ(host.call(channel, "stop"), nullptr);  // nothing was recording
  EXPECT_TRUE(host.call(channel, "hasPermission").is_boolean());
  EXPECT_EQ(host.errorCode(channel, "start", {{"path", "relative.wav"}}), "invalid_argument");
  // The path is absolute here, so the refusal comes from the encoder name; the call before fails
  // on its relative path alone.
  EXPECT_EQ(host.errorCode(channel, "start", {{"path", "/tmp/x.mp9"}, {"encoder", "mp9"}}), "invalid_argument");
  EXPECT_EQ(host.errorCode(channel, "start", Json::object()), "invalid_argument");
  // With nothing recording, pause fails because of the state, not the arguments, and so has a
  // different code. stop in the same state simply answers null.
  EXPECT_EQ(host.errorCode(channel, "pause"), "record_error");
}

}  // namespace
