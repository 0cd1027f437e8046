// The application class in-process. The test binary has no lib/libapp.so beside it, so
// these runs also show the runner with an app that cannot be loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "my_application.h"
#include "sorvani/engine/engine.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace {

// The list is a function-local static, so it exists as soon as the log handler or a test first
// asks for it. Callers get a reference to the one list: the handler appends to it and SetUp
// empties it.
std::vector<std::string>& logged() {
  static std::vector<std::string> lines;
  return lines;
}

// With a start position of 0, rfind can match at the very beginning and nowhere else, which makes
// it a prefix test. "Failed to register: " matches a message that opens with it, but not one that
// quotes it further on.
bool loggedStartsWith(const std::string& prefix) {
  for (auto& l : logged()) {
    if (l.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

class RunnerTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The environment variable has to be set before
  // anything asks GLib for the user data folder, because GLib keeps the first answer for the life
  // of the process.
  static void SetUpTestSuite() {
    // The runner locks its data folder: one of this test's own, not the run's.
    g_autofree gchar* data = g_dir_make_tmp("runner-data-XXXXXX", nullptr);
    g_setenv("XDG_DATA_HOME", data, TRUE);
    g_log_set_default_handler(
        [](const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
          // Each message is recorded and then handed on to GLib's default handler, so it still
          // shows in the test output.
          logged().push_back(message);
          g_log_default_handler(domain, level, message, nullptr);
        },
        nullptr);
  }
  void SetUp() override { logged().clear(); }
};

TEST_F(RunnerTest, IsANonUniqueGtkApplicationNamedMyApplication) {
  g_autoptr(MyApplication) app = my_application_new();
  EXPECT_STREQ(g_type_name(G_OBJECT_TYPE(app)), "MyApplication");
  EXPECT_TRUE(GTK_IS_APPLICATION(app));
  EXPECT_STREQ(g_application_get_application_id(G_APPLICATION(app)), SORVANI_APPLICATION_ID);
  EXPECT_EQ(g_application_get_flags(G_APPLICATION(app)), G_APPLICATION_NON_UNIQUE);
  EXPECT_STREQ(g_get_prgname(), SORVANI_APPLICATION_ID);
  EXPECT_EQ(my_application_get_entrypoint_arguments(app), nullptr);  // until the command line is handled
}

TEST_F(RunnerTest, RegistrationFailureExitsWithOneAndNoWindow) {
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) GTEST_SKIP() << "needs a D-Bus session";
  // Another application object already holds our object path on this connection.
  g_autoptr(GApplication) holder = g_application_new(SORVANI_APPLICATION_ID, G_APPLICATION_NON_UNIQUE);
  // The holder has to stay registered until the run below is over, since its registration is what
  // makes the second one fail. Both objects use the session bus connection that GLib shares within
  // the process, and the object path follows from the application ID.
  g_autoptr(GError) error = nullptr;
  ASSERT_TRUE(g_application_register(holder, nullptr, &error)) << error->message;

  g_autoptr(MyApplication) app = my_application_new();
  gulong windows = 0;
  // The unary plus turns the captureless lambda into a plain function pointer, which is what
  // G_CALLBACK can cast. The counter travels as user data instead of a capture.
  g_signal_connect(app, "window-added", G_CALLBACK(+[](GtkApplication*, GtkWindow*, gulong* n) { ++*n; }), &windows);
  char* argv[] = {const_cast<char*>("sorvani"), const_cast<char*>("x"), nullptr};
  EXPECT_EQ(g_application_run(G_APPLICATION(app), 2, argv), 1);
  EXPECT_TRUE(loggedStartsWith("Failed to register: ")) << (logged().empty() ? "" : logged().front());
  EXPECT_EQ(windows, 0u);
  // An empty GList is a null pointer. This also catches a window that was created but not added to
  // the application, which the counter would miss.
  EXPECT_EQ(gtk_window_list_toplevels(), nullptr);
}

// Carries what the callbacks see back to the test, which owns it on its stack until the run has
// returned. The defaults are the opposite of what the test expects, so a callback that did not run
// shows up as a failure: visibleBefore starts true and must end false.
struct Probe {
  GtkWindow* window = nullptr;
  bool checkedBefore = false;
  bool visibleBefore = true;
  bool visibleAfter = false;
  bool mappedAfter = false;
  int firstFrames = 0;
};

// Samples the window while the signal is still being emitted, so the window must already be shown
// and mapped when this handler's turn comes.
void onFirstFrame(SorvaniView* view, Probe* p) {
  ++p->firstFrames;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  p->visibleAfter = gtk_widget_get_visible(top);
  p->mappedAfter = gtk_widget_get_mapped(top);
  // Destruction waits for an idle turn so that the view is not torn down inside its own signal.
  // Losing its last window lets the application leave its main loop, and g_application_run returns
  // to the test.
  g_idle_add(
      [](gpointer w) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(w));
        return G_SOURCE_REMOVE;
      },
      top);
}

