#pragma once
// The preparation before a writing exercise: the points of the task in the learner's order
// (dragged, or moved with Alt+Up/Down), the checklist, and a clock that leaves for the
// exercise when it runs out.

#include <memory>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/writing/domain/writing_prep_session.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/timer.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class WritingVorbereitungPage : public Gtk::Box {
 public:
  WritingVorbereitungPage(container::Container& c, std::string type, bool timed);
  ~WritingVorbereitungPage() override;
  int remaining() const { return remaining_; }
  std::shared_ptr<WritingPrepSession> session() const { return session_; }
  void finish();
  void quit();

 private:
  enum class Shown { nothing, loading, error, plan };
  // One row of the points: it keeps its place, the point it shows changes.
  struct PointRow {
    Gtk::EventBox* row = nullptr;
    Gtk::Button* handle = nullptr;
    Gtk::Label* text = nullptr;
  };

  void onTask();
  void ensureSession(int prepSeconds, const std::vector<std::string>& points,
                     const std::vector<std::string>& checklist);
  void tick();
  void renderTimer();
  void showBody();
  void replaceBody(Gtk::Widget& w, Shown shown);
  void buildPlan();
  void addPointRow(Gtk::Box& col, int index);
  void showPoints();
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
  Shown shown_ = Shown::nothing;
  std::vector<PointRow> points_;
  async::Liveness alive_;
  async::Subscription sessionEnd_;  // the session's end stops the preparation clock
};

}  // namespace sorvani::app
