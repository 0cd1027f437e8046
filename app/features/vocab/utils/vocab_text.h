#pragma once
// Text normalisation of the vocabulary. Texts are UTF-8; "the first character" is the
// first UTF-16 code unit, and comparisons are in UTF-16 code-unit order, so that the
// rules give the same result whatever the text holds.

#include <optional>
#include <string>
#include <string_view>

namespace sorvani::app {

struct VocabText {
  // Trimmed, every run of white space replaced by one blank.
  static std::string collapse(std::string_view text);
  // Collapsed, first code unit in upper case.
  static std::string capitalize(std::string_view text);
  // Collapsed, first code unit in lower case.
  static std::string lowerFirst(std::string_view text);
  static std::string lemma(std::string_view text, bool isNoun);
  // The article trimmed and lower-cased when not empty; else derived from the gender.
  static std::optional<std::string> article(const std::optional<std::string>& article,
                                            const std::optional<std::string>& gender);
  // 0..7 for the known person keys, 8 otherwise.
  static int personRank(std::string_view key);
  // Lower case with umlauts folded and "ß" as "ss".
  static std::string sortKey(std::string_view text);

  // Helpers the other rules share.
  static std::string lower(std::string_view text);
  static std::string upper(std::string_view text);
  static std::string trim(std::string_view text);
  static bool isBlank(std::string_view text) { return trim(text).empty(); }
  // -1, 0, 1 in UTF-16 code-unit order.
  static int compareCodeUnits(std::string_view a, std::string_view b);
  // Length in UTF-16 code units.
  static int length(std::string_view text);
};

}  // namespace sorvani::app
