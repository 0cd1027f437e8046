#pragma once
// Display labels of the settings and of the peer rooms' local participant.

#include <string>
#include <string_view>

namespace sorvani::app {

class AppLocalizations;

// "First Last", trimmed, without a stray blank when one part is missing.
std::string settingsUserDisplayName(std::string_view firstName, std::string_view lastName);
// First letters of both names upper-cased; "?" when both are empty.
std::string settingsUserInitials(std::string_view firstName, std::string_view lastName);
// The language's name in the interface language; another code is returned as it is.
std::string localeDisplayLabel(const AppLocalizations& l10n, std::string_view languageCode);
// "light", "dark" or "system" by name in the interface language.
std::string themeModeDisplayLabel(const AppLocalizations& l10n, std::string_view mode);

}  // namespace sorvani::app
