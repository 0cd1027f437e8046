/*
 * Gives the pictures their shared start, pause and text cache. The first map queues onFirstFrame
 * for an idle moment; until that map, setActive only records the state, and afterwards it also
 * calls syncActiveMotion.
 */
#include "app/features/onboarding/presentation/app_purpose_visual.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "app/l10n/app_localizations.h"
#include "app/features/onboarding/presentation/app_purpose_paint.h"
#include "app/ui/widgets/entrance_animation.h"

namespace sorvani::app {

using namespace app_purpose_paint;

// ---------------------------------------------------------------------------------------

AppPurposeVisual::AppPurposeVisual(bool active) : active_(active) {
  // After the first frame, if still there.
  signal_map().connect_notify([this] {
    // Widgets can be mapped again, but the first-frame step must run once.
    if (started_) return;
    started_ = true;
    Glib::signal_idle().connect_once([this, alive = alive_.token()] {
      if (alive) onFirstFrame();
    });
  });
}

void AppPurposeVisual::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  if (started_) syncActiveMotion();
}

bool AppPurposeVisual::reducedMotion() const { return !animationsEnabled(); }

// Overrides, not signal handlers: they never run once this part of the object is gone.
void AppPurposeVisual::on_style_updated() {
  // Cached layouts carry the font of the old style, so they are dropped and built anew at the next
  // draw.
  layouts_.clear();
  Gtk::DrawingArea::on_style_updated();
}

void AppPurposeVisual::on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) {
  layouts_.clear();
  Gtk::DrawingArea::on_screen_changed(previous);
}

Glib::RefPtr<Pango::Layout> AppPurposeVisual::layout(const std::string& text, double px, int weight,
                                                     int wrapWidth) const {
  auto key = std::make_tuple(text, px, weight, wrapWidth);
  if (auto it = layouts_.find(key); it != layouts_.end()) return it->second;
  // Clearing is harmless to a caller still holding a layout, since the returned reference keeps it
  // alive.
  if (layouts_.size() > 64) layouts_.clear();  // widths change with the window
  auto l = textLayout(*const_cast<AppPurposeVisual*>(this), text, px, weight, wrapWidth);
  layouts_.emplace(key, l);
  return l;
}

}  // namespace sorvani::app
