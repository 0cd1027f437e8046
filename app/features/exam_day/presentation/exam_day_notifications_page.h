#pragma once
// The exam-day notifications; opening one marks it read and shows what it is about.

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

class ExamDayNotificationsPage : public ExamDayFrame {
 public:
  explicit ExamDayNotificationsPage(container::Container& c);
  ~ExamDayNotificationsPage() override;
  // Title and second line of a notification.
  static std::pair<std::string, std::string> lines(const ExamNotification& n);

 private:
  container::Container& c_;
  void onValue(const container::AsyncValue<ExamNotifications>& v);
  void openNotification(ExamNotification n);
  async::Task<void> runOpen(ExamNotification n);
  async::Subscription sub_;
  async::Liveness alive_;
};

}  // namespace sorvani::app
