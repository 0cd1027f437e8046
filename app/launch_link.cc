/*
 * Turns links given to the app into routes, and holds a route back while the current page has work
 * on it. At launch, launchRoute takes the first argument that routeOfLaunchLink accepts. In a
 * running app, followHandedOverLink puts the route into a single slot, and each router change
 * tries that slot again until the current route no longer holds work. A newer link replaces one
 * still waiting.
 */
#include "app/launch_link.h"

#include <cctype>

#include "app/features/speaking_peer/domain/peer_protocol.h"
#include "sorvani/async/stream.h"
#include "sorvani/router/router.h"
#include "sorvani/router/uri.h"

namespace sorvani::app {

namespace {

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

bool endsWith(std::string_view s, std::string_view e) {
  return s.size() >= e.size() && s.substr(s.size() - e.size()) == e;
}

// The prefix must be given in lower case, since only the text is folded.
bool caseStartsWith(std::string_view s, std::string_view p) {
  if (s.size() < p.size()) return false;
  for (std::size_t i = 0; i < p.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != p[i]) return false;
  return true;
}

}  // namespace

std::optional<std::string> routeOfLaunchLink(std::string_view arg) {
  // A room join link: the join page with the checked room id, nothing else of the link.
  if (auto join = peer::toJoinLocation(arg)) return join;
  std::string_view rest;
  bool web = false;
  if (caseStartsWith(arg, "zarn://")) {
    rest = arg.substr(7);  // the host is the first segment: "verify-email?token=…"
  } else if (caseStartsWith(arg, "zarn:")) {
    rest = arg.substr(5);
  } else if (caseStartsWith(arg, "https://") || caseStartsWith(arg, "http://")) {
    rest = arg.substr(arg.find("//") + 2);
    const auto slash = rest.find_first_of("/?#");
    // Drops the host; an address without a path leaves nothing and ends as no route.
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    web = true;
  } else if (startsWith(arg, "/")) {
    rest = arg;
  } else {
    return std::nullopt;
  }
  while (startsWith(rest, "/")) rest.remove_prefix(1);
  const auto loc = router::Location::parse("/" + std::string(rest));
  const std::string path = router::normalizePath(loc.path);
  // A web address may sit under a prefix of the web app; the app's own links may not.
  auto is = [&](std::string_view route) { return web ? endsWith(path, route) : path == route; };
  if (is("/verify-email")) {
    const auto token = loc.queryValue("token");
    if (!token || token->empty()) return std::string("/verify-email");
    // Builds the location anew, so only the token is carried over from the query.
    return router::buildLocation("/verify-email", {{"token", *token}});
  }
  if (is("/reset-password")) return std::string("/reset-password");
  return std::nullopt;
}

std::optional<std::string> launchRoute(const std::vector<std::string>& arguments) {
  for (const auto& a : arguments)
    if (auto r = routeOfLaunchLink(a)) return r;
  return std::nullopt;
}

const std::set<std::string>& routesHoldingWork() {
  static const std::set<std::string> names = {
      "listeningExercise",       "speakingExercise",    "readingExercise",   "writingPrep",     "writingExercise",
      "sprachbausteineExercise", "examsModuleExercise", "examDayBlock",      "examDaySpeaking", "speakingPeerCall",
      "speakingVessaLive",       "vocabQuiz",           "grammarQcmExercise"};
  return names;
}

// A route without a name counts as free of work.
bool holdsWork(const router::RouteState& state) { return state.name && routesHoldingWork().count(*state.name) > 0; }

namespace {

// The one link waiting for the learner to leave a page with work; lives as long as the process.
struct HeldLink {
  router::Router* router = nullptr;
  std::optional<std::string> route;
  async::Subscription changes;
};

HeldLink& held() {
  // Never deleted, so no destructor cancels the subscription while the process exits.
  static auto* h = new HeldLink;
  return *h;
}

void followHeldIfFree() {
  auto& h = held();
  if (!h.router || !h.route || holdsWork(h.router->currentState())) return;
  auto route = std::move(*h.route);
  // The slot is emptied before go, so a listener call set off by that navigation finds nothing
  // left to follow.
  h.route.reset();
  h.router->go(std::move(route));
}

}  // namespace

void followHandedOverLink(router::Router& router, std::string route, const std::function<void()>& onHeld) {
  auto& h = held();
  if (h.router != &router) {
    // The old subscription ends before the new router is stored, leaving one listener at a time.
    h.changes.cancel();
    h.router = &router;
    h.changes = router.listen([] { followHeldIfFree(); });
  }
  h.route = std::move(route);
  followHeldIfFree();
  // A route still in the slot after the attempt was held back, and only then is the caller told.
  if (h.route && onHeld) onHeld();
}

}  // namespace sorvani::app
