#pragma once
// The state and flow of one listening exercise, apart from its widgets: the 3-2-1
// preparation, the exam clock, play grants and the audio prefetch, playback by the exam
// rules, the check against the server's key and the save, and the guided tour's step on
// this page (no countdown, sample answers, a local review, no playback). The exercise page
// draws it and forwards the learner's actions; tests drive it directly.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/l10n/app_localizations.h"
#include "app/features/listening/domain/listening_providers.h"
#include "app/features/listening/services/listening_audio_player.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/timer.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

struct ProductTourState;

// Whether the tour's current step is the listening exercise.
bool listeningTourShowsExerciseStep(const ProductTourState& state);

// The arguments of the result page, built by the exercise page or from a stored attempt.
struct ListeningResultArgs {
  std::string type;
  bool timed = false;
  int score = 0;
  int correctCount = 0;
  int totalQuestions = 0;
  int durationSeconds = 0;
  std::string remark;
  std::vector<ListeningQuestion> questions;
  ListeningAnswers answers;
  ListeningAnswers answerKey;
  // The id the attempt was stored under.
  std::string attemptId;
};

struct ListeningExamRules {
  int minutes = 10;
  int playsAllowed = 2;
};

// Minutes and plays: the payload's when set, else the part list's, else 10 and 2.
ListeningExamRules resolveListeningExamRules(const ListeningExercisePayload& payload, const ExerciseType* part);
// "10:00", "00:59"
std::string formatListeningCountdown(int remainingSeconds);
// Position labels of the audio card: minutes within the hour and seconds, "01:15".
std::string formatListeningDuration(std::chrono::milliseconds d);
// Whether a failure is the server's refusal "NO_PLAYS_LEFT" / "AUDIO_TOKEN_EXPIRED".
bool isListeningNoPlaysLeftError(const std::exception_ptr& e);
bool isListeningAudioTokenExpiredError(const std::exception_ptr& e);

class ListeningExerciseController {
 public:
  struct Hooks {
    std::function<void()> changed;
    std::function<void(const std::string&)> showError;
    std::function<void(const std::string&)> showInfo;
    std::function<const AppLocalizations&()> l10n;
    // Moments the benchmarks and tests wait for.
    std::function<void()> countdownEnded;
    std::function<void()> playerPlaying;
  };

  ListeningExerciseController(container::Container& container, std::string teilId, bool timed, Hooks hooks,
                              engine::PluginBus* messenger = nullptr);
  ~ListeningExerciseController();
  ListeningExerciseController(const ListeningExerciseController&) = delete;
  ListeningExerciseController& operator=(const ListeningExerciseController&) = delete;

  // --- the page ---
  // Each time the loaded payload is drawn: keeps it and schedules the countdown once.
  void payloadShown(const ListeningExercisePayload& payload);
  // Keeps the payload (and its exam minutes) without scheduling anything.
  void setPayload(const ListeningExercisePayload& payload);
  void setAnswer(const std::string& questionId, const std::string& optionId);
  // The action button: the save while reviewing (the result's arguments), else the check.
  async::Task<std::optional<ListeningResultArgs>> onActionPressed();
  async::Task<void> check();
  async::Task<std::optional<ListeningResultArgs>> save();
  int sessionDurationSeconds() const;
  std::string headerTitle() const;

  // --- audio ---
  async::Task<ListeningAudioPlay> requestPlayOnce(std::string audioId, bool forceRefresh = false);
  async::Task<std::optional<ListeningPlayableSource>> prefetchExamAudioDuringCountdown();
  // The play button (and the automatic start in exam mode).
  async::Task<void> requestAndPlay();
  void pausePlayback();
  std::optional<std::function<void()>> playButtonAction();  // none: the button is disabled
  // The session ended: the clocks stop, the recording stops, and what is still on its way
  // (grants, downloads, a check) is dropped. Nothing starts again on this exercise.
  void endSession();
  bool sessionEnded() const { return sessionEnded_; }

