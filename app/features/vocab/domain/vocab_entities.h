#pragma once
// The vocabulary's records: the week, one word, its senses and its conjugation, with the
// parts of speech, the learner's statuses and the noun genders. Values only.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/storage/store_support.h"

namespace sorvani::app {

enum class VocabPos { noun, verb, adj, adv, prep, other };
const char* vocabPosId(VocabPos pos);
// Exact (case-sensitive) match of an id, else other.
VocabPos vocabPosFromId(const std::optional<std::string>& id);

enum class VocabStatus { learning, known };
const char* vocabStatusId(VocabStatus status);
std::optional<VocabStatus> vocabStatusFromId(const std::optional<std::string>& id);

enum class VocabGender { masculine, feminine, neuter };
// "der", "die", "das" after trimming and lower-casing; anything else gives none.
std::optional<VocabGender> vocabGenderFromArticle(const std::optional<std::string>& article);

struct VocabSense {
  int sortOrder = 0;
  std::string meaningFr;
  std::optional<std::string> meaningEn;
  std::string exampleDe;
  std::optional<std::string> exampleFr;
  std::optional<std::string> exampleEn;
  std::optional<std::string> noteFr;
  std::optional<std::string> noteEn;
  bool isLocalized = false;
  std::optional<std::string> meaning;
  std::optional<std::string> exampleGloss;
  std::optional<std::string> note;

  // The texts shown for an app language ("de", "en" or "fr").
  std::string meaningFor(const std::string& languageCode) const;
  std::optional<std::string> exampleTranslationFor(const std::string& languageCode) const;
  std::optional<std::string> noteFor(const std::string& languageCode) const;

  bool operator==(const VocabSense&) const = default;
};

// Person key -> form, in display order.
using VocabFormTable = std::vector<std::pair<std::string, std::string>>;

struct VocabConjugation {
  VocabFormTable praesens;
  VocabFormTable praeteritum;
  VocabFormTable perfekt;
  VocabFormTable konjunktivIi;
  VocabFormTable imperativ;

  bool isEmpty() const {
    return praesens.empty() && praeteritum.empty() && perfekt.empty() && konjunktivIi.empty() && imperativ.empty();
  }
  bool operator==(const VocabConjugation&) const = default;
};

struct VocabEntry {
  std::string id;
  std::string lemma;
  VocabPos pos = VocabPos::other;
  std::optional<std::string> article;
  std::optional<std::string> gender;
  std::optional<std::string> plural;
  std::optional<std::string> cefrLevel;
  std::optional<std::string> auxiliary;
  std::optional<bool> separable;
  std::optional<std::string> partizipIi;
  std::optional<std::string> comparative;
  std::optional<std::string> superlative;
  std::optional<std::string> governsCase;
  std::vector<VocabSense> senses;
  std::optional<VocabConjugation> conjugation;
  std::optional<VocabStatus> progressStatus;

  // A status can be set, never cleared, this way.
  VocabEntry copyWith(std::optional<VocabStatus> status) const {
    VocabEntry e = *this;
    if (status) e.progressStatus = status;
    return e;
  }
  // The first sense's example when it is not blank.
  std::optional<std::string> primaryExampleDe() const;
  std::optional<VocabGender> nounGender() const { return vocabGenderFromArticle(article); }

  bool operator==(const VocabEntry&) const = default;
};

struct VocabOfTheWeek {
  int modelltestNumber = 0;
  std::string title;
  std::optional<DateTime> periodStart;
  std::optional<DateTime> periodEnd;
  std::vector<VocabEntry> nouns;
  std::vector<VocabEntry> verbs;
  std::vector<VocabEntry> adjectives;
  std::vector<VocabEntry> adverbs;
  std::vector<VocabEntry> prepositions;

  // Nouns, verbs, adjectives, adverbs, prepositions.
  std::vector<VocabEntry> all() const;
  // The list of a part of speech; other has none.
  const std::vector<VocabEntry>* listOf(VocabPos pos) const;
  bool isEmpty() const {
    return nouns.empty() && verbs.empty() && adjectives.empty() && adverbs.empty() && prepositions.empty();
  }
  // Entries named in `progress` take that status; the others keep theirs.
  VocabOfTheWeek withProgress(const std::vector<std::pair<std::string, VocabStatus>>& progress) const;

  bool operator==(const VocabOfTheWeek&) const = default;
};

}  // namespace sorvani::app