// Runs on the first turn of the loop after activation, before the engine starts the app.
gboolean checkWindowBeforeFirstFrame(gpointer data) {
  auto* p = static_cast<Probe*>(data);
  GtkWindow* window = p->window;
  p->checkedBefore = true;
  p->visibleBefore = gtk_widget_get_visible(GTK_WIDGET(window));

  // Title or header bar, by the screen and its window manager.
  bool expectHeaderBar = true;
#ifdef GDK_WINDOWING_X11
  GdkScreen* screen = gtk_window_get_screen(window);
  // On X11 a window manager other than "GNOME Shell", or one without a name, means a plain title
  // and no header bar. GNOME Shell and screens that are not X11 keep the header bar.
  if (GDK_IS_X11_SCREEN(screen) && g_strcmp0(gdk_x11_screen_get_window_manager_name(screen), "GNOME Shell") != 0) {
    expectHeaderBar = false;
  }
#endif
  GtkWidget* bar = gtk_window_get_titlebar(window);
  if (expectHeaderBar) {
    EXPECT_TRUE(bar && GTK_IS_HEADER_BAR(bar));
    if (bar && GTK_IS_HEADER_BAR(bar)) {
      EXPECT_STREQ(gtk_header_bar_get_title(GTK_HEADER_BAR(bar)), "Sorvani");
      EXPECT_TRUE(gtk_header_bar_get_show_close_button(GTK_HEADER_BAR(bar)));
      EXPECT_TRUE(gtk_widget_get_visible(bar));
    }
  } else {
    EXPECT_EQ(bar, nullptr);
    EXPECT_STREQ(gtk_window_get_title(window), "Sorvani");
  }
  int w = 0, h = 0;
  gtk_window_get_default_size(window, &w, &h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);

  GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
  EXPECT_TRUE(SORVANI_IS_VIEW(child));
  // The ASSERT macros need a function returning void, so this callback uses EXPECT and leaves by
  // hand before the cast would work on a wrong or null child.
  if (!SORVANI_IS_VIEW(child)) return G_SOURCE_REMOVE;
  SorvaniView* view = SORVANI_VIEW(child);
  EXPECT_TRUE(gtk_widget_get_visible(child));
  EXPECT_TRUE(gtk_widget_get_realized(child));
  // The view never holds the focus itself: the page's controls get it.
  EXPECT_FALSE(gtk_widget_get_can_focus(child));
  EXPECT_NE(gtk_window_get_focus(window), child);
  GdkRGBA bg;
  sorvani_view_get_background_color(view, &bg);
  // GDK writes an opaque colour as rgb(...) and a translucent one as rgba(...), so this comparison
  // checks the opacity along with the black.
  EXPECT_EQ(gdk_rgba_to_string(&bg), std::string("rgb(0,0,0)"));

  // The six plugins answer on their channels.
  auto* messenger = sorvani_view_get_messenger(view);
  for (const char* channel : {"sorvani/audio_player", "sorvani/secure_storage", "sorvani/webrtc", "sorvani/app_links",
                              "sorvani/audio_recorder", "sorvani/url_launcher"}) {
    EXPECT_TRUE(messenger->hasMethodHandler(channel)) << channel;
  }
  EXPECT_TRUE(messenger->hasPluginEventHandler("sorvani/app_links/events"));

  g_signal_connect(view, "first-frame", G_CALLBACK(onFirstFrame), p);
  return G_SOURCE_REMOVE;
}

// Filled by the realize handler, which has no captures and so needs a place outside the test to
// put the strings.
std::vector<std::string> projectArguments;

TEST_F(RunnerTest, ActivationBuildsAHiddenWindowThatTheFirstFrameReveals) {
  g_autoptr(MyApplication) app = my_application_new();
  Probe probe;
  // The signal fires while the runner is still building the window, so the checks are put off to
  // an idle turn. The realize handler is connected here already, because realizing happens before
  // that turn.
  g_signal_connect(app, "window-added", G_CALLBACK(+[](GtkApplication*, GtkWindow* window, Probe* p) {
                     p->window = window;
                     g_idle_add(checkWindowBeforeFirstFrame, p);
                     g_signal_connect(
                         window, "realize", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                           // Arguments as the engine project holds them.
                           auto* view = SORVANI_VIEW(gtk_bin_get_child(GTK_BIN(w)));
                           projectArguments.clear();
                           for (auto a = sorvani_project_get_entrypoint_arguments(sorvani_view_get_project(view)); *a;
                                ++a) {
                             projectArguments.push_back(*a);
                           }
                         }),
                         nullptr);
                   }),
                   &probe);
  // The program name is not an entrypoint argument: from these three entries the project should
  // hold "eins" and "zwei".
  char* argv[] = {const_cast<char*>("sorvani"), const_cast<char*>("eins"), const_cast<char*>("zwei"), nullptr};
  EXPECT_EQ(g_application_run(G_APPLICATION(app), 3, argv), 0);

  ASSERT_TRUE(probe.checkedBefore);
  EXPECT_FALSE(probe.visibleBefore);
  EXPECT_EQ(probe.firstFrames, 1);
  EXPECT_TRUE(probe.visibleAfter);
  EXPECT_TRUE(probe.mappedAfter);
  EXPECT_EQ(projectArguments, (std::vector<std::string>{"eins", "zwei"}));
  // The missing app library was reported, and the window came up anyway.
  EXPECT_TRUE(loggedStartsWith("Cannot load the application library "));

  // The runner's own copy lives until dispose.
  auto args = my_application_get_entrypoint_arguments(app);
  ASSERT_NE(args, nullptr);
  EXPECT_EQ(g_strv_length(const_cast<gchar**>(args)), 2u);
  // Runs dispose without giving up the test's own reference, so the object can still be asked for
  // its arguments afterwards.
  g_object_run_dispose(G_OBJECT(app));
  EXPECT_EQ(my_application_get_entrypoint_arguments(app), nullptr);
}

}  // namespace
