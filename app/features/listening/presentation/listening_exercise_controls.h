#pragma once
// The controls of a listening exercise: the audio card with its wave indicator, the
// question card with its answer selector, and the answer review chip. They keep no state
// but the wave's animation; exam day reuses the audio card and the question card.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/listening/data/listening_exercise_payload.h"
#include "app/ui/widgets/zr_answer_review_chip.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

struct ListeningExerciseAudioCardProps {
  std::string title;
  bool isPlaying = false;
  bool examMode = false;
  bool showControl = true;
  double progress = 0;  // clamped to 0..1 for display
  std::string positionLabel = "00:00";
  std::string durationLabel = "00:00";
  std::string playsLabel;
  std::optional<std::string> notice;
  std::function<void()> onPlayPause;  // none disables the button
  bool showDisabledControl = false;
};

// Level of wave bar i at animation value t (0..1): the travelling wave while active, 0.12 at rest.
double listeningWaveLevel(bool active, double t, int i);
inline double listeningWaveBarHeight(double level) { return 6 + 22 * level; }

class ListeningAudioWaveIndicator : public Gtk::DrawingArea {
 public:
  ListeningAudioWaveIndicator(bool isActive, int barCount = 5, double width = 52, double height = 36);
  void setActive(bool active);
  bool isActive() const { return active_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  bool active_;
  int barCount_;
  std::unique_ptr<ZrPacedAnimation> anim_;
};

class ListeningExerciseAudioCard : public Gtk::Box {
 public:
  explicit ListeningExerciseAudioCard(ListeningExerciseAudioCardProps props);
  // The round play/pause button, or null when none is shown.
  Gtk::Button* playButton() const { return play_; }
  // "media-playback-pause-symbolic" or "media-playback-start-symbolic".
  const std::string& iconName() const { return icon_; }
  bool usesProgressBar() const { return props_.examMode; }
  double shownProgress() const;
  // Moves the progress and the times in place (the playback ticks without a new card).
  void setProgress(double progress, const std::string& positionLabel, const std::string& durationLabel);

 private:
  ListeningExerciseAudioCardProps props_;
  Gtk::Button* play_ = nullptr;
  Gtk::Label* position_ = nullptr;
  Gtk::Label* duration_ = nullptr;
  Gtk::ProgressBar* bar_ = nullptr;
  Gtk::Scale* slider_ = nullptr;
  std::string icon_;
};

// The question's own options, else the two plus/minus options.
std::vector<ListeningAnswerOption> listeningOptionsForQuestion(const ListeningQuestion& q, const std::string& plusLabel,
                                                               const std::string& minusLabel);

class ListeningPlusMinusSelector : public Gtk::FlowBox {
 public:
  ListeningPlusMinusSelector(std::optional<std::string> selectedId, std::vector<ListeningAnswerOption> options,
                             std::function<void(const std::string&)> onSelected);
  const std::vector<Gtk::Button*>& chips() const { return chips_; }

 private:
  std::vector<Gtk::Button*> chips_;
};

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

struct ListeningExerciseQuestionCardProps {
  int number = 1;
  ListeningQuestion question;
  bool reviewMode = false;
  std::optional<std::string> selectedAnswer;
  std::optional<std::string> expectedAnswer;
  std::string plusLabel = "Richtig (+)";
  std::string minusLabel = "Falsch (–)";
  std::string emptyLabel = "—";
  std::function<void(const std::string&)> onAnswerSelected;  // none hides the selector
};

class ListeningExerciseQuestionCard : public Gtk::Box {
 public:
  explicit ListeningExerciseQuestionCard(ListeningExerciseQuestionCardProps props);
  ListeningPlusMinusSelector* selector() const { return selector_; }
  ListeningAnswerReviewChip* reviewChip() const { return chip_; }

 private:
  ListeningPlusMinusSelector* selector_ = nullptr;
  ListeningAnswerReviewChip* chip_ = nullptr;
};

void ensureListeningStyles();

}  // namespace sorvani::app
