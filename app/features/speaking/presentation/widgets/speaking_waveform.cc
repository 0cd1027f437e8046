/*
 * Draws 24 bars with gaps of 2. Calling setActive with a new value switches pattern and colour and
 * asks for a redraw; nothing here runs on a timer.
 */
#include "app/features/speaking/presentation/widgets/speaking_waveform.h"

#include <algorithm>

#include "app/foundation/theme/theme_controller.h"

namespace sorvani::app {

namespace {

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, Color c, double opacity = 1.0) {
  cr->set_source_rgba(c.red() / 255.0, ((c.argb >> 8) & 0xFF) / 255.0, (c.argb & 0xFF) / 255.0, c.opacity() * opacity);
}

}  // namespace

SpeakingWaveform::SpeakingWaveform(bool active) : active_(active) {
  set_name("speaking-waveform");
  set_size_request(24 * 4 + 23 * 2, 28);
}

void SpeakingWaveform::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  queue_draw();
}

bool SpeakingWaveform::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const auto& s = AppThemeController::instance().current().colorScheme;
  double w = get_allocated_width(), h = get_allocated_height();
  // At the requested width of 142 this gives (142 - 46) / 24 = 4 per bar. Wider allocations
  // stretch the bars, and narrow ones stop at 2 so they stay visible.
  double barW = std::max(2.0, (w - 23 * 2) / 24.0);
  for (int i = 0; i < 24; ++i) {
    double bh = barHeight(i, active_);
    if (active_) setSource(cr, s.secondary, barOpacity(i));
    else setSource(cr, s.outline);
    cr->rectangle(i * (barW + 2), h - bh, barW, bh);
    cr->fill();
  }
  return true;
}

}  // namespace sorvani::app
