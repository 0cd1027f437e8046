/*
 * Turns the reading section of an exam paper into part views whose widgets are built later, on
 * request. The section is parsed into a payload, and each slot becomes a builder that captures its
 * own copy of the part's data. Answers are not kept here: the panes fetch them through the read
 * callback and store them through the write callback. What is kept is the half-finished pick of a
 * matching part, held in shared state so that it survives a rebuild of the widgets.
 */
#include "app/features/reading/presentation/reading_exam_views.h"

#include <memory>
#include <optional>

#include "app/models/logging/log.h"
#include "app/features/reading/presentation/reading_teil_layout.h"

namespace sorvani::app {

namespace {

// The learner's pending picks of the matching parts, shared by the parts of one kind.
struct Picks {
  // Ids tapped on the source side and on the answer side; unset means nothing is pending there.
  // Once both are set, settle clears them, so at most one stays set between taps.
  std::optional<std::string> left, right;
};

Gtk::Widget* header(const std::string& instruction, const std::string& label, const std::string& caution) {
  return readingInstructionHeader(instruction, label, caution);
}

// Builds the two panes of a matching part and links them: a tap on either side records a pick, and
// the second half of a pair writes the answer. It serves both text with title and situation with
// announcement, which differ just in their pane types and data.
template <class Source, class Answer, class Teil>
Gtk::Widget* matchingView(const Teil& teil, bool compact, const ExamPaperTexts& texts, std::shared_ptr<Picks> picks,
                          ExamPartAnswersRead read, ExamPartAnswerWrite write, const std::string& caution) {
  // The panes refer to each other; they live and go together with the layout that holds them,
  // and their taps only come while both are there.
  auto panes = std::make_shared<std::pair<Source*, Answer*>>(nullptr, nullptr);
  // Reads the answers afresh for both panes, since a new pair changes what each side shows. The
  // last field is the review flag, which the exercise page fills with reviewing(); here it is
  // always false.
  auto refresh = [panes, picks, read] {
    ReadingMatchPaneState left{read(), picks->left, false};
    ReadingMatchPaneState right{read(), picks->right, false};
    if (panes->first) panes->first->update(left);
    if (panes->second) panes->second->update(right);
  };
  // Tapping text "1" sets left and only refreshes. Tapping title "A" then sets right, so both
  // picks are cleared, write("1", "A") runs and the panes are refreshed. The order of the two taps
  // does not matter.
  auto settle = [picks, write, refresh] {
    if (picks->left && picks->right) {
      // Copied first, because the resets below destroy the strings held in the picks.
      auto l = *picks->left, r = *picks->right;
      picks->left.reset();
      picks->right.reset();
      write(l, r);
    }
    refresh();
  };
  // The panes start from the current answers and pending pick, so a rebuilt view shows the state
  // the previous one had.
  auto* source = Gtk::make_managed<Source>(teil, ReadingMatchPaneState{read(), picks->left, false}, "\u2014",
                                           [picks, settle](const std::string& id) {
                                             picks->left = id;
                                             settle();
                                           });
  auto* answer = Gtk::make_managed<Answer>(teil, ReadingMatchPaneState{read(), picks->right, false},
                                           [picks, settle](const std::string& id) {
                                             picks->right = id;
                                             settle();
                                           });
  // Filled in only now because the callbacks had to exist before the panes did. The pair holds
  // plain pointers, so panes and callbacks do not keep each other alive in a cycle.
  panes->first = source;
  panes->second = answer;
  return Gtk::make_managed<ReadingTeilLayout>(compact, texts.sourceTab, texts.answersTab,
                                              header(teil.instruction, teil.label, caution), *source, *answer);
}

// Returns the parts in payload order, or an empty list when the section is not an object or cannot
// be parsed. A bad section therefore does not throw into the exam screen.
std::vector<ExamPaperPartView> readingParts(const nlohmann::json& section, const ExamPaperTexts& texts) {
  std::vector<ExamPaperPartView> out;
  if (!section.is_object()) return out;
  ReadingExercisePayload payload;
  try {
    payload = parseReadingExercisePayload(section);
  } catch (...) {
    log::swallowed("reading", "reading an exam paper's reading section");
    return out;
  }
  auto textPicks = std::make_shared<Picks>();
  auto situationPicks = std::make_shared<Picks>();
  for (const auto& slot : payload.teile) {
    ExamPaperPartView part;
    part.id = readingSlotId(slot);
    if (const auto* t1 = std::get_if<ReadingTeilSlotTextTitle>(&slot)) {
      // Copied into the builder, because payload is local to this function and gone by the time
      // the part is built.
      auto teil = t1->data;
      part.build = [teil, texts, textPicks](bool compact, ExamPartAnswersRead read, ExamPartAnswerWrite write) {
        return matchingView<ReadingTeil1SourcePane, ReadingTeil1AnswerPane>(teil, compact, texts, textPicks, read,
                                                                            write, "");
      };
    } else if (const auto* t2 = std::get_if<ReadingTeilSlotEmailMcq>(&slot)) {
      auto teil = t2->data;
      part.build = [teil, texts](bool compact, ExamPartAnswersRead read, ExamPartAnswerWrite write) -> Gtk::Widget* {
        auto* source = Gtk::make_managed<ReadingTeil2SourcePane>(teil);
        // The callback needs the pane it is itself handed to, so it goes through this holder,
        // which stays null until the pane has been constructed.
        auto holder = std::make_shared<ReadingTeil2AnswerPane*>(nullptr);
        auto* answer = Gtk::make_managed<ReadingTeil2AnswerPane>(
            teil, read(), false, false, [holder, read, write](const std::string& q, const std::string& o) {
              // Written before the update, which reads the answers back to show the new choice.
              // The two false flags are the ones the exercise page fills from its review and
              // saving states.
              write(q, o);
              if (*holder) (*holder)->update(read(), false, false);
            });
        *holder = answer;
        return Gtk::make_managed<ReadingTeilLayout>(compact, texts.sourceTab, texts.answersTab,
                                                    header(teil.instruction, teil.label, teil.cautionNote), *source,
                                                    *answer);
      };
    } else if (const auto* t3 = std::get_if<ReadingTeilSlotSituationAnnouncement>(&slot)) {
      auto teil = t3->data;
      part.build = [teil, texts, situationPicks](bool compact, ExamPartAnswersRead read, ExamPartAnswerWrite write) {
        return matchingView<ReadingTeil3SourcePane, ReadingTeil3AnswerPane>(teil, compact, texts, situationPicks, read,
                                                                            write, "");
      };
    } else {
      // The three branches above cover the variant's kinds; a new kind would be left out of the
      // exam until it gets a branch.
      continue;
    }
    out.push_back(std::move(part));
  }
  return out;
}

}  // namespace

container::Override readingExamViewsOverride() {
  return examReadingViewsProvider.overrideWithValue(ExamPartsViews{readingParts});
}

}  // namespace sorvani::app
