#pragma once
// The exercise itself once it runs: the recording's card and the questions, side by side on a
// wide window and one column on a narrow one (and once checked, when the card is gone). Built
// once for an exercise; update() moves it to each new state in place, so the focus, the
// scroll place and a click in progress stay with their widgets.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/listening/data/listening_exercise_payload.h"
#include "app/features/listening/presentation/widgets/listening_exercise_audio_card.h"

namespace sorvani::app {

class ListeningExerciseQuestionCard;

struct ListeningExerciseBodyState {
  std::optional<ListeningExerciseAudioCardProps> card;  // none once the answers are checked
  bool reviewing = false;
  bool selectable = true;  // false while the answers are being checked
  ListeningAnswers answers;
  ListeningAnswers answerKey;
  bool narrow = false;
};

class ListeningExerciseBody : public Gtk::Box {
 public:
  ListeningExerciseBody(const std::vector<ListeningQuestion>& questions,
                        std::function<void(const std::string& questionId, const std::string& optionId)> onAnswer,
                        const ListeningExerciseBodyState& state);
  void update(const ListeningExerciseBodyState& state);
  ListeningExerciseAudioCard* card() const { return card_; }
  Gtk::ScrolledWindow* scroller() const { return scroller_; }

 private:
  // Puts the card where the layout wants it: its own column, or above the questions.
  void arrange(bool narrow);

  std::vector<ListeningQuestion> questions_;
  std::vector<ListeningExerciseQuestionCard*> cards_;
  ListeningExerciseAudioCard* card_ = nullptr;
  Gtk::Box* left_ = nullptr;
  Gtk::ScrolledWindow* leftHalf_ = nullptr;  // scrolls left_
  Gtk::Separator* separator_ = nullptr;
  Gtk::ScrolledWindow* scroller_ = nullptr;
  Gtk::Box* column_ = nullptr;
};

}  // namespace sorvani::app
