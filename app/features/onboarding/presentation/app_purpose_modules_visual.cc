/*
 * Draws five labelled section tiles in centred rows, as many to a row as the width allows.
 * stagger_ brings them in once after the first frame, while cycle_ moves the highlight from tile
 * to tile as long as the slide is active. tilesPerRow serves both the height request and on_draw,
 * so the rows drawn match the height asked for.
 */
#include "app/features/onboarding/presentation/app_purpose_modules_visual.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "app/l10n/app_localizations.h"
#include "app/features/onboarding/presentation/app_purpose_paint.h"

namespace sorvani::app {

using namespace app_purpose_paint;

AppPurposeModulesVisual::AppPurposeModulesVisual(const AppLocalizations& t, bool active)
    : AppPurposeVisual(active),
      stagger_(*this, 700, FrameAnim::Mode::once, [this] { queue_draw(); }),
      cycle_(*this, 11000, FrameAnim::Mode::repeat, [this] {
        // Each tile gets a fifth of the cycle: 0.5 gives floor(2.5) = 2, and the clamp keeps a
        // value of 1.0 at the last tile.
        int i = std::clamp(static_cast<int>(std::floor(5 * cycle_.value())), 0, 4);
        if (i != highlighted_) {
          highlighted_ = i;
          queue_draw();  // only when the highlighted tile changes
        }
      }) {
  set_name("app-purpose-modules");
  cycle_.setPace(kSlowFps);
  // The app's own glyphs for the sections, as on the welcome page and the module hubs.
  tiles_ = {{"zr-headphones-symbolic", "Hören"},
            {"zr-book-open-symbolic", "Lesen"},
            {"zr-spellcheck-symbolic", t.text("appIntroTileGrammar")},
            {"zr-pen-symbolic", "Schreiben"},
            {"zr-mic-symbolic", "Sprechen"}};
}

// A row of k tiles needs 80k - 8 pixels, hence the + 8: a width of 300 gives 308 / 80, so 3 tiles,
// and 392 already fits 5. A very narrow widget still gets one.
int AppPurposeModulesVisual::tilesPerRow(double width) {
  return std::clamp(static_cast<int>((std::min(width, 400.0) + 8) / 80), 1, 5);
}

void AppPurposeModulesVisual::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  int perRow = tilesPerRow(width);
  // Rounded up: 3 per row makes 2 rows, so the height is 144 + 8 + 8 = 160.
  int rows = (5 + perRow - 1) / perRow;
  minimum = natural = rows * 72 + (rows - 1) * 8 + 8;  // room for the highlighted tile's scale
}

void AppPurposeModulesVisual::onFirstFrame() {
  if (reducedMotion()) {
    stagger_.complete();
    queue_draw();
    return;
  }
  stagger_.start();  // whether or not the slide is active
  syncActiveMotion();
}

void AppPurposeModulesVisual::syncActiveMotion() {
  if (reducedMotion()) return;
  if (active()) cycle_.start();
  else cycle_.stop();
}

bool AppPurposeModulesVisual::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  const int n = 5;
  const double tile = 72, gap = 8;
  const int perRow = tilesPerRow(w);
  const int rows = (n + perRow - 1) / perRow;
  const double y00 = (h - (rows * tile + (rows - 1) * gap)) / 2;
  const double e = stagger_.value();
  for (int i = 0; i < n; ++i) {
    const int row = i / perRow, col = i % perRow;
    // The last row may be shorter and is centred by itself: with 3 per row it holds 2 tiles, 152
    // wide.
    const int inRow = std::min(perRow, n - row * perRow);
    const double rowWidth = inRow * tile + (inRow - 1) * gap;
    const double x0 = std::max(0.0, (w - rowWidth) / 2);
    const double y0 = y00 + row * (tile + gap);
    // Starts are i / 6 and each tile takes 0.4 of the run; the last starts at 0.67 and is cut to
    // end at 1, not 1.07.
    double begin = static_cast<double>(i) / (n + 1);
    double p = onbInterval(e, begin, std::min(0.4 + begin, 1.0));
    if (p <= 0) continue;
    bool hi = i == highlighted_;
    double scale = hi ? 1.05 : 1.0;
    double cx = x0 + col * (tile + gap) + tile / 2;
    double cy = y0 + tile / 2 + (1 - p) * 0.12 * tile;
    cr->save();
    // The origin moves to the tile's centre, so the highlight grows it evenly on all sides, from
    // 72 to 75.6.
    cr->translate(cx, cy);
    cr->scale(scale, scale);
    cr->push_group();
    roundedRect(cr, -tile / 2, -tile / 2, tile, tile, 16);
    setColor(cr, hi ? kSecondary : kOnSurface, hi ? 1 : 0.08);
    cr->fill_preserve();
    setColor(cr, hi ? kSecondary : kOnSurface, hi ? 1 : 0.12);
    cr->set_line_width(1);
    cr->stroke();
    Rgba fg = hi ? kOnSecondary : kOnSurface;
    drawIcon(*this, cr, tiles_[i].first, -12, -tile / 2 + 12, 24, fg);
    auto label = layout(tiles_[i].second, 10, 700);
    // Pango takes widths in units of 1 / PANGO_SCALE; 56 pixels leave 8 on either side, and a
    // longer label ends in an ellipsis.
    label->set_width(static_cast<int>((tile - 16) * PANGO_SCALE));
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_alignment(Pango::ALIGN_CENTER);
    int lw, lh;
    label->get_pixel_size(lw, lh);
    setColor(cr, fg);
    cr->move_to(-tile / 2 + 8, -tile / 2 + 12 + 24 + 4);
    label->show_in_cairo_context(cr);
    cr->pop_group_to_source();
    cr->paint_with_alpha(p);
    cr->restore();
  }
  return true;
}

}  // namespace sorvani::app
