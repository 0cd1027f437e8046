/*
 * Turns a result page's module and part identifiers into a skill and a part number and pushes the
 * "prepTips" route for them on the root router. With no target or no router, an information snack
 * bar is shown instead.
 */
#include "app/ui/utils/prep_tips_navigation.h"

#include <climits>

#include "app/ui/router/app_router.h"
#include "app/foundation/providers/prep_tips_providers.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_snack_bar.h"

namespace sorvani::app {

std::optional<std::pair<std::string, int>> PrepTipsNavigation::targetFor(const std::string& moduleId,
                                                                         const std::string& partId) {
  auto skill = PrepTipsSkills::fromModuleId(moduleId);
  long long teil = parseWholeNumberOrZero(partId);
  // The range is checked before the narrowing cast: a parsed 3 passes, while 0 or 2147483648 gives
  // no target.
  if (!skill || teil <= 0 || teil > INT_MAX) return std::nullopt;
  return std::make_pair(*skill, static_cast<int>(teil));
}

void PrepTipsNavigation::openForModule(Gtk::Widget* context, const std::string& moduleId, const std::string& partId) {
  auto target = targetFor(moduleId, partId);
  auto* router = rootRouter();
  if (!target || !router) {
    ZrSnackBar::showInfo(context, zrText("prepTipsUnavailable"));
    return;
  }
  (void)router->pushNamed("prepTips", {{"skill", target->first}, {"teil", std::to_string(target->second)}});
}

}  // namespace sorvani::app
