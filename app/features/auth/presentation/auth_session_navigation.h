#pragma once
// The one place that moves the learner between the signed-out and the signed-in part of the
// app when a session starts or ends, and runs the hooks the root installs for it.

#include <functional>
#include <string>

#include "app/features/auth/presentation/auth_screen_context.h"
#include "sorvani/async/task.h"

namespace sorvani::app {

// How code without a screen of its own reaches the root navigator. Installed by whoever
// builds the router; while it is missing or not mounted, nothing is navigated or shown.
struct AuthRootNavigator {
  std::function<bool()> isMounted;
  std::function<void(const std::string& location)> go;
  // An information snack bar in the root overlay, in the current language.
  std::function<void(const std::string& textKey)> showInfoText;
};

class AuthSessionNavigation {
 public:
  AuthSessionNavigation() = delete;

  using Hook = std::function<void()>;
  static void registerOnSessionEnded(Hook hook);
  static void registerOnSessionEstablished(Hook hook);
  static void setRootNavigator(AuthRootNavigator navigator);

  // Back to the welcome page, then the session-ended hook.
  static void goToLogin();
  // Like goToLogin, with the notice that another device signed in.
  static void handleSessionRevoked();
  // The session-established hook, then "home" when the screen is still shown.
  static async::Task<void> goPostAuthDestination(AuthScreenContextPtr context);
  static void notifySessionEstablished();

  static constexpr const char* kRevokedNoticeKey = "authSessionRevokedNotice";
};

}  // namespace sorvani::app
