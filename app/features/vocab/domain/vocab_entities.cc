/*
 * Converts parts of speech, statuses and articles between text and enum, picks a sense's texts for
 * an app language, and lays statuses over a week. Unknown text does not fail: it becomes the part
 * of speech "other", or no status or gender. The functions change none of their inputs;
 * withProgress works on a copy of the week.
 */
#include "app/features/vocab/domain/vocab_entities.h"

#include "app/features/vocab/utils/vocab_text.h"

namespace sorvani::app {

const char* vocabPosId(VocabPos pos) {
  switch (pos) {
    case VocabPos::noun: return "noun";
    case VocabPos::verb: return "verb";
    case VocabPos::adj: return "adj";
    case VocabPos::adv: return "adv";
    case VocabPos::prep: return "prep";
    case VocabPos::other: break;
  }
  return "other";
}

VocabPos vocabPosFromId(const std::optional<std::string>& id) {
  if (!id) return VocabPos::other;
  // Compares against vocabPosId, so the spellings exist in one place. A new part of speech must be
  // added to this list, or its id is read as other.
  for (auto p : {VocabPos::noun, VocabPos::verb, VocabPos::adj, VocabPos::adv, VocabPos::prep}) {
    if (*id == vocabPosId(p)) return p;
  }
  return VocabPos::other;
}

const char* vocabStatusId(VocabStatus status) { return status == VocabStatus::known ? "known" : "learning"; }

// An unknown id gives no status, so callers can skip it and keep the status a word already has.
std::optional<VocabStatus> vocabStatusFromId(const std::optional<std::string>& id) {
  if (!id) return std::nullopt;
  if (*id == "learning") return VocabStatus::learning;
  if (*id == "known") return VocabStatus::known;
  return std::nullopt;
}

std::optional<VocabGender> vocabGenderFromArticle(const std::optional<std::string>& article) {
  if (!article) return std::nullopt;
  auto a = VocabText::lower(VocabText::trim(*article));
  if (a == "der") return VocabGender::masculine;
  if (a == "die") return VocabGender::feminine;
  if (a == "das") return VocabGender::neuter;
  return std::nullopt;
}

namespace {
bool notBlank(const std::optional<std::string>& s) { return s && !VocabText::isBlank(*s); }
}  // namespace

// A localized sense ignores the language code, since its text already came in the requested
// language. Otherwise "en" takes the English text unless it is missing or blank, and any other
// code, "de" included, gets the French.
std::string VocabSense::meaningFor(const std::string& languageCode) const {
  if (isLocalized) return meaning.value_or("");
  if (languageCode == "en" && notBlank(meaningEn)) return *meaningEn;
  return meaningFr;
}

std::optional<std::string> VocabSense::exampleTranslationFor(const std::string& languageCode) const {
  // A localized sense without a gloss gives none; it does not fall back to the French example.
  if (isLocalized) return exampleGloss;
  if (languageCode == "en" && notBlank(exampleEn)) return exampleEn;
  return exampleFr;
}

std::optional<std::string> VocabSense::noteFor(const std::string& languageCode) const {
  if (isLocalized) return note;
  if (languageCode == "en" && notBlank(noteEn)) return noteEn;
  return noteFr;
}

std::optional<std::string> VocabEntry::primaryExampleDe() const {
  // Only the first sense counts, even if a later one has an example. The mapper sorts senses by
  // sortOrder, so this is the lowest.
  if (senses.empty() || VocabText::isBlank(senses.front().exampleDe)) return std::nullopt;
  return senses.front().exampleDe;
}

std::vector<VocabEntry> VocabOfTheWeek::all() const {
  std::vector<VocabEntry> out;
  out.reserve(nouns.size() + verbs.size() + adjectives.size() + adverbs.size() + prepositions.size());
  for (const auto* l : {&nouns, &verbs, &adjectives, &adverbs, &prepositions})
    out.insert(out.end(), l->begin(), l->end());
  return out;
}

// The pointer leads into this week, so it must not be used after the week is destroyed or
// replaced.
const std::vector<VocabEntry>* VocabOfTheWeek::listOf(VocabPos pos) const {
  switch (pos) {
    case VocabPos::noun: return &nouns;
    case VocabPos::verb: return &verbs;
    case VocabPos::adj: return &adjectives;
    case VocabPos::adv: return &adverbs;
    case VocabPos::prep: return &prepositions;
    case VocabPos::other: break;
  }
  return nullptr;
}

VocabOfTheWeek VocabOfTheWeek::withProgress(const std::vector<std::pair<std::string, VocabStatus>>& progress) const {
  VocabOfTheWeek w = *this;
  auto apply = [&](std::vector<VocabEntry>& list) {
    for (auto& e : list) {
      for (const auto& [id, status] : progress) {
        if (id == e.id) {
          e = e.copyWith(status);
          // The first match wins if an id occurs twice. Ids that are not in the week have no
          // effect.
          break;
        }
      }
    }
  };
  for (auto* l : {&w.nouns, &w.verbs, &w.adjectives, &w.adverbs, &w.prepositions}) apply(*l);
  return w;
}

}  // namespace sorvani::app
