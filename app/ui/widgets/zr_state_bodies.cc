/*
 * Provides two bodies for a page: a message with an optional retry button, and a countdown ring.
 * The message body is fixed once its constructor has picked icon, text and colour from the reason.
 * The ring instead changes over time: setSeconds() stores the number and queues a redraw, and
 * on_draw() works out arc and digits afresh from the stored values and the current colours.
 */
#include "app/ui/widgets/zr_state_bodies.h"

#include <cmath>
#include <string>

#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_icon.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

ZrEmptyStateBody::ZrEmptyStateBody(EmptyStateReason reason, std::function<void()> onRetry)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), reason_(reason) {
  ensureZrStyles();
  set_name("zr-empty-state-body");
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  set_margin_start(24);
  set_margin_end(24);
  auto scheme = zrColorsOf(*this);
  // These are the values for noData; the two failure reasons below replace all three.
  const char* icon = "zr-inbox-symbolic";
  const char* key = "emptyStateNoData";
  Color color = scheme.onSurfaceVariant;
  if (reason == EmptyStateReason::noConnection) {
    icon = "zr-wifi-off-symbolic";
    key = "emptyStateNoConnection";
    color = scheme.error;
  } else if (reason == EmptyStateReason::loadFailed) {
    icon = "zr-error-outline-symbolic";
    key = "emptyStateLoadFailed";
    color = scheme.error;
  }
  pack_start(*Gtk::make_managed<ZrIconGlyph>(icon, 60, color), Gtk::PACK_SHRINK);
  std::string text = zrText(key);
  auto* label = zrLabel(text, {"zr-body-large", reason == EmptyStateReason::noData ? "zr-muted" : "zr-error-text"});
  label->set_name("zr-empty-state-text");
  label->set_justify(Gtk::JUSTIFY_CENTER);
  label->set_line_wrap(true);
  label->set_max_width_chars(40);
  label->set_margin_top(16);
  pack_start(*label, Gtk::PACK_SHRINK);
  get_accessible()->set_name(text);
  // Without a callback no button is made and retryButton() keeps returning null.
  if (onRetry) {
    ZrPrimaryButtonProps props;
    props.label = zrText("emptyStateRetry");
    props.onPressed = std::move(onRetry);
    auto* b = Gtk::make_managed<ZrPrimaryButton>(props);
    b->set_name("zr-empty-state-retry");
    b->set_margin_top(16);
    pack_start(*b, Gtk::PACK_SHRINK);
    retry_ = b;
  }
  show_all_children();
}

// A total of zero or less cannot be divided by, so the ring is then full while seconds remain and
// empty otherwise. Normally 2 of 3 gives about 0.67, and 5 of 3 is held at 1.
double countdownFraction(int seconds, int totalSeconds) {
  if (totalSeconds <= 0) return seconds > 0 ? 1.0 : 0.0;
  return std::clamp(static_cast<double>(seconds) / totalSeconds, 0.0, 1.0);
}

ZrNumericCountdownDisplay::ZrNumericCountdownDisplay(int seconds, int totalSeconds, double diameter, double strokeWidth)
    : seconds_(seconds), total_(totalSeconds), diameter_(diameter), stroke_(strokeWidth) {
  set_name("zr-countdown");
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
  // The stroke straddles its path, so half its width comes off the radius: 160 and 6 give 77, and
  // the outer edge lands at 80.
  double r = diameter_ / 2 - stroke_ / 2;
  cr->set_line_width(stroke_);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  zrSetSource(cr, s.surfaceContainerHighest);
  cr->arc(cx, cy, r, 0, 2 * M_PI);
  cr->stroke();
  double f = countdownFraction(seconds_, total_);
  if (f > 0) {
    zrSetSource(cr, s.primary);
    // Angles start at three o'clock and grow clockwise, so -M_PI / 2 begins the arc at the top. A
    // fraction of 1/3 sweeps 120 degrees.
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
