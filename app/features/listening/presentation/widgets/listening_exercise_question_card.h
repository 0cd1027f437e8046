#pragma once
// One question of the exercise: its number, its prompt, and below it the answer chips while
// it is answered or the review chip once it has been checked. The page keeps the card for the
// exercise and moves it to each new state with update().

#include <functional>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/features/listening/data/listening_exercise_payload.h"

namespace sorvani::app {

class ListeningAnswerReviewChip;
class ListeningPlusMinusSelector;

struct ListeningExerciseQuestionCardProps {
  int number = 1;
  ListeningQuestion question;
  bool reviewMode = false;
  std::optional<std::string> selectedAnswer;
  std::optional<std::string> expectedAnswer;
  std::string plusLabel = "Richtig (+)";
  std::string minusLabel = "Falsch (–)";
  std::string emptyLabel = "—";
  std::function<void(const std::string&)> onAnswerSelected;  // none: no selector
  bool selectable = true;  // false hides the selector (while the answers are being checked)
};

class ListeningExerciseQuestionCard : public Gtk::Box {
 public:
  explicit ListeningExerciseQuestionCard(ListeningExerciseQuestionCardProps props);
  // The answer chips, or null when the card shows none.
  ListeningPlusMinusSelector* selector() const;
  // The review chip, or null before the check (and for a question the key leaves out).
  ListeningAnswerReviewChip* reviewChip() const { return chip_; }
  // The same question in another state: the chosen chip, the check's review, whether it can
  // be answered. The chips stay the same widgets while the question is answered.
  void update(bool reviewMode, const std::optional<std::string>& selectedAnswer,
              const std::optional<std::string>& expectedAnswer, bool selectable);

 private:
  ListeningExerciseQuestionCardProps props_;
  Gtk::Box* column_ = nullptr;
  ListeningPlusMinusSelector* selector_ = nullptr;
  ListeningAnswerReviewChip* chip_ = nullptr;
};

}  // namespace sorvani::app
