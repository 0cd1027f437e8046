#pragma once
// What the app-purpose pictures paint with: the start theme's colours, the beats of their
// loops, and small drawing helpers. For those pictures only.

#include <algorithm>
#include <cmath>
#include <string>

#include <gtkmm.h>

#include "app/foundation/theme/color.h"
#include "app/ui/widgets/zr_icon_paint.h"

namespace sorvani::app::app_purpose_paint {

// The start theme's colours.
struct Rgba {
  double r, g, b, a;
};
inline constexpr Rgba kSurface{0, 0x2A / 255.0, 0x42 / 255.0, 1};
inline constexpr Rgba kOnSurface{1, 1, 1, 1};
inline constexpr Rgba kSecondary{1, 0x8A / 255.0, 0x3D / 255.0, 1};
inline constexpr Rgba kSecondaryContainer{1, 0xA7 / 255.0, 0x65 / 255.0, 1};
inline constexpr Rgba kOnSecondary{0, 0x2A / 255.0, 0x42 / 255.0, 1};
inline constexpr Rgba kTertiary{0x1F / 255.0, 0xB8 / 255.0, 0x14 / 255.0, 1};
inline constexpr Rgba kError{0xE5 / 255.0, 0x48 / 255.0, 0x4D / 255.0, 1};

// Steps a second of the loops, which run on shared beats rather than on every frame: a loop
// that only switches a highlight every few seconds, a small moving piece, the glow. The glow
// steps with the slow loops (it repaints only every few of its steps, see kGlowSteps), and
// that rate divides the moving pieces' one, so their steps fall on the same beats and every
// slide wakes the loop no more often than its fastest piece needs.
inline constexpr double kSlowFps = 6;
inline constexpr double kMotionFps = 30;
inline constexpr double kGlowFps = kSlowFps;
// The glow is repainted once its centre has changed by three steps of its opacity: a
// full-window repaint, and the colour moves by at most 3/255 (less where the glow meets the
// surface) in a smooth ramp that takes seconds, below what the eye tells apart.
inline constexpr int kGlowSteps = 3;

inline void setColor(const Cairo::RefPtr<Cairo::Context>& cr, Rgba c, double opacity = 1) {
  cr->set_source_rgba(c.r, c.g, c.b, c.a * opacity);
}

inline void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
  cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
  cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

inline Glib::RefPtr<Pango::Layout> textLayout(Gtk::Widget& w, const std::string& text, double px, int weight,
                                              int wrapWidth = -1) {
  auto layout = w.create_pango_layout(text);
  Pango::FontDescription fd = w.get_style_context()->get_font();
  fd.set_absolute_size(px * PANGO_SCALE);
  fd.set_weight(static_cast<Pango::Weight>(weight));
  layout->set_font_description(fd);
  if (wrapWidth > 0) {
    layout->set_width(wrapWidth * PANGO_SCALE);
    layout->set_wrap(Pango::WRAP_WORD_CHAR);
  }
  return layout;
}

inline void drawIcon(Gtk::Widget&, const Cairo::RefPtr<Cairo::Context>& cr, const std::string& name, double x, double y,
                     int size, Rgba color) {
  zrPaintIcon(cr, name, size, Color::fromRgb(color.r, color.g, color.b, color.a), x + size / 2.0, y + size / 2.0);
}

}  // namespace sorvani::app::app_purpose_paint
