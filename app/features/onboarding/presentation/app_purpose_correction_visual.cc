/*
 * Draws three remark cards that slide and fade in one after another, then emphasises them in turn.
 * stagger_ runs first and, when done, calls syncActiveMotion, which starts focus_ if the slide is
 * still active; leaving the slide stops only focus_. The height request and on_draw use the same
 * card measurements, so a change to one must be made in both.
 */
#include "app/features/onboarding/presentation/app_purpose_correction_visual.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "app/l10n/app_localizations.h"
#include "app/features/onboarding/presentation/app_purpose_paint.h"

namespace sorvani::app {

using namespace app_purpose_paint;

AppPurposeCorrectionVisual::AppPurposeCorrectionVisual(const AppLocalizations& t, bool active)
    : AppPurposeVisual(active),
      stagger_(
          *this, 800, FrameAnim::Mode::once, [this] { queue_draw(); },
          [this] {
            // this-> is needed because the constructor's parameter of the same name hides the
            // method.
            if (this->active()) syncActiveMotion();
          }),
      focus_(*this, 6600, FrameAnim::Mode::repeat, [this] {
        // Each card gets a third of the cycle: 0.5 gives floor(1.5) = 1, and the clamp keeps a
        // value of 1.0 at card 2.
        int i = std::clamp(static_cast<int>(std::floor(3 * focus_.value())), 0, 2);
        if (i != focused_) {
          focused_ = i;
          queue_draw();
        }
      }) {
  set_name("app-purpose-correction");
  focus_.setPace(kSlowFps);
  cards_ = {{true, t.text("appIntroCorrectRemark")},
            {false, t.text("appIntroFirstError")},
            {false, t.text("appIntroSecondError")}};
  set_size_request(280, -1);
}

void AppPurposeCorrectionVisual::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  auto* self = const_cast<AppPurposeCorrectionVisual*>(this);
  double cw = std::min(width, 400);
  int total = 0;
  for (const auto& [ok, text] : cards_) {
    // The text gets the card's width less left padding, icon, gap and right padding: 400 leaves
    // 340.
    auto l = self->layout(text, 12, 400, static_cast<int>(cw - 16 - 20 - 8 - 16));
    int lw, lh;
    l->get_pixel_size(lw, lh);
    // A 15 pixel line is raised to the icon's 20, so its card takes 20 + 16 + 8 = 44 with the gap
    // below it.
    total += std::max(lh, 20) + 16 + 8;
  }
  minimum = natural = total;
}

void AppPurposeCorrectionVisual::onFirstFrame() {
  if (reducedMotion()) {
    stagger_.complete();
    queue_draw();
    return;
  }
  syncActiveMotion();
}

void AppPurposeCorrectionVisual::syncActiveMotion() {
  if (reducedMotion()) return;
  if (!active()) {
    focus_.stop();
    return;
  }
  if (!stagger_.completed()) {
    stagger_.start();
    return;
  }
  focus_.start();
}

bool AppPurposeCorrectionVisual::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double cw = std::min(w, 400.0);
  const double x0 = (w - cw) / 2;
  const int n = 3;
  double y = 0;
  for (int i = 0; i < n; ++i) {
    auto& [ok, text] = cards_[i];
    auto remark = layout(text, 12, 400, static_cast<int>(cw - 16 - 20 - 8 - 16));
    int lw, lh;
    remark->get_pixel_size(lw, lh);
    double ch = std::max(lh, 20) + 16;
    // Starts are i / 3.5, about 0, 0.29 and 0.57, and each card takes 0.5 of the run; the last
    // would end at 1.07 and is cut to 1.
    double begin = i / (n + 0.5);
    double p = onbInterval(stagger_.value(), begin, std::min(0.5 + begin, 1.0));
    if (p > 0) {
      double opacity = p * (i == focused_ ? 1.0 : 0.55);
      double dx = (1 - p) * 0.08 * cw;
      Rgba accent = ok ? kTertiary : kError;
      cr->save();
      // Drawn as a group so that the opacity applies to the finished card and not to each
      // overlapping shape.
      cr->push_group();
      roundedRect(cr, x0 + dx, y, cw, ch, 12);
      setColor(cr, kOnSurface, 0.08 * 0.5);
      cr->fill_preserve();
      setColor(cr, kOnSurface, 0.14);
      cr->set_line_width(1);
      cr->stroke();
      cr->rectangle(x0 + dx, y + 2, 2, ch - 4);
      setColor(cr, accent);
      cr->fill();
      double icx = x0 + dx + 16 + 10, icy = y + 8 + 10;
      cr->arc(icx, icy, 10, 0, 2 * M_PI);
      setColor(cr, accent);
      cr->fill();
      setColor(cr, kOnSurface);
      cr->set_line_width(1.6);
      if (ok) {
        cr->move_to(icx - 4, icy);
        cr->line_to(icx - 1, icy + 3);
        cr->line_to(icx + 4, icy - 3);
      } else {
        cr->move_to(icx - 3, icy - 3);
        cr->line_to(icx + 3, icy + 3);
        cr->move_to(icx + 3, icy - 3);
        cr->line_to(icx - 3, icy + 3);
      }
      cr->stroke();
      setColor(cr, kOnSurface);
      cr->move_to(x0 + dx + 16 + 20 + 8, y + 8);
      remark->show_in_cairo_context(cr);
      cr->pop_group_to_source();
      cr->paint_with_alpha(opacity);
      cr->restore();
    }
    // Done for a card not yet visible too, so the later ones keep their places.
    y += ch + 8;
  }
  return true;
}

}  // namespace sorvani::app
