/*
 * Lays out an icon slot, a status text and a count in one row, and fills them from the block's
 * session. The constructor ends with refresh(), which reads everything anew; nothing here listens
 * to the session, so the strip changes only when refresh() is called.
 */
#include "app/features/exam_day/presentation/exam_save_strip.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/router/app_router.h"
#include "app/features/exam_day/domain/exam_day_labels.h"
#include "app/ui/widgets/zr_style.h"
#include "app/features/exam_day/presentation/exam_day_ui.h"

namespace sorvani::app {

std::string examSaveStripText(const AppLocalizations& t, const ExamBlockSession& s) {
  // A failed local write outranks the pending and saving texts, but no longer shows once the state
  // is saved.
  if (s.localWriteFailed() && s.saveState() != ExamSaveState::saved) return t.text("examDayLocalWriteFailed");
  switch (s.saveState()) {
    case ExamSaveState::saved: return t.text("examDaySaved");
    case ExamSaveState::saving: return t.text("examDaySaving");
    case ExamSaveState::pending:
      // Stopped saves have their own text only while the server has not closed the block; after a
      // close the plain pending text shows.
      return s.savesStopped() && !s.closedByServer() ? t.text("examDayPendingStopped") : t.text("examDayPending");
  }
  return {};
}

ExamSaveStrip::ExamSaveStrip(std::shared_ptr<ExamBlockSession> session)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), session_(session) {
  set_name("exam-save-strip");
  zrAddClasses(*this, {"exam-strip"});
  iconSlot_ = Gtk::make_managed<Gtk::Box>();
  text_ = zrLabel("", {"exam-small", "exam-muted"});
  text_->set_name("exam-save-strip-text");
  text_->set_xalign(0);
  text_->set_line_wrap(true);
  text_->set_lines(2);
  text_->set_ellipsize(Pango::ELLIPSIZE_END);
  count_ = zrLabel("", {"exam-small"});
  count_->set_name("exam-save-strip-count");
  pack_start(*iconSlot_, Gtk::PACK_SHRINK);
  pack_start(*text_, Gtk::PACK_EXPAND_WIDGET);
  pack_end(*count_, Gtk::PACK_SHRINK);
  refresh();
}

void ExamSaveStrip::refresh() {
  // The strip does not keep the session alive; once it is gone, the last shown values stay.
  auto s = session_.lock();
  if (!s) return;
  const auto& t = examL10n();
  const auto state = s->saveState();
  // The icon is rebuilt only when the state changes, so repeated refreshes while saving do not
  // restart the spinner. shown_ starts empty, so the first call builds one.
  if (!shown_ || *shown_ != state) {
    shown_ = state;
    for (auto* c : iconSlot_->get_children()) {
      iconSlot_->remove(*c);
      delete c;
    }
    if (state == ExamSaveState::saving) {
      auto* sp = Gtk::make_managed<Gtk::Spinner>();
      sp->set_size_request(14, 14);
      sp->start();
      iconSlot_->add(*sp);
    } else {
      auto* img = Gtk::make_managed<Gtk::Image>();
      img->set_from_icon_name(state == ExamSaveState::saved ? "object-select-symbolic" : "content-loading-symbolic",
                              Gtk::ICON_SIZE_MENU);
      iconSlot_->add(*img);
    }
    iconSlot_->show_all();
  }
  text_->set_text(examSaveStripText(t, *s));
  // Set on every call, since the count can change while the state stays the same.
  if (s->block() == ExamBlockId::schreiben)
    count_->set_text(std::to_string(s->writtenWords()) + t.text("examDayWordsSuffix"));
  else count_->set_text(std::to_string(s->answeredCount()) + t.text("examDayAnsweredSuffix"));
}

}  // namespace sorvani::app
