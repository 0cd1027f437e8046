/*
 * Turns entries into what the widgets show: highlighted text runs, accent colours, icon names,
 * labels and facts. Highlighting goes from lemma to stem to matches to runs. Match positions count
 * UTF-16 units while std::string indexes bytes, so they go to the icu_text functions and not to
 * substr. Colours go from an entry to its accent and from there to an ink that can be read on it.
 */
#include "app/features/vocab/utils/vocab_display_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/features/vocab/utils/vocab_text.h"
#include "app/l10n/icu_text.h"

namespace sorvani::app {

namespace {

// Undoes the sRGB curve for one channel: 0 gives 0 and 255 gives 1, with a straight piece near
// black.
double channel(int v) {
  double c = v / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

std::optional<std::string> vocabLemmaStem(const std::string& lemma) {
  auto t = VocabText::trim(lemma);
  int len = icu_text::utf16Length(t);
  if (len < 3) return std::nullopt;
  // Drops two units but keeps at least three: arbeiten gives arbeit, gehen gives geh, and Tür
  // stays whole. Lemmas under three units have no stem and so are not highlighted.
  int n = std::min(std::max(len - 2, 3), len);
  return icu_text::api().utf16Slice(t, 0, n);
}

std::vector<VocabLemmaMatch> vocabFindLemmaTokens(const std::string& text, const std::string& lemma) {
  std::vector<VocabLemmaMatch> out;
  auto stem = vocabLemmaStem(lemma);
  if (!stem || text.empty()) return out;
  for (auto& m : icu_text::api().findWordsFrom(text, *stem)) out.push_back({m.start, m.end, std::move(m.text)});
  return out;
}

std::optional<VocabLemmaMatch> vocabFindLemmaToken(const std::string& text, const std::string& lemma) {
  auto all = vocabFindLemmaTokens(text, lemma);
  if (all.empty()) return std::nullopt;
  return all.front();
}

// Joined in order, the runs give back the whole text. For Wir gehen heim with a match from 4 to 9
// they are Wir, gehen and heim, the spaces staying with the plain runs. No match gives one plain
// run, even for an empty text.
std::vector<VocabTextRun> vocabHighlightLemma(const std::string& lemma, const std::string& text) {
  std::vector<VocabTextRun> runs;
  if (!text.empty()) {
    const auto& icu = icu_text::api();
    int at = 0;
    for (const auto& m : vocabFindLemmaTokens(text, lemma)) {
      if (m.start > at) runs.push_back({icu.utf16Slice(text, at, m.start), false});
      runs.push_back({m.text, true});
      at = m.end;
    }
    // Runs only after a match; otherwise the fallback below adds the whole text. The huge end
    // index stands for the end of the text.
    if (!runs.empty() && at < icu.utf16Length(text))
      runs.push_back({icu.utf16Slice(text, at, std::numeric_limits<int>::max()), false});
  }
  if (runs.empty()) runs.push_back({text, false});
  return runs;
}

std::string vocabReplaceRange(const std::string& text, int start, int end, const std::string& replacement) {
  return icu_text::api().utf16Replace(text, start, end, replacement);
}

Color VocabStyle::genderAccent(std::optional<VocabGender> gender) {
  // An empty optional equals neither value, so a missing gender falls through to the last colour.
  if (gender == VocabGender::feminine) return Color(0xFFE0457B);
  if (gender == VocabGender::neuter) return Color(0xFF2FAE6B);
  return Color(0xFF2F6FED);
}

Color VocabStyle::posColor(VocabPos pos) {
  switch (pos) {
    case VocabPos::verb: return Color(0xFF7A4DE8);
    case VocabPos::adj: return Color(0xFFFF8A3D);
    case VocabPos::adv: return Color(0xFF17A2B8);
    case VocabPos::prep: return Color(0xFFE0A100);
    case VocabPos::noun:
    case VocabPos::other: break;
  }
  return Color(0xFF2F6FED);
}

Color VocabStyle::entryAccent(const VocabEntry& entry) {
  if (entry.pos == VocabPos::noun) return genderAccent(entry.nounGender());
  return posColor(entry.pos);
}

bool VocabStyle::isDark(Color c) {
  // Relative luminance against the toolkit's usual threshold.
  double l = 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
  // The same as l up to about 0.337. The orange of adjectives has l near 0.40 and counts as light,
  // so onAccent puts dark ink on it.
  return (l + 0.05) * (l + 0.05) <= 0.15;
}

Color VocabStyle::onAccent(Color c) { return isDark(c) ? Color::white() : Color(0xFF002A42); }

std::string VocabStyle::posLabel(const AppLocalizations& l10n, VocabPos pos) {
  switch (pos) {
    case VocabPos::noun: return l10n.text("vocabPosNoun");
    case VocabPos::verb: return l10n.text("vocabPosVerb");
    case VocabPos::adj: return l10n.text("vocabPosAdj");
    case VocabPos::adv: return l10n.text("vocabPosAdv");
    case VocabPos::prep: return l10n.text("vocabPosPrep");
    case VocabPos::other: break;
  }
  return "";
}

const char* VocabStyle::posIcon(VocabPos pos) {
  switch (pos) {
    case VocabPos::verb: return "bolt";
    case VocabPos::adj: return "palette";
    case VocabPos::adv: return "speed";
    case VocabPos::prep: return "fork";
    case VocabPos::noun:
    case VocabPos::other: break;
  }
  return "tag";
}

std::string vocabCaseLabel(const AppLocalizations& l10n, const std::string& caseCode) {
  auto code = VocabText::lower(VocabText::trim(caseCode));
  if (code == "akk") return l10n.text("vocabCaseAkk");
  if (code == "dat") return l10n.text("vocabCaseDat");
  if (code == "gen") return l10n.text("vocabCaseGen");
  if (code == "wechsel") return l10n.text("vocabCaseWechsel");
  // An unknown code is shown as it came, untrimmed, while Akk with a capital or with spaces around
  // it still finds its label.
  return caseCode;
}

bool vocabHasConjugation(const VocabEntry& entry) {
  return entry.pos == VocabPos::verb && entry.conjugation && !entry.conjugation->isEmpty();
}

std::vector<VocabFact> vocabFactsFor(const AppLocalizations& l10n, const VocabEntry& e) {
  std::vector<VocabFact> out;
  // A missing value adds no fact, and the order of the calls below is the order of the chips.
  auto add = [&](const char* key, const std::optional<std::string>& value) {
    if (value) out.push_back({l10n.text(key), value});
  };
  switch (e.pos) {
    case VocabPos::noun: add("vocabFactPlural", e.plural); break;
    case VocabPos::verb:
      add("vocabFactAuxiliary", e.auxiliary);
      // Separable is a fact without a value; unset and false both leave it out.
      if (e.separable == true) out.push_back({l10n.text("vocabFactSeparable"), std::nullopt});
      add("vocabFactPartizip", e.partizipIi);
      break;
    case VocabPos::adj:
      add("vocabFactComparative", e.comparative);
      add("vocabFactSuperlative", e.superlative);
      break;
    case VocabPos::prep:
      if (e.governsCase) out.push_back({l10n.text("vocabFactGoverns"), vocabCaseLabel(l10n, *e.governsCase)});
      break;
    case VocabPos::adv:
    case VocabPos::other: break;
  }
  return out;
}

}  // namespace sorvani::app
