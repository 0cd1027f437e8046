#pragma once
// Where a block's answers are: saved, on this device only, being sent; and how many.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/l10n/app_localizations.h"
#include "app/features/exam_day/domain/exam_block_session.h"

namespace sorvani::app {

class ExamSaveStrip : public Gtk::Box {
 public:
  explicit ExamSaveStrip(std::shared_ptr<ExamBlockSession> session);
  void refresh();
  std::string stateText() const { return text_->get_text(); }
  std::string countText() const { return count_->get_text(); }

 private:
  std::weak_ptr<ExamBlockSession> session_;
  Gtk::Box* iconSlot_ = nullptr;
  Gtk::Label* text_ = nullptr;
  Gtk::Label* count_ = nullptr;
  std::optional<ExamSaveState> shown_;
};

// The text the save strip shows for a session's state.
std::string examSaveStripText(const AppLocalizations& t, const ExamBlockSession& session);

}  // namespace sorvani::app
