#pragma once
// Small pure helpers the vocabulary screens and the quiz generator share: the word of an
// entry inside its example, the accent of a word and the text colour on it, case labels,
// part-of-speech labels and the grammar facts of a word.

#include <optional>
#include <string>
#include <vector>

#include "app/l10n/app_localizations.h"
#include "app/foundation/theme/color.h"
#include "app/features/vocab/domain/vocab_entities.h"

namespace sorvani::app {

// A match inside a text: offsets in UTF-16 code units and the matched text.
struct VocabLemmaMatch {
  int start = 0;
  int end = 0;
  std::string text;
  bool operator==(const VocabLemmaMatch&) const = default;
};

// The stem of a lemma (first length - 2 code units, at least 3); none below 3 code units.
std::optional<std::string> vocabLemmaStem(const std::string& lemma);
// The first word of `text` that begins with the lemma's stem (ignoring case, not inside a word).
std::optional<VocabLemmaMatch> vocabFindLemmaToken(const std::string& text, const std::string& lemma);
std::vector<VocabLemmaMatch> vocabFindLemmaTokens(const std::string& text, const std::string& lemma);

// One run of the highlighted example; the caller styles it.
struct VocabTextRun {
  std::string text;
  bool highlighted = false;
  bool operator==(const VocabTextRun&) const = default;
};
// Runs covering the whole text, the matches of the lemma marked; one plain run otherwise.
std::vector<VocabTextRun> vocabHighlightLemma(const std::string& lemma, const std::string& text);
// `text` with the UTF-16 range [start, end) replaced.
std::string vocabReplaceRange(const std::string& text, int start, int end, const std::string& replacement);

struct VocabStyle {
  static Color entryAccent(const VocabEntry& entry);
  static Color genderAccent(std::optional<VocabGender> gender);
  static Color posColor(VocabPos pos);
  // White on a colour that counts as dark, else the dark blue #002A42.
  static Color onAccent(Color color);
  static bool isDark(Color color);
  // Plural label of a part of speech; "" for other.
  static std::string posLabel(const AppLocalizations& l10n, VocabPos pos);
  // The outline icon of a part of speech.
  static const char* posIcon(VocabPos pos);
};

// "akk", "dat", "gen", "wechsel" (trimmed, any case) in the screen's language; the code
// unchanged otherwise.
std::string vocabCaseLabel(const AppLocalizations& l10n, const std::string& caseCode);
bool vocabHasConjugation(const VocabEntry& entry);

struct VocabFact {
  std::string label;
  std::optional<std::string> value;
  bool operator==(const VocabFact&) const = default;
};
std::vector<VocabFact> vocabFactsFor(const AppLocalizations& l10n, const VocabEntry& entry);

// The texts of the vocabulary screens are chosen by the screen's language.
inline std::string vocabText(const AppLocalizations& l10n, std::string_view key) { return l10n.text(key); }

}  // namespace sorvani::app
