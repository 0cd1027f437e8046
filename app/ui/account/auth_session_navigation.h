#pragma once
// The one place that moves the learner between the signed-out and the signed-in part of the
// app when a session starts or ends. The end itself is the way out (session_exit.h), whose
// page step the root gives with `leaveSignedInPages`; the start publishes `established` on the
// app container's session stream.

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
  // Destroys the pages shown now, before the navigation leaves them. Missing: the navigation
  // replaces them.
  std::function<void()> tearDown;
  // An information snack bar in the root overlay, in the current language.
  std::function<void(const std::string& textKey)> showInfoText;
  // Completes once the navigation asked for has settled and its pages are in place (the
  // pages it left are gone). Missing: nothing to wait for.
  std::function<async::Task<void>()> settled;
};

class AuthSessionNavigation {
 public:
  AuthSessionNavigation() = delete;

  // The ways into the one way out (endSession, session_exit.h): the stored session cleared,
  // the wipe, the welcome page, then the session-ended hook. goToLogin after a sign-out
  // (reason signedOut) or when the tokens were not renewed; handleSessionRevoked with the
  // revoked session's notice. Complete once the end has run; never fail.
  static async::Task<void> goToLogin(container::Container& container,
                                     SessionEndReason reason = SessionEndReason::expired);
  static async::Task<void> handleSessionRevoked(container::Container& container);
  // The root's hooks, run after each end and each start of a session. The subscription keeps
  // the hook: replacing it with a new one replaces the hook.
  [[nodiscard]] static async::Subscription registerOnSessionEnded(container::Container& container,
                                                                  std::function<void()> hook);
  [[nodiscard]] static async::Subscription registerOnSessionEstablished(container::Container& container,
                                                                        std::function<void()> hook);

  // Tears the signed-in pages down, then the welcome page ("/"), a revoked session's notice
  // first; completes once the navigation has settled.
  static async::Task<void> leaveSignedInPages(AuthRootNavigator navigator, SessionEndReason reason);
  // The session-established event (and user-changed when `userId` is another learner than
  // the last one), then "home" when the screen is still shown.
  static async::Task<void> goPostAuthDestination(AuthScreenContextPtr context, std::string userId = {});
  static void notifySessionEstablished(std::string userId = {});

  static constexpr const char* kRevokedNoticeKey = "authSessionRevokedNotice";
};

}  // namespace sorvani::app
