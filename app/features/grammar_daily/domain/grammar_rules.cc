/*
 * Holds the grammar's calculations, which do no loading or storing and keep nothing between calls:
 * unlocking levels, completing shortened explanations, grading, merging session lists and
 * preparing texts for display. Explanations are completed by comparing them with a normalised form
 * of the rules, while the text returned is the rule as written. The grading of one answer and of a
 * whole session rest on the same comparison, so both give the same verdict.
 */
#include "app/features/grammar_daily/domain/grammar_rules.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <sstream>

#include "app/l10n/icu_text.h"
#include "app/storage/store_support.h"

namespace sorvani::app {

namespace {

bool startsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }
bool endsWith(const std::string& s, const std::string& p) {
  return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// replaced again. An empty `from` would match everywhere and never end.
void replaceAll(std::string& s, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  std::size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
}

}  // namespace

namespace grammar_text {

std::string trim(std::string_view text) { return icu_text::trim(text); }

bool isBlank(std::string_view s) { return trim(s).empty(); }

std::string lower(std::string_view s) { return icu_text::lower(s); }

std::string upper(std::string_view s) { return icu_text::upper(s); }

std::size_t utf16Length(std::string_view s) { return static_cast<std::size_t>(icu_text::utf16Length(s)); }

}  // namespace grammar_text

// Reads an optional sign and decimal digits; anything else counts as level 1, so "", "+" and "2a"
// give 1 while "-3" gives -3. The limit inside the loop is tested before each multiplication and
// keeps the value far from overflow.
long long grammarLevelNumber(const std::string& levelId) {
  if (levelId.empty()) return 1;
  std::size_t i = 0;
  bool negative = false;
  if (levelId[0] == '-' || levelId[0] == '+') {
    negative = levelId[0] == '-';
    i = 1;
  }
  if (i >= levelId.size()) return 1;
  long long v = 0;
  for (; i < levelId.size(); ++i) {
    char c = levelId[i];
    if (c < '0' || c > '9') return 1;
    if (v > 1'000'000'000'000LL) return 1;  // no level has such a number
    v = v * 10 + (c - '0');
  }
  return negative ? -v : v;
}

// An unknown level falls back to easy, whereas the reverse mapping below gives none for an unknown
// difficulty.
std::string grammarDifficultyForLevel(const std::string& levelId) {
  if (levelId == "2") return "medium";
  if (levelId == "3") return "hard";
  return "easy";
}

std::optional<std::string> grammarLevelForDifficulty(const std::string& difficulty) {
  if (difficulty == "easy") return "1";
  if (difficulty == "medium") return "2";
  if (difficulty == "hard") return "3";
  return std::nullopt;
}

// Every lower number must be completed, so "3" needs "1" and "2". Ids that read as 1 or less are
// open from the start, and so are those that are not numbers. The loop ends at the first gap, so a
// very large id costs little.
bool isLevelUnlocked(const std::string& levelId, const std::set<std::string>& completed) {
  long long n = grammarLevelNumber(levelId);
  if (n <= 1) return true;
  for (long long i = 1; i < n; ++i) {
    if (!completed.count(std::to_string(i))) return false;
  }
  return true;
}

// Picks the first level not yet completed: {"1"} gives "2", and {"2"} gives "1". With all three
// completed it stays on "3".
std::string resumeQcmLevelIdFromCompleted(const std::set<std::string>& completed) {
  for (const char* id : {"1", "2", "3"}) {
    if (!completed.count(id) && isLevelUnlocked(id, completed)) return id;
  }
  return "3";
}

std::vector<GrammarLevelState> grammarLevelStates(const std::vector<GrammarPracticeLevel>& levels,
                                                  const std::set<std::string>& completed,
                                                  const std::vector<int>& storedProgress) {
  const std::string resume = resumeQcmLevelIdFromCompleted(completed);
  std::vector<GrammarLevelState> out;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    GrammarLevelState s;
    s.id = levels[i].id;
    // `storedProgress` is matched to `levels` by position, and a missing entry counts as 0. A
    // completed level shows 100 whatever was stored for it.
    s.progress = completed.count(s.id) ? 100 : (i < storedProgress.size() ? std::clamp(storedProgress[i], 0, 100) : 0);
    s.locked = !isLevelUnlocked(s.id, completed);
    s.resume = !s.locked && s.id == resume;
    out.push_back(std::move(s));
  }
  return out;
}

