#pragma once
// The screen on which one gap-fill part is filled: training, or exam mode with an
// 18-minute countdown that starts once the content has loaded; checked into chips, then
// saved and handed to the result route.

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/features/sprachbausteine/domain/sprachbausteine_providers.h"
#include "app/features/sprachbausteine/presentation/luckentext_body.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/timer.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

inline constexpr int kSprachbausteineCountdownSeconds = 1080;

int sprachbausteineDurationSeconds(bool timed, bool countdownStarted, int remaining, double secondsSinceOpen);

class SprachbausteineExercisePage : public Gtk::Overlay {
 public:
  SprachbausteineExercisePage(container::Container& c, std::string type, bool timed);
  ~SprachbausteineExercisePage() override;

  bool reviewing() const { return reviewing_; }
  bool submitting() const { return submitting_; }
  int remainingSeconds() const { return remaining_; }
  bool countdownRunning() const { return timer_.active(); }
  std::string shownTime() const;
  const std::map<std::string, std::string>& answers() const { return answers_; }
  LuckentextBody* body() { return body_; }
  Gtk::Button* fab() { return fab_; }

  void onFabPressed();
  // A choice in a gap chooser, as the body reports it.
  void chooseGap(const std::string& gapId, const std::string& chosenId);

 private:
  void onPayload(const container::AsyncValue<SprachbausteineExercisePayload>& value);
  void renderBody();
  void refreshChrome();
  void startCountdown(int seconds);
  void onTimerFinished();
  void validateForReview();
  const LuckentextTeil* teil() const;
  static async::Task<void> submit(SprachbausteineExercisePage* self, async::LivenessToken alive);

  container::Container& c_;
  std::string type_;
  bool timed_;
  std::map<std::string, std::string> answers_;
  std::chrono::steady_clock::time_point startedAt_ = std::chrono::steady_clock::now();
  bool reviewing_ = false;
  bool submitting_ = false;
  int remaining_ = -1;
  bool countdownStarted_ = false;
  async::Timer timer_;

  std::optional<SprachbausteineExercisePayload> payload_;
  container::AsyncValue<SprachbausteineExercisePayload> value_ =
      container::AsyncValue<SprachbausteineExercisePayload>::loading();
  Gtk::Box root_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label* time_ = nullptr;
  Gtk::Box* holder_ = nullptr;
  LuckentextBody* body_ = nullptr;
  Gtk::Button* fab_ = nullptr;
  Gtk::Widget* fabCheck_ = nullptr;
  Gtk::Spinner* fabSpinner_ = nullptr;
  async::Liveness liveness_;
  async::Subscription sessionEnd_;  // the session's end stops the countdown
};

}  // namespace sorvani::app
