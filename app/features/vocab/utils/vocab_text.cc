/*
 * Brings vocabulary texts into one form, leaving the Unicode work to icu_text and keeping the
 * German rules here: capital nouns, the article from the gender, the order of persons. The
 * functions hold no state, so they can be called in any order.
 */
#include "app/features/vocab/utils/vocab_text.h"

#include <array>

#include "app/l10n/icu_text.h"

namespace sorvani::app {

std::string VocabText::trim(std::string_view text) { return icu_text::trim(text); }

std::string VocabText::collapse(std::string_view text) { return icu_text::collapse(text); }

std::string VocabText::capitalize(std::string_view text) { return icu_text::firstUnitCased(text, true); }

std::string VocabText::lowerFirst(std::string_view text) { return icu_text::firstUnitCased(text, false); }

std::string VocabText::lemma(std::string_view text, bool isNoun) {
  return isNoun ? capitalize(text) : lowerFirst(text);
}

std::string VocabText::lower(std::string_view text) { return icu_text::lower(text); }

std::string VocabText::upper(std::string_view text) { return icu_text::upper(text); }

// A non-blank article wins over the gender and is not checked against it: " Der " gives "der". A
// blank article falls through, so "  " with the gender "F" gives "die"; an unknown gender gives
// none.
std::optional<std::string> VocabText::article(const std::optional<std::string>& article,
                                              const std::optional<std::string>& gender) {
  if (article) {
    auto a = lower(trim(*article));
    if (!a.empty()) return a;
  }
  if (!gender) return std::nullopt;
  auto g = lower(trim(*gender));
  if (g == "mask" || g == "m" || g == "der" || g == "masculine") return "der";
  if (g == "fem" || g == "f" || g == "die" || g == "feminine") return "die";
  if (g == "neutr" || g == "n" || g == "das" || g == "neuter") return "das";
  return std::nullopt;
}

int VocabText::personRank(std::string_view key) {
  static constexpr std::array<std::string_view, 8> kOrder = {"ich", "du",      "er_sie_es", "wir",
                                                             "ihr", "sie_Sie", "sie",       "Sie"};
  // The match is exact, since "sie" (6) and "Sie" (7) differ only in case. The fallback 8 equals
  // the array's size, so a new key means raising it too.
  for (std::size_t i = 0; i < kOrder.size(); ++i) {
    if (kOrder[i] == key) return static_cast<int>(i);
  }
  return 8;
}

std::string VocabText::sortKey(std::string_view text) { return icu_text::api().sortKey(text); }

int VocabText::compareCodeUnits(std::string_view a, std::string_view b) {
  return icu_text::api().compareCodeUnits(a, b);
}

int VocabText::length(std::string_view text) { return icu_text::utf16Length(text); }

}  // namespace sorvani::app