// Strips a rule's markup so that it can be compared with a plain one-line explanation. "## Der
// **Dativ** | a | b | folgt" becomes "Der Dativ folgt".
std::string normaliseGrammarRule(const std::string& rule) {
  std::string out;
  std::istringstream lines(rule);
  std::string line;
  bool first = true;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t p = 0;
    if (p < line.size() && line[p] == '#') {
      while (p < line.size() && line[p] == '#') ++p;
      while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
      line.erase(0, p);
    }
    replaceAll(line, "**", "");
    auto a = line.find('|');
    auto b = line.rfind('|');
    // Cuts from the first bar to the last, table cells included; a line with a single bar keeps
    // it.
    if (a != std::string::npos && b != a) line.replace(a, b - a + 1, " ");
    if (!first) out += '\n';
    out += line;
    first = false;
  }
  // Runs of white space become one space.
  return icu_text::collapse(out);
}

namespace {

// `rules` with their normalised forms beside them; a blank rule is left out.
std::vector<std::pair<std::string, std::string>> normalisedRules(const std::vector<std::string>& rules) {
  // The original is kept beside its normalised form because the match is made on the form, but the
  // rule with its markup is what gets shown.
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& rule : rules) {
    if (grammar_text::isBlank(rule)) continue;
    std::string norm = normaliseGrammarRule(rule);
    if (!norm.empty()) out.emplace_back(rule, std::move(norm));
  }
  return out;
}

std::string completedWith(const std::string& explanation,
                          const std::vector<std::pair<std::string, std::string>>& rules) {
  const std::string t = grammar_text::trim(explanation);
  // `cut` is 1 for the ellipsis character and 3 for three dots. The 1 is only a mark, as that
  // character takes three bytes in UTF-8, and so the stem below is cut by its real size.
  int cut = 0;
  if (endsWith(t, "\u2026")) cut = 1;
  else if (endsWith(t, "...")) cut = 3;
  std::string stem = t.substr(0, t.size() - (cut == 1 ? std::string("\u2026").size() : static_cast<std::size_t>(cut)));
  // A stem under 80 UTF-16 units is left alone, since a short beginning could fit an unrelated
  // rule.
  if (grammar_text::utf16Length(stem) < 80) return explanation;
  for (const auto& [rule, norm] : rules) {
    // An explanation without an ellipsis must equal the normalised rule in full and only regains
    // its markup. One with an ellipsis must be the beginning of a longer rule. The first rule that
    // fits wins.
    if (cut == 0) {
      if (norm == t) return grammar_text::trim(rule);
    } else if (norm.size() > stem.size() && startsWith(norm, stem)) {
      return grammar_text::trim(rule);
    }
  }
  return explanation;
}

}  // namespace

std::string completeGrammarExplanation(const std::string& explanation, const std::vector<std::string>& rules) {
  return completedWith(explanation, normalisedRules(rules));
}

// Normalises the rules once for the whole list and writes each result back through its pointer, so
// none may be null.
void completeGrammarExplanations(std::vector<std::string*> explanations, const std::vector<std::string>& rules) {
  const auto normalised = normalisedRules(rules);
  for (auto* e : explanations) *e = completedWith(*e, normalised);
}

// A cheap test made before the topic is fetched. A text with a line break is ruled out because a
// normalised rule has none and could not match. The length includes an ellipsis, so 79 units plus
// "…" pass here although completedWith then leaves them unchanged.
bool hasCompletableExplanation(const std::vector<GrammarDailyExercise>& exercises) {
  for (const auto& e : exercises) {
    auto t = grammar_text::trim(e.explanationFr);
    if (grammar_text::utf16Length(t) >= 80 && t.find('\n') == std::string::npos && t.find('\r') == std::string::npos) {
      return true;
    }
  }
  return false;
}

// Case and outer white space do not count, so " Dem " matches "dem"; spacing inside the answer
// does.
bool grammarAnswersMatch(const std::string& given, const std::string& expected) {
  return grammar_text::lower(grammar_text::trim(given)) == grammar_text::lower(grammar_text::trim(expected));
}

GrammarSubmitResult gradeQcmAnswer(const std::string& answer, const GrammarDailyExercise& exercise) {
  return {grammarAnswersMatch(answer, exercise.answer), exercise.explanationFr};
}

// A total below 1 is taken as 1 to avoid dividing by zero. 2 of 3 gives 67, and 1 of 8, which is
// 12.5, gives 13.
int grammarScorePercent(int correct, int total) {
  if (total < 1) total = 1;
  return static_cast<int>(roundHalfAwayFromZero(static_cast<double>(correct) / total * 100.0));
}

