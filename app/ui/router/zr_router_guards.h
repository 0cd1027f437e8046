#pragma once
// The router's one global redirect: sign-in guard, onboarding step and the old exam-day
// paths. Beside it, PostAuthReturn builds the welcome location the peer-room screens use.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sorvani/async/task.h"
#include "sorvani/container/container.h"
#include "sorvani/router/route.h"

namespace sorvani::app {

// How the guard learns the session. The guard sits below the accounts feature, so the root
// overrides routerSessionReadersProvider with these; a reader that is missing or fails
// counts as "signed out" / "not seen".
struct RouterSessionReaders {
  std::function<async::Task<bool>(container::Container&)> isLoggedIn;
  std::function<async::Task<bool>(container::Container&)> isOnboardingSeen;
};

// Default: no readers (always signed out, onboarding not seen).
extern const container::Provider<RouterSessionReaders> routerSessionReadersProvider;

class ZrRouterGuards {
 public:
  // The redirect for `state`'s path (its query is ignored), or none to stay.
  static async::Task<std::optional<std::string>> getAuthRedirect(container::Container* container,
                                                                 router::RouteState state);
  // The same decision with the session already known (steps after the exam-day rewrite).
  static std::optional<std::string> redirectFor(std::string_view path, bool signedIn, bool onboardingSeen);

  static std::optional<std::string> accountRouteRedirect(bool signedIn, std::string_view path);
  static bool isSettingsAccountRoute(std::string_view path);
  static bool isPublicAuthPath(std::string_view path);
  static bool isProtectedPath(std::string_view path);
  // "/exams/day..." rewritten to "/exam-day...", or none for other paths.
  static std::optional<std::string> legacyExamDayRedirect(std::string_view path);
};

std::optional<std::string> resolveAppPurposeOnboardingRedirect(bool seen, bool signedIn, std::string_view path);

// Equal to `root` or below it ("/a" covers "/a" and "/a/b", not "/ab").
bool pathIsUnder(std::string_view path, std::string_view root);

class PostAuthReturn {
 public:
  static std::optional<std::string> sanitize(std::string_view text);
  static std::string onboardingLocation(std::string_view text);
};

}  // namespace sorvani::app
