/*
 * Builds display text from names, language codes and theme modes; unknown codes and modes get a
 * fallback, not an error.
 */
#include "app/features/settings/domain/settings_labels.h"

#include "app/l10n/app_localizations.h"
#include "app/ui/account/account_text.h"

namespace sorvani::app {

std::string settingsUserDisplayName(std::string_view firstName, std::string_view lastName) {
  // The outer trim removes the joining blank: "" and "Roth" give " Roth", then "Roth". Two empty
  // names give an empty string.
  return trimBlanks(trimBlanks(firstName) + " " + trimBlanks(lastName));
}

std::string settingsUserInitials(std::string_view firstName, std::string_view lastName) {
  // Trimming first keeps a leading blank from becoming the initial.
  auto initials = firstCharacter(trimBlanks(firstName)) + firstCharacter(trimBlanks(lastName));
  if (initials.empty()) return "?";
  return toUpperText(initials);
}

std::string localeDisplayLabel(const AppLocalizations& l10n, std::string_view languageCode) {
  if (languageCode == "de") return l10n.text("settingsLanguageDe");
  if (languageCode == "en") return l10n.text("settingsLanguageEn");
  if (languageCode == "fr") return l10n.text("settingsLanguageFr");
  return std::string(languageCode);
}

std::string themeModeDisplayLabel(const AppLocalizations& l10n, std::string_view mode) {
  if (mode == "light") return l10n.text("settingsThemeLight");
  if (mode == "dark") return l10n.text("settingsThemeDark");
  // An unknown mode ends here too.
  return l10n.text("settingsThemeSystem");
}

}  // namespace sorvani::app
