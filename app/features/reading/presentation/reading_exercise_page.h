#pragma once
// The screen on which one reading part is solved: training or timed, checked into a
// review, then saved (submitted, stored) and handed to the result route.

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/features/reading/domain/reading_providers.h"
#include "app/features/reading/presentation/reading_teil_layout.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/timer.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

// Seconds of an attempt: the countdown's elapsed time when it ran, else the wall clock
// since opening, clamped to a day.
int readingDurationSeconds(bool timed, bool countdownStarted, int remaining, int allowed, double secondsSinceOpen);

class ReadingExercisePage : public Gtk::Overlay {
 public:
  ReadingExercisePage(container::Container& c, std::string type, bool timed);
  ~ReadingExercisePage() override;

  bool review() const { return review_; }
  bool saving() const { return saving_; }
  int remainingSeconds() const { return remaining_; }
  bool countdownRunning() const { return timer_.active(); }
  const ReadingAnswerMap& answersOf(const std::string& teilId) const;
  Gtk::Button* fab() { return fab_; }
  std::string countdownText() const;

  // The page's steps, as the floating button and the timer run them.
  void checkAnswers();
  void onFabPressed();
  // What the panes report: a tap on a left item (text, situation), on a right item
  // (heading, notice), or a choice of an e-mail question.
  void tapLeft(const std::string& id);
  void tapRight(const std::string& id);
  void choose(const std::string& questionId, const std::string& optionId);

 private:
  void onPayload(const container::AsyncValue<ReadingExercisePayload>& value);
  void renderBody();
  void buildPartView(const ReadingTeilSlot& slot);
  void refreshPanes();
  void refreshChrome();
  int allowedSeconds();
  void maybeStartCountdown();
  void tick();
  static async::Task<void> save(ReadingExercisePage* self, async::LivenessToken alive);

  container::Container& c_;
  std::string type_;
  bool timed_;
  ReadingAnswerMap& answers(const std::string& teilId) { return answersByPart_[teilId]; }

  std::map<std::string, ReadingAnswerMap> answersByPart_;
  std::optional<std::string> pendingText_, pendingHeading_, pendingSituation_, pendingNotice_;
  bool saving_ = false;
  bool review_ = false;
  int remaining_ = -1;
  bool countdownStarted_ = false;
  async::Timer timer_;
  std::chrono::steady_clock::time_point openedAt_ = std::chrono::steady_clock::now();

  std::optional<ReadingExercisePayload> payload_;
  container::AsyncValue<ReadingExercisePayload> payloadValue_ =
      container::AsyncValue<ReadingExercisePayload>::loading();
  bool useTabs_ = false;
  Gtk::Box root_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label* title_ = nullptr;
  Gtk::Label* countdown_ = nullptr;
  Gtk::Box* holderBox_ = nullptr;
  Gtk::Button* fab_ = nullptr;
  Gtk::Widget* fabCheck_ = nullptr;
  Gtk::Spinner* fabSpinner_ = nullptr;
  ReadingTeil1SourcePane* t1Source_ = nullptr;
  ReadingTeil1AnswerPane* t1Answers_ = nullptr;
  ReadingTeil2AnswerPane* t2Answers_ = nullptr;
  ReadingTeil3SourcePane* t3Source_ = nullptr;
  ReadingTeil3AnswerPane* t3Answers_ = nullptr;
  async::Liveness liveness_;
  async::Subscription sessionEnd_;  // the session's end stops the countdown
};

}  // namespace sorvani::app
