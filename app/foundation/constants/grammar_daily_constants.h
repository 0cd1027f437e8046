#pragma once

#include <string>
#include <string_view>

namespace sorvani::app {

struct GrammarDailyConstants {
  // Minutes of a timed multiple-choice session when the server's level list lacks the level.
  static int qcmTimedMinutesForLevel(std::string_view levelId);
  // The "lang" value of the grammar API for a language code.
  static std::string grammarLangForLocale(std::string_view languageCode);
};

struct VocabConstants {
  // The "lang" value of the vocabulary API: "de", "en", else "fr".
  static std::string langForLocale(std::string_view languageCode);
};

}  // namespace sorvani::app
