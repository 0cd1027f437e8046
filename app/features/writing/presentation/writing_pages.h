#pragma once
// The writing screens: hub, configuration, preparation, exercise and correction result.

#include <memory>
#include <string>

#include <gtkmm.h>

#include "app/features/writing/domain/writing_prep_session.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/timer.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

void registerWritingPages(container::Container& c);

// "E-Mail" for part 1, "Beitrag" for 2, else "Part N" (0 when not a number).
std::string writingTeilAppBarTitle(const std::string& partId);

class WritingVorbereitungPage : public Gtk::Box {
 public:
  WritingVorbereitungPage(container::Container& c, std::string type, bool timed);
  ~WritingVorbereitungPage() override;
  int remaining() const { return remaining_; }
  std::shared_ptr<WritingPrepSession> session() const { return session_; }
  void finish();
  void quit();

 private:
  void onTask();
  void ensureSession(int prepSeconds, const std::vector<std::string>& points,
                     const std::vector<std::string>& checklist);
  void tick();
  void renderBody();
  void renderTimer();
  void moveBullet(int from, int to);

  container::Container& c_;
  std::string type_;
  bool timed_;
  std::shared_ptr<WritingPrepSession> session_;
  int remaining_ = -1;
  bool started_ = false;
  bool finishing_ = false;
  std::string reminder_;
  async::Timer timer_;
  Gtk::Label* timerLabel_ = nullptr;
  Gtk::Box* body_ = nullptr;
  int focusIndex_ = -1;
  async::Subscription sub_;
  async::Liveness alive_;
  async::Subscription sessionEnd_;  // the session's end stops the preparation clock
};

class WritingExercisePage : public Gtk::Box {
 public:
  WritingExercisePage(container::Container& c, std::string type, bool timed, bool viewOnly);
  ~WritingExercisePage() override;
  int remaining() const { return remaining_; }
  Glib::RefPtr<Gtk::TextBuffer> buffer() const { return buffer_; }
  void submit();
  void leave();

 private:
  void render();
  void renderTimer();
  void startCountdownIfNeeded(int seconds);
  void runGateThenValidate();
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
  bool wide_ = false;
  // The half a narrow window shows ("brief" or "answer"): kept when the page is rebuilt.
  std::string narrowHalf_ = "brief";
  sigc::connection halfChosen_;
  std::vector<async::Subscription> subs_;
  // The leave confirmation; owned by the page, replaced when asked again.
  std::unique_ptr<Gtk::MessageDialog> leaveDialog_;
  async::Liveness alive_;
};

}  // namespace sorvani::app
