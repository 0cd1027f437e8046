/*
 * Paints a thin bar whose filled part grows from the left with the fraction given to set(), which
 * stores the values and queues the redraw that on_draw() answers.
 */
#include "app/features/exam_day/presentation/exam_time_line.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/router/app_router.h"
#include "app/features/exam_day/domain/exam_day_labels.h"
#include "app/ui/widgets/zr_style.h"
#include "app/features/exam_day/presentation/exam_day_ui.h"

namespace sorvani::app {

ExamTimeLine::ExamTimeLine() {
  set_name("exam-time-line");
  set_size_request(-1, 3);
}

void ExamTimeLine::set(double fraction, bool low) {
  // Keeps the fill inside the widget: 1.2 becomes 1 and -0.1 becomes 0.
  fraction_ = std::clamp(fraction, 0.0, 1.0);
  low_ = low;
  queue_draw();
}

bool ExamTimeLine::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  auto scheme = zrColorsOf(*this);
  const double w = get_allocated_width(), h = get_allocated_height();
  zrSetSource(cr, scheme.outlineVariant);
  cr->rectangle(0, 0, w, h);
  cr->fill();
  zrSetSource(cr, low_ ? scheme.error : scheme.primary);
  // Painted over the full-width track: 0.25 of 200 pixels fills 50.
  cr->rectangle(0, 0, w * fraction_, h);
  cr->fill();
  return true;
}

}  // namespace sorvani::app
