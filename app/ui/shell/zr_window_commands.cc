/*
 * Keeps, for each window, one action per command and a list of the handlers whose owner widgets
 * are mapped there. Registering a handler ties it to its owner's map and unmap signals, which add
 * it to or take it from the list of the owner's window, and the action is enabled while that list
 * has entries. Activating an action runs the handler added last, so a newly shown owner takes a
 * command over and gives it back when hidden.
 */
#include "app/ui/shell/zr_window_commands.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace sorvani::app {

namespace {

constexpr int kCommands = 3;
// Indexed by the integer value of ZrCommand, as kAccels is, so both must follow the order of the
// enum. Each accelerator list ends in null because GTK reads it up to there.
constexpr const char* kNames[kCommands] = {"back", "refresh", "close-sheet"};
const char* const kBackAccels[] = {"<Alt>Left", "<Alt>KP_Left", "Back", nullptr};
const char* const kRefreshAccels[] = {"F5", nullptr};
const char* const kCloseAccels[] = {"Escape", nullptr};
const char* const* const kAccels[kCommands] = {kBackAccels, kRefreshAccels, kCloseAccels};
constexpr const char* kDataKey = "zr-window-commands";

struct Handler;

// The actions of one window and the handlers of its mapped owners, oldest first.
struct WindowCommands {
  std::array<Glib::RefPtr<Gio::SimpleAction>, kCommands> actions;
  std::array<std::vector<Handler*>, kCommands> handlers;

  void sync(int c) { actions[c]->set_enabled(!handlers[c].empty()); }
  void run(int c);
};

struct Handler {
  GtkWidget* owner;
  int command;
  std::function<void()> run;
  GtkWindow* window = nullptr;  // where it is registered while its owner is mapped
};

void WindowCommands::run(int c) {
  if (handlers[c].empty()) return;
  // A copy: the handler may destroy its owner (a sheet closing), and with it the handler.
  auto fn = handlers[c].back()->run;
  if (fn) fn();
}

// The set is created on first use and stored on the window as object data, whose destroy function
// deletes it. Later calls find it there and return the same actions.
WindowCommands& commandsOf(GtkWindow* window) {
  if (auto* existing = static_cast<WindowCommands*>(g_object_get_data(G_OBJECT(window), kDataKey))) return *existing;
  auto* commands = new WindowCommands();
  Glib::RefPtr<Gio::SimpleActionGroup> group;
  if (!GTK_IS_APPLICATION_WINDOW(window)) {
    // A plain window (no application): the same names, without accelerators.
    group = Gio::SimpleActionGroup::create();
    gtk_widget_insert_action_group(GTK_WIDGET(window), "win", G_ACTION_GROUP(group->gobj()));
  }
  GtkApplication* app = gtk_window_get_application(window);
  for (int c = 0; c < kCommands; ++c) {
    auto action = Gio::SimpleAction::create(kNames[c]);
    action->set_enabled(false);
    action->signal_activate().connect([commands, c](const Glib::VariantBase&) { commands->run(c); });
    if (group) group->add_action(action);
    else g_action_map_add_action(G_ACTION_MAP(window), G_ACTION(action->gobj()));
    if (app) gtk_application_set_accels_for_action(app, (std::string("win.") + kNames[c]).c_str(), kAccels[c]);
    commands->actions[c] = action;
  }
  g_object_set_data_full(G_OBJECT(window), kDataKey, commands,
                         [](gpointer p) { delete static_cast<WindowCommands*>(p); });
  return *commands;
}

// A handler with a window is already listed, so a repeated call does nothing. detach clears the
// field, which lets the next map register the handler again, perhaps in another window.
void attach(Handler* h) {
  if (h->window) return;
  GtkWidget* top = gtk_widget_get_toplevel(h->owner);
  // For a widget outside any window, gtk_widget_get_toplevel returns its topmost ancestor or the
  // widget itself, so the result has to be checked.
  if (!GTK_IS_WINDOW(top)) return;
  h->window = GTK_WINDOW(top);
  auto& commands = commandsOf(h->window);
  commands.handlers[h->command].push_back(h);
  commands.sync(h->command);
}

void detach(Handler* h) {
  if (!h->window) return;
  // Looks the data up directly, since commandsOf would create a new set if the window had none.
  if (auto* commands = static_cast<WindowCommands*>(g_object_get_data(G_OBJECT(h->window), kDataKey))) {
    auto& list = commands->handlers[h->command];
    list.erase(std::remove(list.begin(), list.end(), h), list.end());
    commands->sync(h->command);
  }
  h->window = nullptr;
}

}  // namespace

const char* zrCommandName(ZrCommand command) { return kNames[static_cast<int>(command)]; }

void zrOnCommand(Gtk::Widget& owner, ZrCommand command, std::function<void()> run) {
  auto* h = new Handler{owner.gobj(), static_cast<int>(command), std::move(run)};
  g_signal_connect_swapped(owner.gobj(), "map", G_CALLBACK(+[](Handler* self) { attach(self); }), h);
  g_signal_connect_swapped(owner.gobj(), "unmap", G_CALLBACK(+[](Handler* self) { detach(self); }), h);
  // The owner's end ends the handler (it was unmapped, and so detached, before).
  g_object_weak_ref(
      G_OBJECT(owner.gobj()),
      [](gpointer data, GObject*) {
        auto* self = static_cast<Handler*>(data);
        detach(self);
        delete self;
      },
      h);
  // An owner already on screen sends no map signal now, so it is attached by hand.
  if (owner.get_mapped()) attach(h);
}

}  // namespace sorvani::app
