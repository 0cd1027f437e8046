/*
 * Shows a countdown with an icon; set() updates the text, icon, style class and accessible name
 * together, and the constructor calls it with zero so that none of them starts out unset.
 */
#include "app/features/exam_day/presentation/exam_time_pill.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/router/app_router.h"
#include "app/features/exam_day/domain/exam_day_labels.h"
#include "app/ui/widgets/zr_style.h"
#include "app/features/exam_day/presentation/exam_day_ui.h"

namespace sorvani::app {

ExamTimePill::ExamTimePill() {
  set_name("exam-time-pill");
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  zrAddClasses(*row, {"exam-time-pill"});
  icon_ = Gtk::make_managed<Gtk::Image>();
  label_ = zrLabel("00:00", {});
  label_->set_name("exam-time-pill-text");
  row->pack_start(*icon_, Gtk::PACK_SHRINK);
  row->pack_start(*label_, Gtk::PACK_SHRINK);
  add(*row);
  show_all_children();
  set(std::chrono::microseconds(0));
}

void ExamTimePill::set(std::chrono::microseconds remaining) {
  // The limit itself counts: 300 seconds is low, 301 is not. Zero is low too, so a new pill has
  // the low look until its first real time arrives.
  const bool isLow = low(remaining);
  const auto text = ExamDayLabels::countdown(remaining);
  label_->set_text(text);
  icon_->set_from_icon_name(isLow ? "content-loading-symbolic" : "alarm-symbolic", Gtk::ICON_SIZE_MENU);
  // The child is the row that carries the pill's style class, not the event box around it.
  auto ctx = get_child()->get_style_context();
  if (isLow) ctx->add_class("low");
  else ctx->remove_class("low");
  const auto& t = examL10n();
  a11y_ = isLow ? t.text("examDayLowWarning") + ". " + text : t.text("examDayTimeLeft") + " " + text;
  get_accessible()->set_name(a11y_);
}

}  // namespace sorvani::app
