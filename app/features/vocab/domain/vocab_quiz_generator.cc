/*
 * Builds a quiz round by walking the words repeatedly and taking one unused question kind per word
 * on each walk, until the round is full or a walk adds nothing. Round holds the state of a single
 * generate call: the questions so far, the pairs of word and kind already used, and the candidates
 * and example tokens cached by word id. The pool is exhausted before other entries are asked. All
 * shuffles draw from the caller's generator, so adding or moving one changes what a given seed
 * produces.
 */
#include "app/features/vocab/domain/vocab_quiz_generator.h"

#include <algorithm>
#include <map>
#include <optional>

#include "app/features/vocab/utils/vocab_display_helpers.h"
#include "app/features/vocab/utils/vocab_text.h"

namespace sorvani::app {

// The names also form the keys of used questions and the ends of the "vocabAsk_" text keys, so
// renaming one means renaming its text. A value outside the enum gives the empty string.
const char* vocabQuestionKindName(VocabQuestionKind kind) {
  switch (kind) {
    case VocabQuestionKind::meaningOfWord: return "meaningOfWord";
    case VocabQuestionKind::wordOfMeaning: return "wordOfMeaning";
    case VocabQuestionKind::article: return "article";
    case VocabQuestionKind::plural: return "plural";
    case VocabQuestionKind::auxiliary: return "auxiliary";
    case VocabQuestionKind::partizip: return "partizip";
    case VocabQuestionKind::governedCase: return "governedCase";
    case VocabQuestionKind::comparative: return "comparative";
    case VocabQuestionKind::cloze: return "cloze";
  }
  return "";
}

namespace {

using Entries = std::vector<VocabEntry>;
using ValueFn = std::function<std::optional<std::string>(const VocabEntry&)>;

std::optional<std::string> nonBlank(const std::optional<std::string>& v) {
  if (!v) return std::nullopt;
  auto t = VocabText::trim(*v);
  if (t.empty()) return std::nullopt;
  return t;
}

std::optional<VocabLemmaMatch> exampleToken(const VocabEntry& e) {
  auto ex = e.primaryExampleDe();
  if (!ex) return std::nullopt;
  return vocabFindLemmaToken(*ex, e.lemma);
}

// Refers to the caller's generator, label function and entries, so it must not outlive them. It is
// filled as an aggregate, which ties the field order to the braces in generate.
struct Round {
  std::mt19937& random;
  const VocabCaseLabelFn& caseLabel;
  const Entries& all;
  std::vector<VocabQuestion> questions;
  std::set<std::string> used;
  std::optional<VocabQuestionKind> previous;
  std::map<std::string, std::vector<VocabQuestion>> candidates;
  // The example token of a word, found once per round (a pattern match per word).
  std::map<std::string, std::optional<VocabLemmaMatch>> tokens;

  // A word without a match is cached as an empty optional, so its search is not repeated either.
  // The reference survives later insertions because std::map does not move its elements.
  const std::optional<VocabLemmaMatch>& tokenOf(const VocabEntry& e) {
    auto it = tokens.find(e.id);
    if (it == tokens.end()) it = tokens.emplace(e.id, exampleToken(e)).first;
    return it->second;
  }

  template <class T>
  void shuffle(std::vector<T>& v) {
    std::shuffle(v.begin(), v.end(), random);
  }

  // Shuffling the two groups apart keeps unplayed words in front: with B played, the words A, B, C
  // give A and C in either order, then B.
  Entries order(const Entries& entries, const std::set<std::string>& played) {
    Entries fresh, old;
    for (const auto& e : entries) (played.contains(e.id) ? old : fresh).push_back(e);
    shuffle(fresh);
    shuffle(old);
    fresh.insert(fresh.end(), old.begin(), old.end());
    return fresh;
  }

