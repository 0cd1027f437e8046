/*
 * Maps a level to the minutes of a timed quiz, with 5 for any unknown level, and a locale's
 * language code to one of three content languages.
 */
#include "app/foundation/constants/grammar_daily_constants.h"

#include <algorithm>
#include <cctype>

namespace sorvani::app {

namespace {
// Trims and lowercases before comparing, so " DE " gives "de"; anything but "de" or "en", an empty
// code included, gives "fr".
std::string contentLang(std::string_view code) {
  std::string s(code);
  auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  if (s == "de" || s == "en") return s;
  return "fr";
}
}  // namespace

int GrammarDailyConstants::qcmTimedMinutesForLevel(std::string_view levelId) {
  if (levelId == "2") return 7;
  if (levelId == "3") return 10;
  return 5;
}

std::string GrammarDailyConstants::grammarLangForLocale(std::string_view languageCode) {
  return contentLang(languageCode);
}

std::string VocabConstants::langForLocale(std::string_view languageCode) { return contentLang(languageCode); }

}  // namespace sorvani::app
