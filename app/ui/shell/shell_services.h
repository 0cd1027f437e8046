#pragma once
// What the shell needs from the layers above it.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/models/user_model.h"
#include "sorvani/async/task.h"
#include "sorvani/container/container.h"
#include "sorvani/router/router_view.h"

namespace sorvani::app {

// What the shell needs from the layers above it; the root overrides shellServicesProvider
// with them. Missing entries: no learner, sign-out only ends the session, no tour host.
struct ShellServices {
  // The stored learner (watched: the sidebar follows its changes).
  const container::FutureProvider<std::optional<UserModel>>* userProvider = nullptr;
  // Tells the server of the sign-out (the sign-in state holder's); must not fail.
  std::function<async::Task<void>(container::Container&)> logout;
  // Wraps the shell in the product tour host, which may switch and reset branches.
  std::function<Gtk::Widget*(router::StatefulNavigationShell&, Gtk::Widget& shell)> wrapInTourHost;
  // Records the tab event before a bottom-bar switch (default: the analytics service).
  std::function<async::Task<void>(container::Container*, std::string label)> logTabSelected;
};

// Default: no services.
extern const container::Provider<ShellServices> shellServicesProvider;
// The services of `container`, or of the app's container when it is null.
ShellServices shellServicesOf(container::Container* container);

// The sign-out every sign-out button makes: the services' logout (a failure only logged: the
// session still ends locally), then the way out of the session (endSession, signed out).
// Null: the app's container.
async::Task<void> signOutSession(container::Container* container);

}  // namespace sorvani::app
