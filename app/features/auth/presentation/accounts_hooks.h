#pragma once
// What the account screens start in other features without depending on them: the session
// analytics and the guided tour after a sign-in, and the tour replay of the settings.

#include <functional>

namespace sorvani::app {

struct AccountsHooks {
  // After a sign-in from a form or a verification link: log the session start, then start
  // the guided tour when it has not been seen (not awaited).
  static inline std::function<void()> onSignedIn;
  // The settings' tour tile: restart the tour from its first step.
  static inline std::function<void()> onTourReplay;

  static void signedIn() {
    if (onSignedIn) onSignedIn();
  }
  static void tourReplay() {
    if (onTourReplay) onTourReplay();
  }
};

}  // namespace sorvani::app
