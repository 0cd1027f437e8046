/*
 * Decides for each location whether the user may stay or is sent elsewhere. getAuthRedirect first
 * maps old exam-day paths, then awaits the session readers taken from the container, and passes
 * the two answers to redirectFor, which holds the rules without any waiting. PostAuthReturn
 * separately limits which locations may be returned to after signing in.
 */
#include "app/ui/router/zr_router_guards.h"

#include "app/models/trimmed_text.h"

#include <array>

#include "app/models/logging/log.h"

#include "sorvani/router/uri.h"

namespace sorvani::app {

namespace {

constexpr std::array<std::string_view, 5> kPublicAuthPaths = {"/login", "/forgot-password", "/reset-password",
                                                              "/register", "/verify-email"};
constexpr std::array<std::string_view, 13> kProtectedPrefixes = {
    "/home",    "/ueben",           "/listening", "/speaking", "/speaking-peer", "/vessa",    "/reading",
    "/writing", "/sprachbausteine", "/reglages",  "/exams",    "/exam-day",      "/prep-tips"};
constexpr std::array<std::string_view, 4> kReturnRoots = {"/speaking-peer/join", "/speaking-peer/call",
                                                          "/speaking-peer/host", "/speaking-peer"};

// Each "%" needs two hex digits after it: "%2F" passes, while "%2" at the end and "%zz" fail.
bool validPercentEscapes(std::string_view s) {
  auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') continue;
    if (i + 2 >= s.size() || !hex(s[i + 1]) || !hex(s[i + 2])) return false;
    i += 2;
  }
  return true;
}

}  // namespace

// Matches whole path segments: "/speaking" covers "/speaking/config" but not "/speaking-peer",
// which is why the prefix table lists both.
bool pathIsUnder(std::string_view path, std::string_view root) {
  if (path == root) return true;
  return path.size() > root.size() && path.substr(0, root.size()) == root && path[root.size()] == '/';
}

const container::Provider<RouterSessionReaders> routerSessionReadersProvider(
    [](container::Ref&) { return RouterSessionReaders{}; }, container::Options{"routerSessionReadersProvider"});

bool ZrRouterGuards::isSettingsAccountRoute(std::string_view path) {
  return path == "/reglages/profile" || path == "/reglages/change-password";
}

std::optional<std::string> ZrRouterGuards::accountRouteRedirect(bool signedIn, std::string_view path) {
  if (!signedIn && isSettingsAccountRoute(path)) return "/";
  return std::nullopt;
}

bool ZrRouterGuards::isPublicAuthPath(std::string_view path) {
  for (auto p : kPublicAuthPaths) {
    if (path == p) return true;
  }
  return false;
}

bool ZrRouterGuards::isProtectedPath(std::string_view path) {
  for (auto p : kProtectedPrefixes) {
    if (pathIsUnder(path, p)) return true;
  }
  return false;
}

// Keeps the rest of the path: "/exams/day/attempt/3" becomes "/exam-day/attempt/3".
std::optional<std::string> ZrRouterGuards::legacyExamDayRedirect(std::string_view path) {
  constexpr std::string_view old = "/exams/day";
  if (!pathIsUnder(path, old)) return std::nullopt;
  return "/exam-day" + std::string(path.substr(old.size()));
}

std::optional<std::string> resolveAppPurposeOnboardingRedirect(bool seen, bool signedIn, std::string_view path) {
  if (signedIn && path == "/app-intro") return "/home";
  if (!signedIn && !seen && path == "/") return "/app-intro";
  if (!signedIn && seen && path == "/app-intro") return "/";
  return std::nullopt;
}

// The order matters. The join path must be let through before the protected check, since it lies
// under "/speaking-peer" and a signed-out guest would otherwise be sent to "/".
std::optional<std::string> ZrRouterGuards::redirectFor(std::string_view path, bool signedIn, bool onboardingSeen) {
  if (auto r = accountRouteRedirect(signedIn, path)) return r;
  if (path == "/speaking-peer/join") return std::nullopt;
  if (auto r = resolveAppPurposeOnboardingRedirect(onboardingSeen, signedIn, path)) return r;
  if (signedIn && (path == "/" || isPublicAuthPath(path))) return "/home";
  if (!signedIn && isProtectedPath(path)) return "/";
  return std::nullopt;
}

// The state is taken by value because the coroutine can outlive its caller's copy while it waits.
async::Task<std::optional<std::string>> ZrRouterGuards::getAuthRedirect(container::Container* container,
                                                                        router::RouteState state) {
  std::string path = state.path;
  if (auto r = legacyExamDayRedirect(path)) co_return r;

  bool signedIn = false;
  RouterSessionReaders r = container ? container->read(routerSessionReadersProvider) : RouterSessionReaders{};
  if (r.isLoggedIn && container) {
    // A failing reader counts as signed out, so an error leads to the start page and not into a
    // protected one.
    try {
      signedIn = co_await r.isLoggedIn(*container);
    } catch (...) {
      log::swallowed("router", "reading the sign-in state for the guard");
      signedIn = false;
    }
  }
  // These two checks repeat the start of redirectFor so that the onboarding reader is not awaited
  // when its answer cannot matter.
  if (auto a = accountRouteRedirect(signedIn, path)) co_return a;
  if (path == "/speaking-peer/join") co_return std::nullopt;

  bool seen = false;
  if (r.isOnboardingSeen && container) {
    try {
      seen = co_await r.isOnboardingSeen(*container);
    } catch (...) {
      log::swallowed("router", "reading whether the onboarding was seen");
      seen = false;
    }
  }
  co_return redirectFor(path, signedIn, seen);
}

// Returns the trimmed text with its query, or nullopt when it is not a local path under one of the
// return roots.
std::optional<std::string> PostAuthReturn::sanitize(std::string_view text) {
  auto t = trimmedView(text);
  if (t.empty()) return std::nullopt;
  if (t.front() != '/' || t.substr(0, 2) == "//") return std::nullopt;
  // A reference that starts with a single "/" has neither scheme nor authority; what is left
  // to refuse is a text that does not parse (a broken escape).
  if (!validPercentEscapes(t)) return std::nullopt;
  // Only the part before the query or fragment is compared: "/speaking-peer/join?roomId=7" is
  // judged as "/speaking-peer/join" but returned whole.
  auto end = t.find_first_of("?#");
  auto path = t.substr(0, end);
  for (auto root : kReturnRoots) {
    if (pathIsUnder(path, root)) return std::string(t);
  }
  return std::nullopt;
}

// A refused text falls back to the join page, so a location always results. Encoding keeps a "?"
// or "&" of the return path inside the returnTo value.
std::string PostAuthReturn::onboardingLocation(std::string_view text) {
  auto safe = sanitize(text).value_or("/speaking-peer/join");
  return "/?returnTo=" + router::encodeComponent(safe);
}

}  // namespace sorvani::app
