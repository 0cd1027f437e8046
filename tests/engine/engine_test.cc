/*
 * Runs the GTK view against small app libraries and checks when the app's entry point is called,
 * when the first-frame signal comes, what is logged when a start fails, and how plugins and
 * texture widgets are owned. The fixture puts a view in a hidden window, and the tests then turn
 * the main loop with runUntil, because the app starts from the loop and not inside a call. The app
 * library leaves what it received as object data on the view, where the tests read it back. Log
 * lines go to one list shared by the whole process, emptied before each fixture test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sorvani/async/run.h"
#include "sorvani/engine/engine.h"

using namespace std::chrono_literals;
using sorvani::async::runUntil;

namespace {

// A function rather than a fixture member, because the log handler is a plain C callback without a
// fixture to reach.
std::vector<std::string>& logged() {
  static std::vector<std::string> lines;
  return lines;
}

bool loggedContains(const std::string& needle) {
  for (auto& l : logged()) {
    if (l.find(needle) != std::string::npos) return true;
  }
  return false;
}

// Tracks one window and view at a time: a second makeView overwrites both pointers, so a test that
// needs another view destroys window_ first.
class ViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gtk_init(nullptr, nullptr);
    // The handler applies to the whole process. It passes each message on, so the test output
    // still shows it.
    g_log_set_default_handler(
        [](const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
          logged().push_back(message);
          g_log_default_handler(domain, level, message, nullptr);
        },
        nullptr);
  }

  void SetUp() override { logged().clear(); }

  void TearDown() override {
    // A test that destroys its window itself must set window_ to null, or it would be destroyed
    // twice here. Draining afterwards keeps callbacks still pending from running in the next test.
    if (window_) gtk_widget_destroy(window_);
    sorvani::async::drainPending();
  }

  // A hidden window holding a view for `library`, realised as the runner does.
  SorvaniView* makeView(const char* library, std::vector<const char*> args, bool realize = true) {
    g_autoptr(SorvaniProject) project = sorvani_project_new();
    // The argument vector ends with a null that is not counted: "page", "zwei", "drei" make four
    // entries, and the app sees argc 3.
    args.push_back(nullptr);
    sorvani_project_set_entrypoint_arguments(project, const_cast<char**>(args.data()));
    sorvani_project_set_app_library_path(project, library);
    view_ = sorvani_view_new(project);
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 320, 200);
    gtk_widget_show(GTK_WIDGET(view_));
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    // The unary plus turns the lambda into the function pointer G_CALLBACK needs, so the fixture
    // comes in as user data. The child is looked up during the signal, since a later look could
    // not tell whether the page came before or after it.
    g_signal_connect(view_, "first-frame", G_CALLBACK(+[](SorvaniView* v, ViewTest* self) {
                       ++self->frames_;
                       self->childAtFirstFrame_ = gtk_bin_get_child(GTK_BIN(v)) != nullptr;
                       g_object_set_data(G_OBJECT(v), "first-frame-seen", GINT_TO_POINTER(1));
                     }),
                     this);
    // Realising the view also realises its parent window, without showing it.
    if (realize) gtk_widget_realize(GTK_WIDGET(view_));
    return view_;
  }

  std::string recordedArgs() const {
    auto* s = static_cast<const char*>(g_object_get_data(G_OBJECT(view_), "test-args"));
    // Keeps an entry point that never ran apart from one called with no arguments, which records
    // an empty string.
    return s ? s : "<not called>";
  }

  GtkWidget* window_ = nullptr;
  SorvaniView* view_ = nullptr;
  int frames_ = 0;
  bool childAtFirstFrame_ = false;
};

TEST_F(ViewTest, StartsTheAppAfterRealizeAndEmitsFirstFrameOnceItsPageIsIn) {
  makeView(TEST_APP_LIBRARY, {"page", "zwei", "drei"}, /*realize=*/false);
  sorvani::async::drainPending();
  EXPECT_EQ(recordedArgs(), "<not called>");  // nothing before the view is realised

  gtk_widget_realize(GTK_WIDGET(view_));
  EXPECT_EQ(recordedArgs(), "<not called>");  // not inside realize either
  ASSERT_TRUE(runUntil([&] { return frames_ > 0; }, 5s));

  EXPECT_EQ(recordedArgs(), "page|zwei|drei");
  EXPECT_EQ(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(view_), "test-argc")), 3);
  EXPECT_EQ(g_object_get_data(G_OBJECT(view_), "test-messenger"), sorvani_view_get_messenger(view_));
  EXPECT_EQ(g_object_get_data(G_OBJECT(view_), "test-textures"), sorvani_view_get_texture_registry(view_));
  // The app took this reading on entry, so false means that the entry point ran before the signal.
  EXPECT_FALSE(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(view_), "test-first-frame-at-entry")));
  EXPECT_TRUE(childAtFirstFrame_);
  EXPECT_TRUE(sorvani_view_get_first_frame_emitted(view_));

  // Once only, also when the window is shown and painted.
  gtk_widget_show(window_);
  // The condition is never true, so this just runs the loop for 100 ms to let a second signal show
  // up.
  runUntil([] { return false; }, 100ms);
  EXPECT_EQ(frames_, 1);
}

