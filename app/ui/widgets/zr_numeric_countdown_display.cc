/*
 * Draws a countdown as a ring with the seconds left in its middle. The filled arc is worked out
 * anew from the seconds and the total at each draw, so setSeconds only stores the number, renames
 * the widget for screen readers and asks for a redraw.
 */
#include "app/ui/widgets/zr_numeric_countdown_display.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/ui/widgets/zr_colors.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

// 15 of 60 seconds gives 0.25; 90 of 60 is held at 1 and a negative count at 0. A total of zero or
// less is handled first, to avoid the division.
double countdownFraction(int seconds, int totalSeconds) {
  if (totalSeconds <= 0) return seconds > 0 ? 1.0 : 0.0;
  return std::clamp(static_cast<double>(seconds) / totalSeconds, 0.0, 1.0);
}

ZrNumericCountdownDisplay::ZrNumericCountdownDisplay(int seconds, int totalSeconds, double diameter, double strokeWidth)
    : seconds_(seconds), total_(totalSeconds), diameter_(diameter), stroke_(strokeWidth) {
  set_name("zr-countdown");
  // Rounded up, so a fractional diameter still fits: 120.5 asks for 121.
  int d = static_cast<int>(std::ceil(diameter_));
  set_size_request(d, d);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  get_accessible()->set_name(std::to_string(seconds_));
  get_accessible()->set_role(Atk::ROLE_PROGRESS_BAR);
  zrRedrawOnStyle(*this);
}

void ZrNumericCountdownDisplay::setSeconds(int seconds) {
  seconds_ = seconds;
  get_accessible()->set_name(std::to_string(seconds_));
  queue_draw();
}

bool ZrNumericCountdownDisplay::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  auto s = zrColorsOf(*this);
  double cx = get_allocated_width() / 2.0, cy = get_allocated_height() / 2.0;
  // A stroke lies half on each side of its path. With diameter 160 and stroke 10 the radius is 75,
  // and the outer edge lands on 80.
  double r = diameter_ / 2 - stroke_ / 2;
  cr->set_line_width(stroke_);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  zrSetSource(cr, s.surfaceContainerHighest);
  cr->arc(cx, cy, r, 0, 2 * M_PI);
  cr->stroke();
  double f = countdownFraction(seconds_, total_);
  // With round caps even an arc of no length can leave a dot, so nothing is drawn at zero.
  if (f > 0) {
    zrSetSource(cr, s.primary);
    // Starts at the top and runs clockwise, as Cairo's y axis points down: a fraction of 0.25 ends
    // at three o'clock.
    cr->arc(cx, cy, r, -M_PI / 2, -M_PI / 2 + 2 * M_PI * f);
    cr->stroke();
  }
  auto layout = zrTextLayout(*this, std::to_string(seconds_), 64, 700);
  int tw, th;
  layout->get_pixel_size(tw, th);
  zrSetSource(cr, s.primary);
  cr->move_to(cx - tw / 2.0, cy - th / 2.0);
  layout->show_in_cairo_context(cr);
  return true;
}

}  // namespace sorvani::app