  // Filters a shuffled copy of the other words, so the choice varies while words of the entry's
  // own part of speech stay ahead. That order matters because built cuts the list and keeps its
  // front.
  std::vector<std::string> distractors(const VocabEntry& entry, const Entries& others, const ValueFn& value,
                                       const std::string& right, bool samePosOnly,
                                       const std::function<bool(const VocabEntry&)>& accept = {}) {
    // The right answer is in the set from the start, so it cannot return as a wrong option. For
    // "Hund", the values "hund ", "Katze" and "katze" leave just one spelling of Katze.
    std::set<std::string> seen{VocabText::lower(VocabText::trim(right))};
    std::vector<std::string> first, second;
    Entries shuffled = others;
    shuffle(shuffled);
    for (const auto& o : shuffled) {
      if (samePosOnly && o.pos != entry.pos) continue;
      if (accept && !accept(o)) continue;
      auto v = value(o);
      if (!v || VocabText::isBlank(*v)) continue;
      auto t = VocabText::trim(*v);
      if (!seen.insert(VocabText::lower(t)).second) continue;
      (o.pos == entry.pos ? first : second).push_back(t);
    }
    first.insert(first.end(), second.begin(), second.end());
    return first;
  }

  std::optional<VocabQuestion> built(const VocabEntry& e, VocabQuestionKind kind, std::string prompt, std::string right,
                                     std::vector<std::string> ds, std::optional<std::string> sentence = std::nullopt) {
    if (ds.size() < VocabQuizGenerator::kMinDistractors) return std::nullopt;
    if (ds.size() > VocabQuizGenerator::kMaxDistractors) ds.resize(VocabQuizGenerator::kMaxDistractors);
    std::vector<std::string> options{right};
    options.insert(options.end(), ds.begin(), ds.end());
    // Positions are shuffled instead of texts so that the right answer, position 0, can be found
    // again. With idx as 2, 0, 1 the options are the second distractor, the right answer and the
    // first distractor, and correctIndex is 1.
    std::vector<int> idx(options.size());
    for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<int>(i);
    shuffle(idx);
    VocabQuestion q;
    q.entry = e;
    q.kind = kind;
    q.prompt = std::move(prompt);
    q.sentence = std::move(sentence);
    for (std::size_t i = 0; i < idx.size(); ++i) {
      q.options.push_back(options[static_cast<std::size_t>(idx[i])]);
      if (idx[i] == 0) q.correctIndex = static_cast<int>(i);
    }
    return q;
  }

  // For closed sets of answers: the options keep their given order and need no other words, so
  // even a single entry can be asked.
  VocabQuestion fixed(const VocabEntry& e, VocabQuestionKind kind, std::vector<std::string> options, int correct) {
    VocabQuestion q;
    q.entry = e;
    q.kind = kind;
    q.prompt = e.lemma;
    q.options = std::move(options);
    q.correctIndex = correct;
    return q;
  }