GrammarPracticeSubmitResult localGrammarSessionResult(const std::vector<std::pair<std::string, std::string>>& answers,
                                                      const std::vector<GrammarDailyExercise>& pool,
                                                      std::size_t exerciseCount) {
  GrammarPracticeSubmitResult r;
  // The last answer of a repeated id counts.
  std::map<std::string, std::string> lastAnswer;
  // Holds each answered id once, in the order of first appearance; its size is the number of
  // questions scored below.
  std::vector<std::string> order;
  for (const auto& [id, a] : answers) {
    if (!lastAnswer.count(id)) order.push_back(id);
    lastAnswer[id] = a;
  }
  int correct = 0;
  for (const auto& id : order) {
    const GrammarDailyExercise* found = nullptr;
    for (const auto& e : pool) {
      if (e.id == id) found = &e;  // the last exercise of a repeated id
    }
    // An id that is not in the pool gets no entry in the answer key but still counts in the
    // denominator, and so as not correct.
    if (!found) continue;
    r.answerKey[id] = found->answer;
    if (gradeQcmAnswer(lastAnswer[id], *found).isCorrect) ++correct;
  }
  // The score is taken over the distinct answered ids; `exerciseCount` matters only when there are
  // no answers. With 3 right among 4 answered ids the score is 75, even if the session had 10
  // exercises.
  int denominator =
      !answers.empty() ? static_cast<int>(order.size()) : std::max<int>(1, static_cast<int>(exerciseCount));
  r.correctCount = correct;
  r.score = grammarScorePercent(correct, denominator);
  return r;
}

// Dates are compared as text, which follows time only while they share one ISO form. Attempts
// without a date go last, and equal dates keep their order.
void sortAttemptsNewestFirst(std::vector<ExerciseAttempt>& list) {
  std::stable_sort(list.begin(), list.end(), [](const ExerciseAttempt& a, const ExerciseAttempt& b) {
    return a.date.value_or("") > b.date.value_or("");
  });
}

std::vector<ExerciseAttempt> mergeGrammarSessions(const std::vector<ExerciseAttempt>& server,
                                                  const std::vector<ExerciseAttempt>& local) {
  std::vector<ExerciseAttempt> out;
  for (const auto& s : server) {
    bool replaced = false;
    for (auto& o : out) {
      if (o.id == s.id) {
        o = s;
        replaced = true;
      }
    }
    if (!replaced) out.push_back(s);
  }
  // Local entries come second so that they replace a server entry of the same id. Server sessions
  // a and b merged with local b and c give a, the local b, and c, before sorting.
  for (const auto& l : local) {
    bool replaced = false;
    for (auto& o : out) {
      if (o.id == l.id) {
        o = l;
        replaced = true;
      }
    }
    if (!replaced) out.push_back(l);
  }
  sortAttemptsNewestFirst(out);
  return out;
}

// Uses the device's time zone, so the day changes at local midnight. tm counts years from 1900 and
// months from 0, hence the two additions.
std::string grammarCalendarDate(std::chrono::system_clock::time_point now) {
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  std::ostringstream o;
  o << std::setfill('0') << std::setw(4) << (local.tm_year + 1900) << '-' << std::setw(2) << (local.tm_mon + 1) << '-'
    << std::setw(2) << local.tm_mday;
  return o.str();
}

std::string qcmLevelsPageTitle(const std::string& fallback, const std::optional<std::string>& topicTitle) {
  if (topicTitle) {
    auto t = grammar_text::trim(*topicTitle);
    if (!t.empty()) return t;
  }
  return fallback;
}

// Gives one part more than there are gaps, empty ones included: "Ich ___ dir" gives "Ich " and "
// dir", and "___" alone gives two empty texts. A prompt without a gap comes back as a single part.
std::vector<std::string> splitGrammarPrompt(const std::string& prompt) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    auto p = prompt.find("___", start);
    if (p == std::string::npos) break;
    parts.push_back(prompt.substr(start, p - start));
    start = p + 3;
  }
  parts.push_back(prompt.substr(start));
  return parts;
}

// Only a text without line breaks is taken for a flattened list: "Regel - a - b" puts "- a" and "-
// b" in paragraphs of their own. Hyphens without spaces around them stay as they are.
std::string grammarBackFaceExplanation(const std::string& explanation) {
  std::string t = grammar_text::trim(explanation);
  if (t.find('\n') == std::string::npos) replaceAll(t, " - ", "\n\n- ");
  return t;
}

}  // namespace sorvani::app
