#pragma once
// The root of the application: keeps the background binders alive, follows the session
// events, applies the theme and the language, and shows the router's navigator inside the
// connectivity scope with the analytics consent banner above it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/storage/session/app_container.h"
#include "app/storage/session/session_events.h"
#include "app/foundation/theme/theme_mode.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/task.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

// Marks every per-user state of the container stale, in a fixed order; each is recomputed
// on its next read.
void invalidateSessionScopedProviders(container::Container& container);

// What the root runs on the session events of its container (subscribed once).
void resetEndedSession(container::Container& container);
void onSessionEstablished(container::Container& container);

// The way out's page step (sessionPagesExitProvider): the root navigator leaves the
// signed-in pages for the welcome route; completes once they are torn down.
async::Task<void> leaveSessionPages(container::Container& container, SessionEndReason reason);

// Invalidated when the practice context switches between the practice area and the
// exams catalogue.
void invalidatePracticeContextProviders(container::Container& container);

class ZarNApp : public Gtk::Overlay {
 public:
  static constexpr const char* kTitle = "Sorvani";

  // Builds the navigator once per router; `watch` reads providers so the root rebuilds when
  // they change. The default shows the app router's RouterView.
  using NavigatorBuilder = std::function<Gtk::Widget*(container::Container&, container::Watcher& watch)>;

  explicit ZarNApp(container::Container& container, NavigatorBuilder navigator = {});
  ~ZarNApp() override;

  // Builds now (normally after a watched value changed, on an idle turn).
  void rebuild();
  int buildCount() const { return builds_; }
  Gtk::Widget* navigator() const { return navigator_; }
  ThemeMode themeMode() const { return mode_; }
  // The brightness shown (after resolving "system").
  bool isDark() const { return dark_; }

 private:
  void scheduleRebuild();
  void applyTitle();
  void watchBinders(container::Watcher& w);
  Gtk::Widget* frame(Gtk::Widget* navigator);

  container::Container& container_;
  AppContainerBinding binding_;  // the app's container while this root lives
  std::vector<async::Subscription> sessionSubs_;
  NavigatorBuilder buildNavigator_;
  container::Watcher watcher_;
  Gtk::Widget* navigator_ = nullptr;
  const void* navigatorKey_ = nullptr;
  Gtk::Widget* framed_ = nullptr;
  std::vector<async::Subscription> routerSubs_;
  sigc::connection idle_;
  ThemeMode mode_ = ThemeMode::system;
  bool dark_ = false;
  int builds_ = 0;
};

}  // namespace sorvani::app