  // Yields at most one question per kind, and pass relies on that because it tracks used questions
  // by word id and kind alone.
  std::vector<VocabQuestion> buildCandidates(const VocabEntry& e) {
    Entries others;
    for (const auto& o : all) {
      if (o.id != e.id) others.push_back(o);
    }
    std::vector<VocabQuestion> out;
    auto push = [&](std::optional<VocabQuestion> q) {
      if (q) out.push_back(std::move(*q));
    };
    const auto meaning = VocabQuizGenerator::meaningOf(e);
    const auto display = VocabQuizGenerator::displayFormOf(e);
    if (meaning) {
      push(built(e, VocabQuestionKind::meaningOfWord, display, *meaning,
                 distractors(e, others, VocabQuizGenerator::meaningOf, *meaning, false)));
      push(built(
          e, VocabQuestionKind::wordOfMeaning, *meaning, display,
          distractors(
              e, others,
              [](const VocabEntry& o) { return std::optional<std::string>(VocabQuizGenerator::displayFormOf(o)); },
              display, false)));
    }
    if (e.pos == VocabPos::noun && e.article) {
      const std::vector<std::string> arts{"der", "die", "das"};
      auto a = VocabText::lower(VocabText::trim(*e.article));
      // An article outside the list gives no question; " Die " is trimmed and lowered to "die" and
      // gives index 1.
      auto it = std::find(arts.begin(), arts.end(), a);
      if (it != arts.end())
        out.push_back(fixed(e, VocabQuestionKind::article, arts, static_cast<int>(it - arts.begin())));
    }
    if (e.pos == VocabPos::noun) {
      if (auto p = nonBlank(e.plural)) {
        push(built(e, VocabQuestionKind::plural, e.lemma, *p,
                   distractors(
                       e, others, [](const VocabEntry& o) { return o.plural; }, *p, true)));
      }
    }
    if (e.pos == VocabPos::verb && e.auxiliary) {
      const std::vector<std::string> aux{"haben", "sein"};
      auto a = VocabText::lower(VocabText::trim(*e.auxiliary));
      auto it = std::find(aux.begin(), aux.end(), a);
      if (it != aux.end())
        out.push_back(fixed(e, VocabQuestionKind::auxiliary, aux, static_cast<int>(it - aux.begin())));
    }
    if (e.pos == VocabPos::verb) {
      if (auto p = nonBlank(e.partizipIi)) {
        push(built(e, VocabQuestionKind::partizip, e.lemma, *p,
                   distractors(
                       e, others, [](const VocabEntry& o) { return o.partizipIi; }, *p, true)));
      }
    }
    if (e.pos == VocabPos::adj) {
      if (auto c = nonBlank(e.comparative)) {
        push(built(e, VocabQuestionKind::comparative, e.lemma, *c,
                   distractors(
                       e, others, [](const VocabEntry& o) { return o.comparative; }, *c, true)));
      }
    }
    if (e.pos == VocabPos::prep && e.governsCase) {
      const std::vector<std::string> codes{"akk", "dat", "gen", "wechsel"};
      auto c = VocabText::lower(VocabText::trim(*e.governsCase));
      auto it = std::find(codes.begin(), codes.end(), c);
      if (it != codes.end()) {
        std::vector<std::string> labels;
        // Labels follow the order of codes, so the index found in codes also fits the labels:
        // "dat" gives 1. Without a label function the codes themselves are shown.
        for (const auto& code : codes) labels.push_back(caseLabel ? caseLabel(code) : code);
        out.push_back(fixed(e, VocabQuestionKind::governedCase, labels, static_cast<int>(it - codes.begin())));
      }
    }
    push(cloze(e, others));
    return out;
  }

  // Asks for the word as it stands in the example, so the wrong answers are tokens from other
  // words' examples, not their lemmas. A word without such a token gives neither a cloze question
  // nor a distractor.
  std::optional<VocabQuestion> cloze(const VocabEntry& e, const Entries& others) {
    auto example = e.primaryExampleDe();
    auto token = tokenOf(e);
    if (!example || !token) return std::nullopt;
    if (VocabText::lower(VocabText::trim(*example)) == VocabText::lower(token->text)) return std::nullopt;
    const bool noun = e.pos == VocabPos::noun;
    auto ds = distractors(
        e, others,
        [this](const VocabEntry& o) -> std::optional<std::string> {
          const auto& t = tokenOf(o);
          if (!t) return std::nullopt;
          return t->text;
        },
        token->text, false, [noun](const VocabEntry& o) { return (o.pos == VocabPos::noun) == noun; });
    auto gapped = vocabReplaceRange(*example, token->start, token->end, "___");
    // All options get the same first-letter case, since a lone capital would give the answer away.
    // Distractors were compared without regard to case before, so this step creates no duplicates.
    const bool capital = noun || token->start == 0;
    auto form = [capital](const std::string& s) {
      return capital ? VocabText::capitalize(s) : VocabText::lowerFirst(s);
    };
    for (auto& d : ds) d = form(d);
    return built(e, VocabQuestionKind::cloze, gapped, form(token->text), std::move(ds), gapped);
  }

