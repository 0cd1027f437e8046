#pragma once
// The app's one router: the route table, its global guard and the root navigator.

#include <memory>

#include "sorvani/container/container.h"
#include "sorvani/router/router.h"
#include "sorvani/router/router_view.h"

namespace sorvani::app {

// Every route of the app, in matching order. `container` reaches the shell and the guard.
std::vector<router::RouteBase> buildAppRoutes(container::Container* container);
router::RouterConfig buildAppRouterConfig(container::Container* container);

// Owns the router for the life of the container.
extern const container::Provider<std::shared_ptr<router::Router>> appRouterProvider;

// The root navigator (the view that shows the app's router) and its router; null before
// the root has been built. Code without a screen of its own navigates through these.
router::RouterView* rootNavigator();
router::Router* rootRouter();

// Route names used by code outside the table.
namespace routes {
inline constexpr const char* onboarding = "onboarding";
inline constexpr const char* home = "home";
inline constexpr const char* listening = "listening";
inline constexpr const char* reading = "reading";
inline constexpr const char* sprachbausteine = "sprachbausteine";
inline constexpr const char* vocabHome = "vocabHome";
inline constexpr const char* exams = "exams";
}  // namespace routes

// Reads a whole number the way the tip route does: 0 when the text is not one.
long long parseWholeNumberOrZero(const std::string& text);

}  // namespace sorvani::app