  // --- state for drawing ---
  const std::string& teilId() const { return teilId_; }
  bool timed() const { return timed_; }
  const std::optional<ListeningExercisePayload>& payload() const { return payload_; }
  int prepCount() const { return prepCount_; }
  bool started() const { return started_; }
  bool reviewing() const { return reviewing_; }
  bool busy() const { return busy_; }
  bool examTimerStarted() const { return examTimerStarted_; }
  int remainingSeconds() const { return remainingSeconds_; }
  const ListeningAnswers& answers() const { return answers_; }
  const ListeningAnswers& answerKey() const { return answerKey_; }
  bool playing() const { return playing_; }
  bool requesting() const { return requesting_; }
  bool noPlaysLeft() const { return noPlaysLeft_; }
  int playsAllowed() const;
  int playsLeft() const;
  bool hasSource() const;
  double progress() const;
  std::string positionLabel() const;
  std::string durationLabel() const;
  const std::optional<std::string>& attemptId() const { return attemptId_; }
  int grantRequests() const { return grantRequests_; }
  // The tour shows its step on this page (and did not end here).
  bool tourShowsThisStep() const;
  // The tour ended while it showed this page: nothing starts here any more.
  bool tourEndedHere() const { return tourEndedHere_; }
  // False on the tour's step and after the tour ended here: no control, grant or playback.
  bool playbackAllowed() const;

  // Tests: the clock of durations and grant expiry.
  std::function<ListeningClock::time_point()> now = [] { return ListeningClock::now(); };

 private:
  void notify();
  void startPrepCountdown();
  void startExamTimerIfNeeded();
  void onTimerFinished();
  const ExerciseType* partRecord() const;
  async::Task<std::optional<ListeningPlayableSource>> resolveStoredSource();
  async::Task<void> startAfterPrep();
  async::Task<void> playStoredSource(ListeningPlayableSource source);
  async::Task<void> playIssuedUrl(std::string address);
  void hydrate(const std::optional<ListeningAudioPlay>& grant, const std::optional<ListeningPlayableSource>& source);
  void syncUsedPlays(const ListeningAudioPlay& grant);
  const AppLocalizations& l10n() const;
  void onTourChanged(const ProductTourState* previous, const ProductTourState& next);
  void startExerciseImmediatelyForTour();
  void seedTourMockAnswers();
  void resetExerciseSessionForModeChange();
  void stopPlayer();

  container::Container& container_;
  std::string teilId_;
  bool timed_;
  Hooks hooks_;
  // alive_ ends the work of one run (a tour change starts a new one); playerAlive_ ends
  // with the controller, as the player does.
  async::Liveness alive_, playerAlive_;

  // Page state.
  ListeningAnswers answers_, answerKey_;
  bool reviewing_ = false, busy_ = false;
  std::optional<std::string> attemptId_;
  ListeningClock::time_point sessionStart_;
  bool prepScheduled_ = false, started_ = false;
  int prepCount_ = 3;
  async::Timer prepTimer_;
  bool examTimerScheduled_ = false, examTimerStarted_ = false;
  int remainingSeconds_ = 0, examMinutes_ = 0;
  async::Timer examTimer_;
  std::optional<ListeningExercisePayload> payload_;
  std::shared_ptr<async::Completer<std::optional<ListeningPlayableSource>>> prefetch_;
  std::optional<ListeningAudioPlay> grant_;
  std::optional<ListeningPlayableSource> preparedSource_;
  std::string grantAudioId_;
  bool noPlaysLeft_ = false;
  int grantRequests_ = 0;

  // Body state.
  std::unique_ptr<ListeningAudioPlayer> player_;
  std::chrono::milliseconds duration_{0}, position_{0};
  bool playing_ = false, requesting_ = false;
  int usedPlays_ = 0;
  std::string issuedAddress_;
  std::optional<ListeningPlayableSource> currentSource_;

  bool tourEndedHere_ = false;
  async::Subscription tour_;

  bool sessionEnded_ = false;
  async::Subscription sessionEnd_;
};

}  // namespace sorvani::app
