// The window's keyboard commands are enabled exactly while a shown owner handles them: a
// command left enabled would swallow its key (Escape, F5) for the focused control.
#include <gtest/gtest.h>

#include <gtkmm.h>

#include "app/ui/shell/zr_window_commands.h"
#include "support/widget_finders.h"
#include "sorvani/async/run.h"

using namespace sorvani;
using namespace sorvani::app;

namespace {

// Looks the command up by name in the window's "win" action group, so a window that has no such
// group reports every command as disabled.
bool enabled(Gtk::Window& window, ZrCommand command) {
  GActionGroup* group = gtk_widget_get_action_group(GTK_WIDGET(window.gobj()), "win");
  return group && g_action_group_get_action_enabled(group, zrCommandName(command));
}

}  // namespace

TEST(WindowCommands, EnabledWhileAShownOwnerHandlesThem) {
  sorvani::testing::initGtkOnce();
  Gtk::Window window;
  Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
  window.add(box);
  auto* page = Gtk::make_managed<Gtk::Label>("page");
  auto* sheet = Gtk::make_managed<Gtk::Label>("sheet");
  auto* other = Gtk::make_managed<Gtk::Label>("other page");
  box.pack_start(*page);
  box.pack_start(*sheet);
  box.pack_start(*other);
  int runs = 0;
  zrOnCommand(*page, ZrCommand::refresh, [&] { ++runs; });
  zrOnCommand(*other, ZrCommand::refresh, [&] { ++runs; });
  zrOnCommand(*sheet, ZrCommand::closeSheet, [&] { ++runs; });
  // show_all passes over a widget with this flag, so the sheet starts hidden although it is in the
  // box and its handler is already registered.
  sheet->set_no_show_all(true);
  window.show_all();
  async::drainPending();

  struct Step {
    const char* what;
    std::function<void()> change;
    bool refresh, closeSheet;
  };
  // The steps build on each other and cannot be reordered: "no page shown" hides only the second
  // page, because the first was hidden two steps earlier and is still hidden. The two flags are
  // the states expected after the change.
  const Step steps[] = {
      {"shown, no sheet", [] {}, true, false},
      {"the sheet shows", [&] { sheet->show(); }, true, true},
      {"one page hides, the other still handles it", [&] { page->hide(); }, true, true},
      {"the sheet is destroyed", [&] { box.remove(*sheet); }, true, false},
      {"no page shown", [&] { other->hide(); }, false, false},
      {"a page shows again", [&] { page->show(); }, true, false},
      {"the window hides", [&] { window.hide(); }, false, false},
  };
  for (const auto& s : steps) {
    s.change();
    async::drainPending();
    EXPECT_EQ(enabled(window, ZrCommand::refresh), s.refresh) << s.what;
    EXPECT_EQ(enabled(window, ZrCommand::closeSheet), s.closeSheet) << s.what;
    // No widget in this test registers a handler for back, so it has to stay disabled through
    // every step.
    EXPECT_FALSE(enabled(window, ZrCommand::back)) << s.what;
  }
  EXPECT_EQ(runs, 0);  // nothing runs a command but its key
}
