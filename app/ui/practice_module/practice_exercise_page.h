#pragma once
// What the exercise pages of reading and Sprachbausteine share: a floating check button
// (check mark, or a spinner while saving) over the page, the countdown of a timed attempt,
// the review that a check or the countdown's end opens, and the stop on the session's end.
// A module builds its bar and body and says when its content is there, how long the part
// may take, how the review shows and how the attempt is saved.

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>
#include <gtkmm/widget.h>

#include "app/foundation/analytics/analytics_service.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/timer.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

// Seconds of an attempt: the countdown's elapsed time when it ran, else the wall clock
// since opening, clamped to a day.
int practiceDurationSeconds(bool timed, bool countdownStarted, int remaining, int allowed, double secondsSinceOpen);

// The content a page shows from its provider's value: none while it failed, even when an
// earlier value is still held.
template <class T>
std::optional<T> shownContent(const container::AsyncValue<T>& value) {
  const T* p = value.valueOrNull();
  if (!p || value.hasError()) return std::nullopt;
  return *p;
}

// The body shown when the content failed to load: the failure, and a retry button
// (`<module>Retry`, named `<module>-retry`) under it.
struct PracticeRetryBody {
  std::vector<std::string> messageClasses;
  bool primary = false;  // a primary button, else a secondary one
  std::function<void()> onRetry;
};

class PracticeExercisePage : public Gtk::Overlay {
 public:
  ~PracticeExercisePage() override;

  bool reviewing() const { return reviewing_; }
  bool saving() const { return saving_; }
  int remainingSeconds() const { return remaining_; }
  bool countdownRunning() const { return timer_.active(); }
  std::string countdownText() const;
  Gtk::Button* fab() { return fab_; }

  // The check button: the review, or in the review the save.
  void onFabPressed();
  // Stops the countdown and shows the review (once; not while saving).
  void checkAnswers();

 protected:
  // `module` names the parts ("<module>-exercise-page", "<module>-fab" also as its style
  // class) and the texts ("<module>CheckAnswers", "<module>SaveAndFinish"); `tourTarget` is
  // the product tour's key of the check button. The module's constructor fills topBar(),
  // packs its body into root_ under it and ends with refreshChrome() and show_all().
  PracticeExercisePage(container::Container& c, std::string type, bool timed, std::string module,
                       const std::string& tourTarget);

  // The content is there: the check button shows and the countdown's end checks.
  virtual bool loaded() const = 0;
  // The part's time in seconds; 0 when unknown (no countdown).
  virtual int allowedSeconds() = 0;
  // The review after reviewing() turned true.
  virtual void showReview() = 0;
  // Saves the attempt (the module spawns its own save).
  virtual void saveAttempt() = 0;

  // The countdown from `seconds`, once, unless in review; the clock runs only for content the
  // learner can see.
  void startCountdown(int seconds);
  bool countdownStarted() const { return countdownStarted_; }
  int durationSeconds();
  void setSaving(bool saving);
  // The analytics event of a saved attempt, sent in the background.
  void logCompleted(AnalyticsModule module, int scorePercent);
  // The countdown's text and the check button's face.
  void refreshChrome();
  // The body of a failed load, centred; the module sets its margins.
  Gtk::Box* retryBody(const std::exception_ptr& error, const PracticeRetryBody& body) const;

  container::Container& c_;
  const std::string type_;
  const bool timed_;
  Gtk::Box root_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box& topBar() { return *bar_; }
  Gtk::Label* countdown_ = nullptr;  // the module's, in the bar when timed
  async::Liveness liveness_;

 private:
  void tick();

  const std::string module_;
  Gtk::Box* bar_ = nullptr;
  bool reviewing_ = false;
  bool saving_ = false;
  int remaining_ = -1;
  bool countdownStarted_ = false;
  async::Timer timer_;
  std::chrono::steady_clock::time_point openedAt_ = std::chrono::steady_clock::now();
  Gtk::Button* fab_ = nullptr;
  Gtk::Widget* fabCheck_ = nullptr;
  Gtk::Spinner* fabSpinner_ = nullptr;
  async::Subscription sessionEnd_;  // the session's end stops the countdown
};

}  // namespace sorvani::app