  // Reports whether it added a question. Each pair of word and kind is used once, so the passes
  // run dry and runPasses ends even when the words cannot fill the round.
  bool pass(const Entries& ordered) {
    bool added = false;
    for (const auto& e : ordered) {
      if (questions.size() >= VocabQuizGenerator::kMaxQuestions) break;
      auto it = candidates.find(e.id);
      if (it == candidates.end()) {
        auto list = buildCandidates(e);
        shuffle(list);
        it = candidates.emplace(e.id, std::move(list)).first;
      }
      std::vector<const VocabQuestion*> open;
      for (const auto& q : it->second) {
        if (!used.contains(e.id + ":" + vocabQuestionKindName(q.kind))) open.push_back(&q);
      }
      if (open.empty()) continue;
      // Avoids the kind asked just before, also across passes, and otherwise keeps the first open
      // one: after an article question, article and plural give plural, but article alone gives
      // article.
      const VocabQuestion* pick = open.front();
      for (const auto* q : open) {
        if (!previous || q->kind != *previous) {
          pick = q;
          break;
        }
      }
      used.insert(e.id + ":" + vocabQuestionKindName(pick->kind));
      questions.push_back(*pick);
      previous = pick->kind;
      added = true;
    }
    return added;
  }

  void runPasses(const Entries& ordered) {
    while (questions.size() < VocabQuizGenerator::kMaxQuestions) {
      if (!pass(ordered)) break;
    }
  }
};

}  // namespace

// Takes the first sense with a usable text. A localised sense without a meaning does not fall back
// to meaningFr; the search moves on to the next sense.
std::optional<std::string> VocabQuizGenerator::meaningOf(const VocabEntry& entry) {
  for (const auto& s : entry.senses) {
    auto m = VocabText::trim(s.isLocalized ? s.meaning.value_or("") : s.meaningFr);
    if (!m.empty()) return m;
  }
  return std::nullopt;
}

std::string VocabQuizGenerator::displayFormOf(const VocabEntry& entry) {
  if (entry.pos == VocabPos::noun && entry.article && !VocabText::isBlank(*entry.article)) {
    return VocabText::trim(*entry.article) + " " + entry.lemma;
  }
  return entry.lemma;
}

std::vector<VocabQuestion> VocabQuizGenerator::generate(const std::set<std::string>& playedIds,
                                                        const VocabCaseLabelFn& caseLabel, const Entries& allEntries,
                                                        std::mt19937& random, const Entries& pool) {
  Round r{random, caseLabel, allEntries, {}, {}, {}, {}, {}};
  // Other words come in once the pool has no open question left: two pool words with three
  // candidates each fill six places, and the rest supplies up to four. Wrong answers are drawn
  // from allEntries from the start.
  r.runPasses(r.order(pool, playedIds));
  if (r.questions.size() < kMaxQuestions) {
    std::set<std::string> poolIds;
    for (const auto& e : pool) poolIds.insert(e.id);
    Entries rest;
    for (const auto& e : allEntries) {
      if (!poolIds.contains(e.id)) rest.push_back(e);
    }
    if (!rest.empty()) r.runPasses(r.order(rest, playedIds));
  }
  // A member of a local is not moved implicitly on return, so a plain return would copy the
  // questions.
  return std::move(r.questions);
}

std::string vocabQuestionAskLabel(const AppLocalizations& texts, VocabQuestionKind kind) {
  return texts.text(std::string("vocabAsk_") + vocabQuestionKindName(kind));
}

std::string vocabQuestionSummary(const AppLocalizations& texts, const VocabQuestion& q) {
  switch (q.kind) {
    case VocabQuestionKind::wordOfMeaning: return q.prompt;
    case VocabQuestionKind::article: return q.entry.lemma + " · " + vocabQuestionAskLabel(texts, q.kind);
    case VocabQuestionKind::cloze: return q.sentence.value_or(q.prompt);
    default: break;
  }
  std::string label = q.entry.lemma;
  if (q.entry.pos == VocabPos::noun && q.entry.article && !q.entry.article->empty())
    label = *q.entry.article + " " + q.entry.lemma;
  return label + " · " + vocabQuestionAskLabel(texts, q.kind);
}

}  // namespace sorvani::app
