#pragma once
// The language of the kit's own texts: the app scope's language (AppScope), in short.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "app/core/localization/app_localizations.h"
#include "sorvani/async/stream.h"

namespace sorvani::app {



const std::string& zrLanguageCode();
void setZrLanguageCode(const std::string& code);  // "de", "en" or "fr" (others read as "de")
const AppLocalizations& zrL10n();
std::string zrText(std::string_view key);
[[nodiscard]] async::Subscription onZrLanguageChanged(std::function<void()> fn);

}  // namespace sorvani::app
