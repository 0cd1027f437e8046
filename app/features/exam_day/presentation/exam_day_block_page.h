#pragma once
// The page of one timed block: owns the block's session, shows the remaining time on the
// server's clock, the save strip and the hand-in button, hands in by itself at time-up,
// and flushes the answers when the window is hidden or iconified and when it closes.

#include <memory>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/features/exam_day/domain/exam_hoeren_playback.h"
#include "app/features/exam_day/presentation/exam_day_ui.h"
#include "app/features/exam_day/presentation/exam_save_strip.h"
#include "app/features/exam_day/presentation/exam_time_line.h"
#include "app/features/exam_day/presentation/exam_time_pill.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/timer.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class ExamDayBlockPage : public ExamDayFrame {
 public:
  ExamDayBlockPage(container::Container& c, std::string attemptId, ExamBlockId block);
  ~ExamDayBlockPage() override;
  const std::shared_ptr<ExamBlockSession>& session() const { return session_; }

 private:
  container::Container& c_;
  void redraw(bool answersChanged = false);
  void tick();
  // Sends the unsent answers now, unless a session's end is tearing the page down.
  void sendUnsent();
  void confirmAndSubmit();
  async::Task<void> handIn(bool timeUp);
  Gtk::Widget* buildBody();

  std::string attemptId_;
  ExamBlockId block_;
  std::shared_ptr<ExamBlockSession> session_;
  int listener_ = 0;
  async::Timer tick_;
  bool autoHandIn_ = false;
  std::chrono::microseconds nextAutoHandIn_{0};
  std::optional<ExamBlockPhase> bodyPhase_;
  std::optional<ExamBlockPhase> fabPhase_;
  bool bodyBuilt_ = false;
  ExamTimePill* pill_ = nullptr;
  ExamTimeLine* line_ = nullptr;
  Gtk::Widget* divider_ = nullptr;
  ExamSaveStrip* strip_ = nullptr;
  Gtk::Button* fab_ = nullptr;
  Gtk::Box* content_ = nullptr;
  Gtk::Box* bodySlot_ = nullptr;
  sigc::connection windowState_;
  sigc::connection unmapConn_;
  async::Subscription attemptSub_;
  std::optional<int> totalSeconds_;
  async::Liveness alive_;
};

}  // namespace sorvani::app
