#pragma once
// Links handed to the app when it is launched (the desktop passes a "zarn:" address or the
// mailed web address as an argument): which of the app's routes they open.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sorvani::router {
class Router;
struct RouteState;
}  // namespace sorvani::router

namespace sorvani::app {

// The route of one argument: "zarn://verify-email?token=t", "zarn:/verify-email?token=t",
// "https://<host>/…/verify-email?token=t" or "/verify-email?token=t" give
// "/verify-email?token=t"; the same for "/reset-password" (which takes no query). Anything
// else, other routes included, gives none: a link from outside opens only these two.
std::optional<std::string> routeOfLaunchLink(std::string_view argument);

// The first argument that is such a link.
std::optional<std::string> launchRoute(const std::vector<std::string>& arguments);

// The routes whose page holds work in progress that leaving throws away (a typed text, chosen
// answers, a running clock or call): a link that reaches the running app waits while one shows.
const std::set<std::string>& routesHoldingWork();
bool holdsWork(const router::RouteState& state);

// Opens `route` (a link handed to the running app) as the learner's own navigation may: at once,
// unless the visible page holds work; then the link waits (a newer one takes its place) until the
// learner has left that page, and `onHeld` is told once per link that waits.
void followHandedOverLink(router::Router& router, std::string route, const std::function<void()>& onHeld = {});

}  // namespace sorvani::app
