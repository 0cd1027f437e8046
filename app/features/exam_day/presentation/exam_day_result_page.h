#pragma once
// The result of one attempt, once released.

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

class ExamDayResultPage : public ExamDayFrame {
 public:
  ExamDayResultPage(container::Container& c, std::string attemptId);
  ~ExamDayResultPage() override;
  static std::string fmt(double v);

 private:
  container::Container& c_;
  void onQuery(const container::AsyncValue<ExamResultQuery>& v);
  Gtk::Widget* released(const ExamResult& r);
  std::string attemptId_;
  bool shown_ = false;
  async::Subscription sub_;
  async::Liveness alive_;
};

}  // namespace sorvani::app
