/*
 * Draws two participant tiles with an icon between them and, on the first, a badge with a pulsing
 * dot. While the slide is active, pulse_ invalidates only a small box around the dot, and on_draw
 * reads the current pulse value when it paints. The box is worked out from the same offsets as the
 * badge, so both must change together.
 */
#include "app/features/onboarding/presentation/app_purpose_live_session_visual.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "app/l10n/app_localizations.h"
#include "app/features/onboarding/presentation/app_purpose_paint.h"

namespace sorvani::app {

using namespace app_purpose_paint;

AppPurposeLiveSessionVisual::AppPurposeLiveSessionVisual(const AppLocalizations& t, bool active)
    : AppPurposeVisual(active),
      you_(t.text("appIntroRoleYou")),
      partner_(t.text("appIntroRolePartner")),
      live_(t.text("appIntroLiveBadge")),
      pulse_(*this, 1400, FrameAnim::Mode::pingPong, [this] {
        // Only the live dot moves: its box, at most as it is at full scale.
        if (!get_realized()) return;
        // Two 144 pixel tiles and 8 + 20 + 8 between them make 324, the same as the width
        // requested below; x0 centres them.
        const double total = 144 * 2 + 8 + 20 + 8, x0 = (get_allocated_width() - total) / 2;
        int bw, bh;
        layout(live_, 11, 600)->get_pixel_size(bw, bh);
        // 1.15 is the dot's largest scale and 2 a margin. With x0 = 0 the reach of 4.875 gives a
        // box from 13 to 25, while the dot spans at most 15.6 to 21.4.
        double dx = x0 + 8 + 8 + 2.5, dy = 8 + (bh + 8) / 2.0, reach = 2.5 * 1.15 + 2;
        queue_draw_area(static_cast<int>(std::floor(dx - reach)), static_cast<int>(std::floor(dy - reach)),
                        static_cast<int>(std::ceil(2 * reach)) + 2, static_cast<int>(std::ceil(2 * reach)) + 2);
      }) {
  set_name("app-purpose-live");
  pulse_.setPace(kMotionFps);
  set_size_request(144 * 2 + 20 + 16, 180);
}

void AppPurposeLiveSessionVisual::onFirstFrame() { syncActiveMotion(); }

void AppPurposeLiveSessionVisual::syncActiveMotion() {
  // With reduced motion the pulse is not started, so the dot stays still.
  if (reducedMotion()) return;
  if (active()) pulse_.start();
  else pulse_.stop();
}

bool AppPurposeLiveSessionVisual::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double tw = 144, th = 180;
  const double total = tw * 2 + 8 + 20 + 8;
  const double x0 = (w - total) / 2;
  auto tile = [&](double x, const char* initials, const std::string& role, bool learner) {
    roundedRect(cr, x, 0, tw, th, 16);
    setColor(cr, kOnSurface, 0.07);
    cr->fill_preserve();
    setColor(cr, kOnSurface, 0.14);
    cr->set_line_width(1);
    cr->stroke();
    auto il = layout(initials, 14, 600);
    auto rl = layout(role, 12, 600);
    int iw, ih, rw, rh;
    il->get_pixel_size(iw, ih);
    rl->get_pixel_size(rw, rh);
    // Avatar, gap and role are centred as one block: a role 15 pixels high gives 71, so top is
    // 54.5.
    double blockH = 48 + 8 + rh;
    double cx = x + tw / 2, top = (th - blockH) / 2;
    cr->arc(cx, top + 24, 24, 0, 2 * M_PI);
    if (learner) {
      auto g = Cairo::LinearGradient::create(cx - 24, top, cx + 24, top + 48);
      g->add_color_stop_rgba(0, kSecondaryContainer.r, kSecondaryContainer.g, kSecondaryContainer.b, 1);
      g->add_color_stop_rgba(1, kSecondary.r, kSecondary.g, kSecondary.b, 1);
      cr->set_source(g);
    } else {
      setColor(cr, kOnSurface, 0.14);
    }
    cr->fill();
    setColor(cr, learner ? kOnSecondary : kOnSurface);
    cr->move_to(cx - iw / 2.0, top + 24 - ih / 2.0);
    il->show_in_cairo_context(cr);
    setColor(cr, kOnSurface, 0.72);
    cr->move_to(cx - rw / 2.0, top + 56);
    rl->show_in_cairo_context(cr);
    if (learner) {
      auto bl = layout(live_, 11, 600);
      int bw, bh;
      bl->get_pixel_size(bw, bh);
      // Padding, dot, gap, text, padding: a text 30 pixels wide gives a badge of 55.
      double chipW = 8 + 5 + 4 + bw + 8, chipH = bh + 8;
      roundedRect(cr, x + 8, 8, chipW, chipH, chipH / 2);
      setColor(cr, kSurface, 0.72);
      cr->fill();
      double v = onbEaseInOut(pulse_.value());
      // As v goes from 0 to 1, the opacity rises from 0.35 to 1 and the dot's radius from 2.125 to
      // 2.875.
      double opacity = 0.35 + 0.65 * v, scale = 0.85 + 0.3 * v;
      cr->arc(x + 8 + 8 + 2.5, 8 + chipH / 2, 2.5 * scale, 0, 2 * M_PI);
      setColor(cr, kSecondary, opacity);
      cr->fill();
      setColor(cr, kOnSurface);
      cr->move_to(x + 8 + 8 + 5 + 4, 8 + 4);
      bl->show_in_cairo_context(cr);
    }
  };
  tile(x0, "AM", you_, true);
  drawIcon(*this, cr, "media-playlist-repeat-symbolic", x0 + tw + 8, th / 2 - 10, 20, kSecondary);
  tile(x0 + tw + 8 + 20 + 8, "YK", partner_, false);
  return true;
}

}  // namespace sorvani::app