TEST_F(ViewTest, WaitsForAPageAddedAfterTheEntryReturns) {
  makeView(TEST_APP_LIBRARY, {"deferred"});
  ASSERT_TRUE(runUntil([&] { return frames_ > 0; }, 5s));
  EXPECT_TRUE(childAtFirstFrame_);
  EXPECT_TRUE(g_object_get_data(G_OBJECT(view_), "test-page-added"));
}

// An app whose first page waits on a read holds the first frame until the page is in place;
// a hold it never releases still ends, so the window appears.
TEST_F(ViewTest, AHeldFirstFrameWaitsForTheReleaseOrTheLimit) {
  makeView(TEST_APP_LIBRARY, {"held"});
  ASSERT_TRUE(runUntil([&] { return frames_ > 0; }, 5s));
  // The held app adds its page at once, so the child alone proves nothing. This mark is set by the
  // 60 ms timer just before it releases the hold.
  EXPECT_TRUE(g_object_get_data(G_OBJECT(view_), "test-released"));
  EXPECT_TRUE(childAtFirstFrame_);
  gtk_widget_destroy(window_);
  window_ = nullptr;

  // With the old count left in place, the waits below would end at once.
  frames_ = 0;
  makeView(TEST_APP_LIBRARY, {"held-forever"});
  // No frame within 1 s, then one within a further 10 s: the limit on a hold may lie anywhere
  // between.
  EXPECT_FALSE(runUntil([&] { return frames_ > 0; }, 1s));
  ASSERT_TRUE(runUntil([&] { return frames_ > 0; }, 10s));
  EXPECT_TRUE(loggedContains("held its first frame"));
  EXPECT_TRUE(childAtFirstFrame_);
}

