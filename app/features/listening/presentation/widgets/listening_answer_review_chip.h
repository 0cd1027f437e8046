#pragma once
// The right-or-wrong chip of a checked listening question, its answers shown by their labels.

#include <optional>
#include <string>
#include <vector>

#include "app/features/listening/data/listening_exercise_payload.h"
#include "app/ui/widgets/zr_answer_review_chip.h"

namespace sorvani::app {

// Shows an answer by its option's label, a plus/minus answer by its label, anything else as given.
std::optional<std::string> listeningAnswerLabel(const std::optional<std::string>& answer, const std::string& plusLabel,
                                                const std::string& minusLabel,
                                                const std::vector<ListeningAnswerOption>& options = {});

class ListeningAnswerReviewChip : public LuckentextGapReviewChip {
 public:
  ListeningAnswerReviewChip(bool isCorrect, const std::optional<std::string>& chosenAnswer,
                            const std::string& expectedAnswer, const std::string& plusLabel,
                            const std::string& minusLabel, const std::string& emptyLabel = "—",
                            const std::vector<ListeningAnswerOption>& options = {});
};

}  // namespace sorvani::app
