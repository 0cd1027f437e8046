#include "app/ui/widgets/zr_l10n.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/l10n/app_localizations.h"

namespace sorvani::app {

// The kit follows the app's scope: one language for every screen.
std::string zrLanguageCode() { return AppScope::instance().languageCode(); }

const AppLocalizations& zrL10n() { return AppScope::instance().l10n(); }

std::string zrText(std::string_view key) { return zrL10n().text(key); }

async::Subscription onZrLanguageChanged(std::function<void()> fn) {
  return AppScope::instance().onLanguageChanged(std::move(fn));
}

}  // namespace sorvani::app
