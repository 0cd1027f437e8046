/*
 * Turns a learner's answers and a part's answer key into display rows and into a score. Both paths
 * pick their branch by the kind of slot. The row builders map ids to readable labels and leave the
 * fallbacks for missing prompts, answers and keys to makeRow, while scoring compares the ids
 * directly and needs no texts.
 */
#include "app/features/reading/domain/reading_corrections.h"

#include <algorithm>

#include "app/foundation/utils/score_remark.h"

namespace sorvani::app {

namespace {

// Length in bytes of the UTF-8 sequence starting with `lead` (1 for a stray byte).
std::size_t utf8Len(unsigned char lead) {
  // The high bits of the first byte give the length: 0xE2 shifted right by 4 is 0xE, so 3 bytes. A
  // continuation byte such as 0x80 fits none of the patterns and counts as 1, so a scan still
  // moves forward.
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;
}

// chosen is empty when the item was not answered, expected when the key has no entry for it.
struct RowInput {
  std::string prompt;
  std::optional<std::string> chosen;
  std::optional<std::string> expected;
};

ReadingCorrectionItem makeRow(const AppLocalizations& l10n, int n, RowInput in,
                              const std::map<std::string, std::string>& labels) {
  std::string noAnswer = l10n.text("readingCorrectionNoAnswer");
  auto labelOf = [&](const std::optional<std::string>& id) {
    // Serves both columns, so an item without a key entry shows the no-answer text as its expected
    // answer. An id without a label is shown as it stands.
    if (!id || id->empty()) return noAnswer;
    auto it = labels.find(*id);
    return it == labels.end() ? *id : it->second;
  };
  ReadingCorrectionItem row;
  // A blank prompt is replaced by a numbered one; n counts from 1 in the part's order.
  row.prompt = readingTrim(in.prompt).empty() ? l10n.format("readingCorrectionItemN", {{"n", n}}) : in.prompt;
  row.userAnswerLabel = labelOf(in.chosen);
  row.expectedAnswerLabel = labelOf(in.expected);
  // Ids are compared, not labels, so two options with the same wording stay distinct. A missing or
  // empty expected id makes the row incorrect whatever was chosen.
  row.isCorrect = in.expected && !in.expected->empty() && in.chosen && *in.chosen == *in.expected;
  return row;
}

std::optional<std::string> lookup(const std::map<std::string, std::string>& m, const std::string& key) {
  auto it = m.find(key);
  if (it == m.end()) return std::nullopt;
  return it->second;
}

std::vector<ReadingCorrectionItem> teil1Corrections(const AppLocalizations& l10n, const ReadingTeil1& t,
                                                    const ReadingAnswers& answers) {
  std::map<std::string, std::string> labels;
  for (const auto& title : t.titles) labels[title.id] = title.content;
  std::vector<ReadingCorrectionItem> out;
  int n = 0;
  for (const auto& text : t.texts) {
    ++n;
    // The content steps in for a blank body. Trimming comes before shortening, so outer whitespace
    // does not use up the prompt's units.
    std::string p = readingTrim(readingTrim(text.body).empty() ? text.content : text.body);
    out.push_back(makeRow(
        l10n, n, {readingShortenPrompt(p), lookup(answers, text.id), lookup(t.correctMatches, text.id)}, labels));
  }
  return out;
}

std::vector<ReadingCorrectionItem> teil2Corrections(const AppLocalizations& l10n, const ReadingTeil2& t,
                                                    const ReadingAnswers& answers) {
  std::vector<ReadingCorrectionItem> out;
  int n = 0;
  for (const auto& q : t.questions) {
    ++n;
    // Built anew for each question, so an option id such as "a" may recur in another question with
    // different text.
    std::map<std::string, std::string> labels;
    for (const auto& o : q.options) labels[o.id] = o.content;
    std::optional<std::string> expected = q.correctOptionId;
    out.push_back(makeRow(l10n, n, {q.content, lookup(answers, q.id), expected}, labels));
  }
  return out;
}

std::vector<ReadingCorrectionItem> teil3Corrections(const AppLocalizations& l10n, const ReadingTeil3& t,
                                                    const ReadingAnswers& answers) {
  std::map<std::string, std::string> labels;
  // An announcement with a blank title is labelled by its id.
  for (const auto& a : t.announcements) labels[a.id] = readingTrim(a.title).empty() ? a.id : a.title;
  std::vector<ReadingCorrectionItem> out;
  int n = 0;
  for (const auto& s : t.situations) {
    ++n;
    out.push_back(makeRow(
        l10n, n, {readingShortenPrompt(readingTrim(s.content)), lookup(answers, s.id), lookup(t.correctMatches, s.id)},
        labels));
  }
  return out;
}

}  // namespace

std::string readingShortenPrompt(const std::string& s, std::size_t maxUnits) {
  // With maxUnits 3, "ab😀c" counts 1 + 1 + 2 + 1 = 5 units. The emoji would take the count from 2
  // to 4, so cut stays at byte 2 and the result is "ab…". The ellipsis comes on top of maxUnits.
  std::size_t units = 0, cut = std::string::npos;
  for (std::size_t i = 0; i < s.size();) {
    // A sequence broken off at the end of the text gets only the bytes that are left.
    std::size_t len = std::min(utf8Len(static_cast<unsigned char>(s[i])), s.size() - i);
    std::size_t u = len == 4 ? 2 : 1;
    // Only the first overflow sets the cut; the loop goes on to count the whole text. Whenever the
    // total exceeds maxUnits, cut has been set.
    if (cut == std::string::npos && units + u > maxUnits) cut = i;
    units += u;
    i += len;
  }
  if (units <= maxUnits) return s;
  return s.substr(0, cut) + "\u2026";
}

std::vector<ReadingCorrectionItem> buildReadingCorrections(const ReadingAnswers& answers, const AppLocalizations& l10n,
                                                           const ReadingExercisePayload& payload,
                                                           const std::string& teilId) {
  const ReadingTeilSlot* slot = payload.slotById(teilId);
  if (!slot) return {};
  if (auto* s = std::get_if<ReadingTeilSlotTextTitle>(slot)) return teil1Corrections(l10n, s->data, answers);
  if (auto* s = std::get_if<ReadingTeilSlotEmailMcq>(slot)) return teil2Corrections(l10n, s->data, answers);
  // std::get throws when the slot holds another kind, so a new kind needs its own branch above
  // this line. The same goes for scoreReadingSlot.
  return teil3Corrections(l10n, std::get<ReadingTeilSlotSituationAnnouncement>(*slot).data, answers);
}

ReadingScore scoreReadingSlot(const ReadingTeilSlot& slot, const ReadingAnswers& answers) {
  ReadingScore s;
  // Walks the key, not the answers: an answer whose id the key lacks adds nothing, and an
  // unanswered item is simply not counted as correct.
  auto countMatches = [&](const std::map<std::string, std::string>& key) {
    int c = 0;
    for (const auto& [left, right] : key) {
      auto it = answers.find(left);
      if (it != answers.end() && it->second == right) ++c;
    }
    return c;
  };
  if (auto* t = std::get_if<ReadingTeilSlotTextTitle>(&slot)) {
    s.correct = countMatches(t->data.correctMatches);
    // The total comes from the items, not from the key: five texts with four key entries can reach
    // 4 of 5 at best.
    s.total = static_cast<int>(t->data.texts.size());
  } else if (auto* e = std::get_if<ReadingTeilSlotEmailMcq>(&slot)) {
    for (const auto& q : e->data.questions) {
      auto it = answers.find(q.id);
      if (it != answers.end() && it->second == q.correctOptionId) ++s.correct;
    }
    s.total = static_cast<int>(e->data.questions.size());
  } else {
    const auto& d = std::get<ReadingTeilSlotSituationAnnouncement>(slot).data;
    s.correct = countMatches(d.correctMatches);
    s.total = static_cast<int>(d.situations.size());
  }
  return s;
}

int readingScorePercent(int correct, int total) { return scorePercentOf(correct, total); }

std::string lesenSyntheticScoreRemark(const AppLocalizations& l10n, int correct, int total) {
  // The limits are fractions of 1, unlike the whole percentages of readingScorePercent.
  return scoreRemark(l10n, "readingRemark", correct, total, {.weak = 0.4, .progress = 0.6, .solid = 0.8});
}

}  // namespace sorvani::app
