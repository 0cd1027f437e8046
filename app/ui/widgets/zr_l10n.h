#pragma once
// The language of the kit's own texts: the app's language (localeProvider through AppScope), in short.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "app/l10n/app_localizations.h"
#include "sorvani/async/stream.h"

namespace sorvani::app {

std::string zrLanguageCode();  // "de", "en" or "fr"
const AppLocalizations& zrL10n();
std::string zrText(std::string_view key);
[[nodiscard]] async::Subscription onZrLanguageChanged(std::function<void()> fn);

}  // namespace sorvani::app
