/*
 * Turns raw answers into the text a learner saw, then hands both texts to the general gap chip. An
 * option's id is looked up first, then plus and minus, and anything else passes through.
 */
#include "app/features/listening/presentation/widgets/listening_answer_review_chip.h"

namespace sorvani::app {

std::optional<std::string> listeningAnswerLabel(const std::optional<std::string>& answer, const std::string& plusLabel,
                                                const std::string& minusLabel,
                                                const std::vector<ListeningAnswerOption>& options) {
  if (!answer || answer->empty()) return std::nullopt;
  // The key names options by id; the learner chose them by their labels.
  for (const auto& o : options)
    if (o.id == *answer) return o.label;
  // The normalized form serves only the comparison; an answer matching neither sign is returned as
  // it was given.
  auto n = normalizeListeningAnswer(*answer);
  if (n == "+") return plusLabel;
  if (n == "-") return minusLabel;
  return *answer;
}

// A missing or empty choice reaches the base chip as an empty string, together with the label
// meant for that case.
ListeningAnswerReviewChip::ListeningAnswerReviewChip(bool isCorrect, const std::optional<std::string>& chosenAnswer,
                                                     const std::string& expectedAnswer, const std::string& plusLabel,
                                                     const std::string& minusLabel, const std::string& emptyLabel,
                                                     const std::vector<ListeningAnswerOption>& options)
    : LuckentextGapReviewChip(
          isCorrect, listeningAnswerLabel(chosenAnswer, plusLabel, minusLabel, options).value_or(""),
          listeningAnswerLabel(expectedAnswer, plusLabel, minusLabel, options).value_or(""), emptyLabel) {}

}  // namespace sorvani::app
