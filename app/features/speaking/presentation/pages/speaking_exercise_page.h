#pragma once
// A part's exercise: the preparation with its reading time, then the spoken answer in the call
// shell with the AI examiner, and its evaluation.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/speaking/domain/speaking_live.h"
#include "app/features/speaking/domain/speaking_models.h"
#include "app/features/speaking/domain/speaking_speech.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/timer.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class SpeakingStandardCallShell;
struct SpeakingStandardCallShellProps;

// The exercise page's mode: timed only by a stored configuration of this very part.
bool speakingExerciseTimed(const std::optional<SpeakingSessionConfig>& stored, const std::string& typeId);
// The text shown when a live start fails.
std::string speakingLiveStartErrorText(const AppLocalizations& l10n, std::exception_ptr error);

// The device camera; this desktop has none, so opening it fails.
async::Task<void> speakingOpenCamera();

class SpeakingExercisePage : public Gtk::Box {
 public:
  enum class Phase { prep, speaking };
  enum class Stage { none, reading, countdown };
  SpeakingExercisePage(container::Container& c, std::string typeId, bool previewOnly);
  ~SpeakingExercisePage() override;
  Phase phase() const { return phase_; }
  Stage stage() const { return stage_; }
  int counter() const { return counter_; }
  int elapsed() const { return elapsed_; }
  bool timed() const { return timed_; }
  bool finishing() const { return finishing_; }

  void pressReady();
  void finish();
  void quit();
  void toggleMic();
  void toggleCamera(std::function<void(bool ok)> done = {});

 private:
  class CountdownGauge;
  const SpeakingExerciseType* part() const;
  void render();
  void renderNow();
  Gtk::Widget* buildHeader(const SpeakingExerciseType& t);
  Gtk::Widget* buildPrep(const SpeakingExerciseType& t);
  Gtk::Widget* buildSpeaking(const SpeakingExerciseType& t);
  void maybeStartReading();
  void startCountdown();
  void startElapsed();
  void startLive();
  void leaveWith(const std::string& text);
  SpeakingStandardCallShellProps callProps(const SpeakingExerciseType& t);
  void updateSpeaking();
  void setFinishing(bool finishing);
  void maybeShowCameraDialog();
  void stopEverything();
  static async::Task<void> runLive(SpeakingExercisePage* self, async::LivenessToken alive);
  static async::Task<void> runFinish(SpeakingExercisePage* self, async::LivenessToken alive);

  container::Container& c_;
  std::string typeId_;
  bool previewOnly_;
  Phase phase_ = Phase::prep;
  Stage stage_ = Stage::none;
  int counter_ = 0;
  bool ready_ = false;
  bool readingStarted_ = false;
  int elapsed_ = 0;
  int speakingLimit_ = 0;
  bool timed_ = false;
  bool sessionCaptured_ = false;
  async::Timer timer_;
  std::shared_ptr<SpeakingVessaLiveController> controller_;
  int threadListener_ = 0;
  bool live_ = false;
  bool starting_ = false;
  bool liveStarted_ = false;
  bool micOn_ = true;
  std::vector<SpeakingVessaThreadMessage> messages_;
  bool cameraOn_ = false;
  bool cameraDialogShown_ = false;
  bool cameraDialogDismissed_ = false;
  std::unique_ptr<Gtk::Dialog> cameraDialog_;
  bool finishing_ = false;
  // A transcript already handed to the server (or its queue): not sent a second time.
  std::optional<std::string> sentTranscript_;
  Gtk::Box* body_ = nullptr;
  // What a tick changes, updated in place while the body that holds it is shown (null when
  // it is not): the reading clock, the 3-2-1 figure, the call's clock.
  Gtk::Label* readingClock_ = nullptr;
  CountdownGauge* gauge_ = nullptr;
  SpeakingStandardCallShell* shell_ = nullptr;
  Gtk::Button* fab_ = nullptr;
  bool fabFinishing_ = false;
  // What the body was built for: a render that finds the same step updates it in place.
  struct Step {
    int kind = -1;
    Stage stage = Stage::none;
    bool ready = false;
    bool operator==(const Step&) const = default;
  };
  Step currentStep() const;
  Step built_;
  bool stale_ = true;
  bool renderQueued_ = false;
  async::Subscription sessionSub_;
  async::Liveness alive_;
};

}  // namespace sorvani::app
