#pragma once
// The one place that moves the learner between the signed-out and the signed-in part of the
// app when a session starts or ends. Starting and ending are events of the app container's
// session stream; the static functions publish them, and the root navigator follows them.

#include <functional>
#include <string>

#include "app/storage/session/session_events.h"
#include "app/ui/account/auth_screen_context.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/task.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

// How the session end reaches the root navigator. While it is missing or not mounted,
// nothing is navigated or shown.
struct AuthRootNavigator {
  std::function<bool()> isMounted;
  std::function<void(const std::string& location)> go;
  // An information snack bar in the root overlay, in the current language.
  std::function<void(const std::string& textKey)> showInfoText;
};

class AuthSessionNavigation {
 public:
  AuthSessionNavigation() = delete;

  // Every session end of `container` goes back to the welcome page ("/"), a revoked one
  // with its notice first. The root subscribes this before anything else, so that the
  // other subscribers run with the signed-out page already shown.
  [[nodiscard]] static async::Subscription followSessionEnds(container::Container& container,
                                                             AuthRootNavigator navigator);

  // The session ended (signed out): publishes it on the app container's stream.
  static void goToLogin();
  // The server revoked the session (another device signed in).
  static void handleSessionRevoked();
  // The session-established event (and user-changed when `userId` is another learner than
  // the last one), then "home" when the screen is still shown.
  static async::Task<void> goPostAuthDestination(AuthScreenContextPtr context, std::string userId = {});
  static void notifySessionEstablished(std::string userId = {});

  static constexpr const char* kRevokedNoticeKey = "authSessionRevokedNotice";
};

}  // namespace sorvani::app
