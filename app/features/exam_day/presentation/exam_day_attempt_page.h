/*
 * Declares a page that keeps the last loaded attempt together with a clock set from server time
 * and builds its view from both. Provider updates and a one-second timer drive it, and a liveness
 * token guards the coroutines that can outlast it.
 */
#pragma once
// The overview of one attempt: its blocks, their times and the way into each.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/exam_day/presentation/exam_day_ui.h"
#include "app/foundation/providers/speech_to_text.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/timer.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class ExamDayAttemptPage : public ExamDayFrame {
 public:
  ExamDayAttemptPage(container::Container& c, std::string attemptId);
  ~ExamDayAttemptPage() override;

 private:
  container::Container& c_;
  void onAttempt(const container::AsyncValue<ExamAttempt>& v);
  void render();
  void tick();
  void openBlock(ExamBlockView block);

  std::string attemptId_;
  std::optional<ExamAttempt> attempt_;
  ExamServerClock clock_;
  // Labels added by render, each with its deadline. The pointers do not own the widgets.
  std::vector<std::pair<Gtk::Label*, DateTime>> countdowns_;
  async::Timer tick_;
  async::Subscription sub_;
  bool mobile_ = false;
  async::Liveness alive_;
};

}  // namespace sorvani::app
