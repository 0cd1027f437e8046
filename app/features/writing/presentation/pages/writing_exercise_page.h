#pragma once
// A writing exercise: the task beside the learner's text (one at a time in a narrow window),
// the hand-in button and, when timed, the clock that hands the text in at zero. In the
// exams catalogue it only shows the task.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/task.h"
#include "sorvani/async/timer.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class WritingTextPanel;

// "E-Mail" for part 1, "Beitrag" for 2, else "Part N" (0 when not a number).
std::string writingTeilAppBarTitle(const std::string& partId);

class WritingExercisePage : public Gtk::Box {
 public:
  WritingExercisePage(container::Container& c, std::string type, bool timed, bool viewOnly);
  ~WritingExercisePage() override;
  int remaining() const { return remaining_; }
  Glib::RefPtr<Gtk::TextBuffer> buffer() const { return buffer_; }
  void submit();
  void leave();

 private:
  void showTask();
  void layOut();
  double padding();
  void renderTimer();
  void startCountdownIfNeeded(int seconds);
  void runGateThenValidate();
  // Asks "Text verwerfen?" when leaving would lose typed work; `proceed` leaves if the learner
  // agrees. False when there is nothing to ask.
  bool askBeforeLeaving(std::function<void()> proceed);
  async::Task<void> validate(async::LivenessToken alive);
  int writingSeconds() const;

  container::Container& c_;
  std::string type_;
  bool timed_;
  bool viewOnly_;
  Glib::RefPtr<Gtk::TextBuffer> buffer_;
  bool submitting_ = false;
  bool busy_ = false;
  int remaining_ = -1;
  bool countdownStarted_ = false;
  async::Timer countdown_;
  Gtk::Label* timerLabel_ = nullptr;
  Gtk::Box* content_ = nullptr;
  Gtk::Button* fab_ = nullptr;
  // The task's half: its brief is replaced when the task changes.
  Gtk::Box* briefHolder_ = nullptr;
  // The learner's half, built once; a change of the window's width class moves it.
  WritingTextPanel* answer_ = nullptr;
  // What holds the two halves (side by side, or a switch and a stack); null before the first layout.
  Gtk::Widget* layout_ = nullptr;
  bool wide_ = false;
  double briefPadding_ = -1;
  // The half a narrow window shows ("brief" or "answer"): kept when the layout changes.
  std::string narrowHalf_ = "brief";
  sigc::connection halfChosen_;
  std::vector<async::Subscription> subs_;
  // The leave confirmation; owned by the page, replaced when asked again.
  std::unique_ptr<Gtk::MessageDialog> leaveDialog_;
  async::Liveness alive_;
};

}  // namespace sorvani::app
