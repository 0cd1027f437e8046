// Widgets that hold GTK resources, destroyed from either side: from C++ (delete) and from
// GTK (an ancestor destroyed, the children freed before their owner's C++ destructor).
// Nothing may touch a freed widget: the sanitizer build catches a use after free, and every
// GLib critical or warning is counted here.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "app/l10n/app_localizations.h"
#include "app/ui/widgets/auth_text_field.h"
#include "app/features/onboarding/presentation/app_purpose_modules_visual.h"
#include "support/widget_finders.h"
#include "sorvani/async/run.h"
#include "sorvani/async/timer.h"

using namespace sorvani;
using namespace sorvani::app;

namespace {

void waitFor(std::chrono::milliseconds ms) {
  bool done = false;
  async::Timer t;
  t.once(ms, [&] { done = true; });
  async::runUntil([&] { return done; }, ms + std::chrono::seconds(5));
}

class Lifetime : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sorvani::testing::initGtkOnce(); }
  void SetUp() override {
    for (const char* domain : {"Gtk", "Gdk", "GLib-GObject", "GLib", "gtkmm", "glibmm"}) {
      handlers_.emplace_back(
          domain, g_log_set_handler(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                                    &Lifetime::count, this));
    }
  }
  void TearDown() override {
    for (auto& [d, h] : handlers_) g_log_remove_handler(d, h);
  }
  static void count(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer self) {
    auto* t = static_cast<Lifetime*>(self);
    t->problems_.push_back(std::string(domain ? domain : "") + ": " + message);
  }
  // A window holding `child` inside a managed box, shown and given a few frames.
  Gtk::Box* showInBox(Gtk::Window& window, Gtk::Widget& child) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    box->pack_start(child);
    window.set_default_size(640, 480);
    window.add(*box);
    window.show_all();
    waitFor(std::chrono::milliseconds(150));
    return box;
  }
  std::vector<std::pair<const char*, guint>> handlers_;
  std::vector<std::string> problems_;
};

AuthFieldProps passwordProps() {
  AuthFieldProps p;
  p.name = "password";
  p.label = "Passwort";
  p.password = true;
  return p;
}

}  // namespace

TEST_F(Lifetime, APasswordIsWipedHoweverItsFieldIsDestroyed) {
  for (bool fromGtk : {true, false}) {
    SCOPED_TRACE(fromGtk ? "destroyed by GTK through its parent" : "deleted from C++");
    problems_.clear();
    Gtk::Window window;
    auto* field = fromGtk ? Gtk::manage(new AuthTextField(passwordProps())) : new AuthTextField(passwordProps());
    Gtk::Box* box = showInBox(window, *field);
    field->setText("Geheim-123!");
    GtkEntryBuffer* buffer = GTK_ENTRY_BUFFER(g_object_ref(gtk_entry_get_buffer(field->entry().gobj())));
    ASSERT_STREQ(gtk_entry_buffer_get_text(buffer), "Geheim-123!");
    if (fromGtk) gtk_widget_destroy(GTK_WIDGET(box->gobj()));
    else delete field;
    async::drainPending();
    EXPECT_STREQ(gtk_entry_buffer_get_text(buffer), "");
    g_object_unref(buffer);
    EXPECT_TRUE(problems_.empty()) << problems_.front();
  }
}

TEST_F(Lifetime, IntroVisualsCloseWithTheirAnimationsRunning) {
  const auto& t = lookupAppLocalizations("de");
  for (bool fromGtk : {true, false}) {
    SCOPED_TRACE(fromGtk ? "destroyed by GTK through its parent" : "deleted from C++");
    problems_.clear();
    Gtk::Window window;
    auto* visual = fromGtk ? Gtk::manage(new AppPurposeModulesVisual(t, true)) : new AppPurposeModulesVisual(t, true);
    Gtk::Box* box = showInBox(window, *visual);
    if (fromGtk) gtk_widget_destroy(GTK_WIDGET(box->gobj()));
    else delete visual;
    waitFor(std::chrono::milliseconds(100));  // frames after the close find nothing to run
    EXPECT_TRUE(problems_.empty()) << problems_.front();
  }
}