// The app cannot start: the error is logged and the window is still revealed.
TEST_F(ViewTest, FailedAppStillEmitsFirstFrame) {
  struct Case {
    const char* library;
    const char* mode;
    const char* logLine;
  };
  // One case for each stage of starting: loading the library, finding the entry point, running it.
  // The last takes a hold before it throws, so an unreleased hold must not keep the window hidden.
  const Case cases[] = {
      {"/nonexistent/lib/libapp.so", "page", "Cannot load the application library /nonexistent/lib/libapp.so"},
      {TEST_NOENTRY_LIBRARY, "page", "has no entry point sorvani_app_main"},
      {TEST_APP_LIBRARY, "throw", "The application's entry point failed: app start failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logLine);
    // Otherwise a line or frame from the previous case could satisfy this one.
    logged().clear();
    frames_ = 0;
    makeView(c.library, {c.mode});
    ASSERT_TRUE(runUntil([&] { return frames_ > 0; }, 5s));
    EXPECT_FALSE(childAtFirstFrame_);
    EXPECT_TRUE(loggedContains(c.logLine));
    gtk_widget_destroy(window_);
    window_ = nullptr;
  }
}

TEST_F(ViewTest, PaintsItsBackgroundColour) {
  // No app loads, so no page covers the background.
  makeView("/nonexistent/libapp.so", {});
  GdkRGBA colour;
  ASSERT_TRUE(gdk_rgba_parse(&colour, "#336699"));
  sorvani_view_set_background_color(view_, &colour);
  ASSERT_TRUE(runUntil([&] { return frames_ > 0; }, 5s));
  gtk_widget_show(window_);
  // The size is only allocated once the loop has run; before that the drawing would have no useful
  // middle pixel.
  ASSERT_TRUE(runUntil([&] { return gtk_widget_get_allocated_width(GTK_WIDGET(view_)) > 10; }, 5s));

  int w = gtk_widget_get_allocated_width(GTK_WIDGET(view_));
  int h = gtk_widget_get_allocated_height(GTK_WIDGET(view_));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  gtk_widget_draw(GTK_WIDGET(view_), cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  auto* data = cairo_image_surface_get_data(surface);
  // Four bytes a pixel, read at the centre: for 320 by 200 with a stride of 1280, that is 100 *
  // 1280 + 160 * 4 = 128640. The value is copied before the surface, which owns the data, is
  // destroyed.
  auto pixel =
      *reinterpret_cast<const guint32*>(data + (h / 2) * cairo_image_surface_get_stride(surface) + (w / 2) * 4);
  cairo_surface_destroy(surface);
  // Alpha is the top byte, then red, green and blue; at full alpha, premultiplying leaves the
  // colour unchanged.
  EXPECT_EQ(pixel, 0xff336699u);
}

TEST_F(ViewTest, RegistryHandsOutOneRegistrarPerNameAndDropsPluginsBeforeThePluginBus) {
  makeView("/nonexistent/libapp.so", {}, false);
  auto* registry = SORVANI_PLUGIN_REGISTRY(view_);
  SorvaniPluginRegistrar* a = sorvani_plugin_registry_get_registrar_for_plugin(registry, "APlugin");
  SorvaniPluginRegistrar* again = sorvani_plugin_registry_get_registrar_for_plugin(registry, "APlugin");
  SorvaniPluginRegistrar* b = sorvani_plugin_registry_get_registrar_for_plugin(registry, "BPlugin");
  EXPECT_EQ(a, again);
  EXPECT_NE(a, b);
  EXPECT_STREQ(sorvani_plugin_registrar_get_name(b), "BPlugin");
  EXPECT_EQ(sorvani_plugin_registrar_get_messenger(a), sorvani_view_get_messenger(view_));
  EXPECT_EQ(sorvani_plugin_registrar_get_texture_registry(b), sorvani_view_get_texture_registry(view_));
  EXPECT_EQ(sorvani_plugin_registrar_get_view(a), view_);

  // A plugin that unregisters its channel when it goes away.
  struct Plugin {
    sorvani::engine::PluginBus* messenger;
    bool* destroyed;
    // Calls the bus while being deleted, so the view has to free plugin data while its bus still
    // exists.
    ~Plugin() {
      messenger->setPluginCallHandler("sorvani/a", nullptr);
      *destroyed = true;
    }
  };
  bool destroyed = false;
  auto* messenger = sorvani_plugin_registrar_get_messenger(a);
  messenger->setPluginCallHandler("sorvani/a", [](const auto&, auto r) { r.success(); });
  sorvani_plugin_registrar_set_plugin_data(a, new Plugin{messenger, &destroyed},
                                           [](gpointer p) { delete static_cast<Plugin*>(p); });
  // Each lookup returned a reference of its own, so the same registrar is released twice, as a and
  // as again.
  g_object_unref(a);
  g_object_unref(again);
  g_object_unref(b);
  EXPECT_FALSE(destroyed);  // the view keeps its registrars
  gtk_widget_destroy(window_);
  window_ = nullptr;
  EXPECT_TRUE(destroyed);
}

TEST(TextureRegistryTest, HoldsWidgetsByIdUntilUnregistered) {
  // This test does not use the fixture, so it has to initialise GTK itself.
  gtk_init(nullptr, nullptr);
  sorvani::engine::TextureRegistry textures;
  GtkWidget* video = gtk_drawing_area_new();  // floating: the registry sinks it
  // GObject sets video to null when the widget is finalised, which is how the check after
  // unregistering sees that it is gone.
  g_object_add_weak_pointer(G_OBJECT(video), reinterpret_cast<gpointer*>(&video));
  auto id = textures.registerWidget(video);
  auto other = textures.registerWidget(gtk_drawing_area_new());
  EXPECT_GT(id, 0);
  EXPECT_NE(id, other);
  EXPECT_EQ(textures.widget(id), video);
  EXPECT_EQ(textures.widget(12345), nullptr);
  EXPECT_FALSE(textures.unregisterWidget(12345));
  EXPECT_TRUE(textures.unregisterWidget(id));
  EXPECT_EQ(video, nullptr);  // the registry held the only reference
  EXPECT_EQ(textures.widget(id), nullptr);
}

}  // namespace
