#pragma once
// Links handed to the app when it is launched (the desktop passes a "zarn:" address or the
// mailed web address as an argument): which of the app's routes they open.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvani::app {

// The route of one argument: "zarn://verify-email?token=t", "zarn:/verify-email?token=t",
// "https://<host>/…/verify-email?token=t" or "/verify-email?token=t" give
// "/verify-email?token=t"; the same for "/reset-password" (which takes no query). Anything
// else, other routes included, gives none: a link from outside opens only these two.
std::optional<std::string> routeOfLaunchLink(std::string_view argument);

// The first argument that is such a link.
std::optional<std::string> launchRoute(const std::vector<std::string>& arguments);

}  // namespace sorvani::app
