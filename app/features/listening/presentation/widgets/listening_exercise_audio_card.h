#pragma once
// The recording's card on the exercise: its title, the wave, the times, the play button with
// the plays left, the progress, and the exam mode's notice. The page keeps one card for the
// exercise and moves it to each new state with update().

#include <functional>
#include <optional>
#include <string>

#include <gtkmm.h>

namespace sorvani::app {

class ListeningAudioWaveIndicator;

struct ListeningExerciseAudioCardProps {
  std::string title;
  bool isPlaying = false;
  bool examMode = false;  // a progress bar instead of a slider; kept as built
  bool showControl = true;
  double progress = 0;  // clamped to 0..1 for display
  std::string positionLabel = "00:00";
  std::string durationLabel = "00:00";
  std::string playsLabel;
  std::optional<std::string> notice;  // kept as built
  std::function<void()> onPlayPause;  // none disables the button
  bool showDisabledControl = false;
};

class ListeningExerciseAudioCard : public Gtk::Box {
 public:
  explicit ListeningExerciseAudioCard(ListeningExerciseAudioCardProps props);
  // The round play/pause button, or null when none is shown.
  Gtk::Button* playButton() const { return play_->get_visible() ? play_ : nullptr; }
  // "media-playback-pause-symbolic" or "media-playback-start-symbolic".
  const std::string& iconName() const { return icon_; }
  bool usesProgressBar() const { return props_.examMode; }
  double shownProgress() const;
  // Shows another state of the same recording in place: the focus stays where it is.
  void update(ListeningExerciseAudioCardProps props);
  // Moves the progress and the times in place (the playback ticks without a new card).
  void setProgress(double progress, const std::string& positionLabel, const std::string& durationLabel);

 private:
  ListeningExerciseAudioCardProps props_;
  Gtk::Label* title_ = nullptr;
  ListeningAudioWaveIndicator* wave_ = nullptr;
  Gtk::Button* play_ = nullptr;
  Gtk::Label* state_ = nullptr;
  Gtk::Label* plays_ = nullptr;
  Gtk::Label* position_ = nullptr;
  Gtk::Label* duration_ = nullptr;
  Gtk::ProgressBar* bar_ = nullptr;
  Gtk::Scale* slider_ = nullptr;
  std::string icon_;
};

}  // namespace sorvani::app
