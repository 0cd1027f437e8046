#pragma once
// The screen on which one gap-fill part is filled: training, or exam mode with an
// 18-minute countdown that starts once the content has loaded; checked into chips, then
// saved and handed to the result route.

#include <map>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/features/sprachbausteine/domain/sprachbausteine_providers.h"
#include "app/features/sprachbausteine/presentation/luckentext_body.h"
#include "app/ui/practice_module/practice_exercise_page.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

inline constexpr int kSprachbausteineCountdownSeconds = 1080;

inline int sprachbausteineDurationSeconds(bool timed, bool countdownStarted, int remaining, double secondsSinceOpen) {
  return practiceDurationSeconds(timed, countdownStarted, remaining, kSprachbausteineCountdownSeconds,
                                 secondsSinceOpen);
}

class SprachbausteineExercisePage : public PracticeExercisePage {
 public:
  SprachbausteineExercisePage(container::Container& c, std::string type, bool timed);

  const std::map<std::string, std::string>& answers() const { return answers_; }
  LuckentextBody* body() { return body_; }

  // A choice in a gap chooser, as the body reports it.
  void chooseGap(const std::string& gapId, const std::string& chosenId);

 private:
  void onPayload(const container::AsyncValue<SprachbausteineExercisePayload>& value);
  void renderBody();
  bool loaded() const override { return payload_.has_value(); }
  int allowedSeconds() override { return kSprachbausteineCountdownSeconds; }
  void showReview() override;
  void saveAttempt() override;
  const LuckentextTeil* teil() const;
  static async::Task<void> submit(SprachbausteineExercisePage* self, async::LivenessToken alive);

  std::map<std::string, std::string> answers_;

  std::optional<SprachbausteineExercisePayload> payload_;
  container::AsyncValue<SprachbausteineExercisePayload> value_ =
      container::AsyncValue<SprachbausteineExercisePayload>::loading();
  Gtk::Box* holder_ = nullptr;
  LuckentextBody* body_ = nullptr;
};

}  // namespace sorvani::app
