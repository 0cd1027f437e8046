/*
 * Draws the animated illustrations of an introduction with Cairo and Pango: section tiles, an exam
 * timer, correction cards, a two-person session and the backdrop behind them. The shared base
 * waits for the first map, then calls onFirstFrame from an idle; later slide changes go through
 * setActive to syncActiveMotion, which starts or stops the loops. Animation callbacks turn a
 * progress value into visible state, such as a tile index or an arc fraction, and queue a repaint,
 * in some pictures only of the area that moved. Measurements repeated in size requests, repaint
 * boxes and on_draw have to agree, or content is clipped or left stale.
 */
#include "app/features/onboarding/presentation/app_purpose_visuals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "app/l10n/app_localizations.h"
#include "app/ui/widgets/auth_form_parts.h"
#include "app/ui/widgets/zr_icon.h"

namespace sorvani::app {

namespace {

// The start theme's colours.
struct Rgba {
  // Channels run from 0 to 1 and are not premultiplied by alpha, which is the form set_source_rgba
  // takes.
  double r, g, b, a;
};
constexpr Rgba kSurface{0, 0x2A / 255.0, 0x42 / 255.0, 1};
constexpr Rgba kOnSurface{1, 1, 1, 1};
constexpr Rgba kSecondary{1, 0x8A / 255.0, 0x3D / 255.0, 1};
constexpr Rgba kSecondaryContainer{1, 0xA7 / 255.0, 0x65 / 255.0, 1};
constexpr Rgba kOnSecondary{0, 0x2A / 255.0, 0x42 / 255.0, 1};
constexpr Rgba kTertiary{0x1F / 255.0, 0xB8 / 255.0, 0x14 / 255.0, 1};
constexpr Rgba kError{0xE5 / 255.0, 0x48 / 255.0, 0x4D / 255.0, 1};

// Steps a second of the loops, which run on shared beats rather than on every frame: a loop
// that only switches a highlight every few seconds, a small moving piece, the glow.
constexpr double kSlowFps = 10;
constexpr double kMotionFps = 30;
constexpr double kGlowFps = 12;
// The glow is repainted once its centre has changed by two colour steps: a full-window
// repaint, and a change of 2/255 in a slow ramp is below what the eye tells apart.
constexpr int kGlowSteps = 2;

// The opacity multiplies the colour's own alpha, so one constant serves for both solid text and
// faint outlines.
void setColor(const Cairo::RefPtr<Cairo::Context>& cr, Rgba c, double opacity = 1) {
  cr->set_source_rgba(c.r, c.g, c.b, c.a * opacity);
}

// Leaves a closed path for the caller to fill or stroke. The radius is cut to half the shorter
// side so the corner arcs never overlap: a bar 14 by 3 asked for radius 2 gets 1.5 and ends in
// half circles.
void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
  // Without a new sub-path, Cairo would join a leftover current point, such as the one set by
  // move_to before text, to the first arc with a straight line.
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
  cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
  cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

Glib::RefPtr<Pango::Layout> textLayout(Gtk::Widget& w, const std::string& text, double px, int weight,
                                       int wrapWidth = -1) {
  auto layout = w.create_pango_layout(text);
  Pango::FontDescription fd = w.get_style_context()->get_font();
  // An absolute size is in device units, so px does not grow with the font resolution as a point
  // size would; the drawing around the text is measured in fixed pixels too.
  fd.set_absolute_size(px * PANGO_SCALE);
  fd.set_weight(static_cast<Pango::Weight>(weight));
  layout->set_font_description(fd);
  // A width of zero or less leaves the layout unwrapped. Otherwise lines break between words, and
  // inside a word only when it does not fit a line by itself.
  if (wrapWidth > 0) {
    layout->set_width(wrapWidth * PANGO_SCALE);
    layout->set_wrap(Pango::WRAP_WORD_CHAR);
  }
  return layout;
}

void drawIcon(Gtk::Widget&, const Cairo::RefPtr<Cairo::Context>& cr, const std::string& name, double x, double y,
              int size, Rgba color) {
  // The caller gives the icon's top left corner, while the position handed on is its middle, hence
  // the half size added to both coordinates.
  zrPaintIcon(cr, name, size, Color::fromRgb(color.r, color.g, color.b, color.a), x + size / 2.0, y + size / 2.0);
}

}  // namespace

// ---------------------------------------------------------------------------------------

AppPurposeVisual::AppPurposeVisual(bool active) : active_(active) {
  // After the first frame, if still there.
  signal_map().connect_notify([this] {
    // A widget can be mapped many times; the entrance is scheduled on the first one only.
    if (started_) return;
    started_ = true;
    // The picture may be destroyed before the idle runs. The token is taken now and tested then,
    // so onFirstFrame is not called on a dead object.
    Glib::signal_idle().connect_once([this, alive = alive_.token()] {
      if (alive) onFirstFrame();
    });
  });
}

void AppPurposeVisual::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  // Before the first map only the flag is stored; the idle's onFirstFrame reads it later through
  // syncActiveMotion. Starting a loop here would bypass that wait.
  if (started_) syncActiveMotion();
}

bool AppPurposeVisual::reducedMotion() const { return !animationsEnabled(); }

// Overrides, not signal handlers: they never run once this part of the object is gone.
void AppPurposeVisual::on_style_updated() {
  // Cached layouts carry the font taken from the old style, so they have to be made again.
  layouts_.clear();
  Gtk::DrawingArea::on_style_updated();
}

void AppPurposeVisual::on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) {
  layouts_.clear();
  Gtk::DrawingArea::on_screen_changed(previous);
}

// Looks the text up by all four arguments and builds it on a miss. A caller's reference keeps its
// layout alive even if a later call empties the cache, so several layouts can be held during one
// draw. Changes made to a returned layout stay in the cache and show up for the next caller with
// the same key.
Glib::RefPtr<Pango::Layout> AppPurposeVisual::layout(const std::string& text, double px, int weight,
                                                     int wrapWidth) const {
  auto key = std::make_tuple(text, px, weight, wrapWidth);
  if (auto it = layouts_.find(key); it != layouts_.end()) return it->second;
  if (layouts_.size() > 64) layouts_.clear();  // widths change with the window
  auto l = textLayout(*const_cast<AppPurposeVisual*>(this), text, px, weight, wrapWidth);
  layouts_.emplace(key, l);
  return l;
}

// --- modules ---------------------------------------------------------------------------

AppPurposeModulesVisual::AppPurposeModulesVisual(const AppLocalizations& t, bool active)
    : AppPurposeVisual(active),
      stagger_(*this, 700, FrameAnim::Mode::once, [this] { queue_draw(); }),
      cycle_(*this, 11000, FrameAnim::Mode::repeat, [this] {
        // Each of the five tiles is lit for a fifth of the 11 seconds, 2.2 seconds. A progress of
        // exactly 1 would give index 5, which the clamp brings back to 4.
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

int AppPurposeModulesVisual::tilesPerRow(double width) {
  // n tiles of 72 with gaps of 8 need 80n - 8 pixels, so adding 8 and dividing by 80 gives the
  // number that fits. A width of 300 gives 308 / 80, cut to 3; 392 is the least that holds all
  // five. The clamp keeps one tile even in a narrower space, so callers can divide by the result.
  return std::clamp(static_cast<int>((std::min(width, 400.0) + 8) / 80), 1, 5);
}

void AppPurposeModulesVisual::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  int perRow = tilesPerRow(width);
  // Division rounded up: with 3 per row, 7 / 3 gives 2 rows, and the height becomes 2 * 72 + 8 + 8
  // = 160. on_draw repeats the tile and gap sizes and has to change along with this.
  int rows = (5 + perRow - 1) / perRow;
  minimum = natural = rows * 72 + (rows - 1) * 8 + 8;  // room for the highlighted tile's scale
}

void AppPurposeModulesVisual::onFirstFrame() {
  if (reducedMotion()) {
    // Jumps to the end of the entrance, since on_draw skips a tile whose progress is still 0.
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
    // The last row may be short and is centred by its own count: with 3 per row, the second row
    // holds 2 tiles and is 152 wide.
    const int inRow = std::min(perRow, n - row * perRow);
    const double rowWidth = inRow * tile + (inRow - 1) * gap;
    const double x0 = std::max(0.0, (w - rowWidth) / 2);
    const double y0 = y00 + row * (tile + gap);
    // Tiles enter one after another in overlapping windows of the entrance: tile 0 from 0 to 0.4,
    // tile 3 from 0.5 to 0.9, tile 4 from 0.667 to 1, where the upper limit cuts its window short.
    double begin = static_cast<double>(i) / (n + 1);
    double p = onbInterval(e, begin, std::min(0.4 + begin, 1.0));
    if (p <= 0) continue;
    bool hi = i == highlighted_;
    double scale = hi ? 1.05 : 1.0;
    double cx = x0 + col * (tile + gap) + tile / 2;
    // A tile starts 12% of its height, about 8.6 pixels, below its place and rises as p nears 1.
    // The origin is moved to its centre so that the highlight's scale grows it evenly on all
    // sides.
    double cy = y0 + tile / 2 + (1 - p) * 0.12 * tile;
    cr->save();
    cr->translate(cx, cy);
    cr->scale(scale, scale);
    // The tile is painted into a group and faded as one picture. Fading each part by itself would
    // let the fill show through the outline, icon and text.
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
    // Width and ellipsis are set here rather than through wrapWidth, which would break a long
    // label over several lines. The 56 pixel box starts 8 pixels inside the tile, so centred text
    // sits in the tile's middle.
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

// --- timer -----------------------------------------------------------------------------

AppPurposeTimerVisual::AppPurposeTimerVisual(const AppLocalizations& t, bool active)
    : AppPurposeVisual(active),
      part_(t.text("appIntroTimerPart")),
      listen_(t.text("appIntroListenCounter")),
      noBack_(t.text("appIntroNoGoingBack")),
      intro_(
          *this, 1200, FrameAnim::Mode::once, [this] { onMotion(); },
          [this] {
            // When the entrance ends, this hands over to the two loops. On a slide that is no
            // longer current nothing starts; the next setActive does it. The explicit this-> is
            // needed because the constructor's bool parameter hides the method of the same name.
            if (this->active()) syncActiveMotion();
          }),
      loop_(*this, 3200, FrameAnim::Mode::pingPong, [this] { onMotion(); }),
      clock_(*this, 6000, FrameAnim::Mode::repeat, [this] { onMotion(); }) {
  set_name("app-purpose-timer");
  loop_.setPace(kMotionFps);
  clock_.setPace(kSlowFps);
  // Ring, gap, bars, gap and pills from top to bottom, 240 pixels in all; on_draw places its parts
  // by the same numbers.
  set_size_request(300, 165 + 16 + 3 + 16 + 40);
  // Set in the body because clockLabel reads clock_, which is declared after drawnLabel_ and so is
  // not yet constructed when that member is initialised.
  drawnLabel_ = clockLabel();
}

// The entrance fills the ring from empty towards 0.72. Afterwards the loop's progress decides:
// eased values from 0 to 1 move the end between 0.62 and 0.82.
double AppPurposeTimerVisual::ringFraction() const {
  if (!intro_.completed()) return 0.72 * onbEaseOutCubic(intro_.value());
  return 0.62 + 0.2 * onbEaseInOut(loop_.value());
}

std::string AppPurposeTimerVisual::clockLabel() const {
  // Counts down from 161 seconds, 02:41, to 155, 02:35, over one run of the clock. Halfway, 6 *
  // 0.5 rounds to 3 and shows 02:38. Rounding gives the first and last label half a step each and
  // the five between a full one.
  int s = 161 - std::clamp(static_cast<int>(std::lround(6 * clock_.value())), 0, 6);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", s / 60, s % 60);
  return buf;
}

namespace {
constexpr double kRing = 165, kRingStroke = 8;

// The box of the ring's arc between two fractions, with room for the stroke and its caps.
Gdk::Rectangle arcBox(double cx, double cy, double radius, double f0, double f1) {
  // Fractions start at twelve o'clock and run clockwise, as in on_draw. Ordering the two ends lets
  // the arc grow or shrink.
  double a0 = -M_PI / 2 + std::min(f0, f1) * 2 * M_PI, a1 = -M_PI / 2 + std::max(f0, f1) * 2 * M_PI;
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  // The box is found by sampling the arc about every 0.05 radians. An extreme between two samples
  // is missed by some 0.02 pixels at this radius, far less than the padding. At least one step
  // keeps the division below valid when both fractions are equal.
  int steps = std::max(1, static_cast<int>(std::ceil((a1 - a0) / 0.05)));
  for (int i = 0; i <= steps; ++i) {
    double a = a0 + (a1 - a0) * i / steps;
    double x = cx + radius * std::cos(a), y = cy + radius * std::sin(a);
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
  double pad = kRingStroke / 2 + 2;
  // Rounding the corner down can shift the box by almost a pixel, so the width and height get one
  // more to still reach the far edge.
  return Gdk::Rectangle(static_cast<int>(std::floor(x0 - pad)), static_cast<int>(std::floor(y0 - pad)),
                        static_cast<int>(std::ceil(x1 - x0 + 2 * pad)) + 1,
                        static_cast<int>(std::ceil(y1 - y0 + 2 * pad)) + 1);
}
}  // namespace

// Repeats the clock position used in on_draw, which centres the clock and the line under it as one
// block. The margin of 2 pixels takes in glyph edges that reach past the measured size.
Gdk::Rectangle AppPurposeTimerVisual::clockBox(const std::string& label) const {
  const double cx = get_allocated_width() / 2.0, cy = kRing / 2;
  int lw, lh, pw, ph;
  layout(label, 32, 700)->get_pixel_size(lw, lh);
  layout(part_, 14, 500)->get_pixel_size(pw, ph);
  return Gdk::Rectangle(static_cast<int>(std::floor(cx - lw / 2.0)) - 2,
                        static_cast<int>(std::floor(cy - (lh + ph) / 2.0)) - 2, lw + 5, lh + 4);
}

void AppPurposeTimerVisual::onMotion() {
  // Only what moved is repainted: the stretch of arc between the painted and the new end,
  // and the clock when its text changes (once a second).
  if (!get_realized()) {
    // There is nothing to repaint yet, but the values are still taken over so that the first draw
    // shows the current state.
    drawnFraction_ = ringFraction();
    drawnLabel_ = clockLabel();
    return;
  }
  const double cx = get_allocated_width() / 2.0, cy = kRing / 2, radius = kRing / 2 - 8;
  double f = ringFraction();
  // Compares the distance the arc's end has moved along the circle, in pixels. The circle is about
  // 468 pixels round, so half a pixel is a fraction of about 0.001. The drawn value is left alone
  // below that, so small steps add up until they count.
  if (std::fabs(f - drawnFraction_) * 2 * M_PI * radius >= 0.5) {
    auto box = arcBox(cx, cy, radius, drawnFraction_, f);
    queue_draw_area(box.get_x(), box.get_y(), box.get_width(), box.get_height());
    drawnFraction_ = f;
  }
  auto label = clockLabel();
  if (label != drawnLabel_) {
    // Both the old and the new text's boxes are repainted: digits can differ in width, and a
    // narrower label would leave the edges of a wider one behind.
    for (const auto& l : {drawnLabel_, label}) {
      if (l.empty()) continue;
      auto box = clockBox(l);
      queue_draw_area(box.get_x(), box.get_y(), box.get_width(), box.get_height());
    }
    drawnLabel_ = label;
  }
}

void AppPurposeTimerVisual::onFirstFrame() {
  if (reducedMotion()) {
    intro_.complete();
    // Takes the finished ring into the drawn state; on_draw reads only that, not the animation.
    onMotion();
    return;
  }
  syncActiveMotion();
}

void AppPurposeTimerVisual::syncActiveMotion() {
  if (reducedMotion()) return;
  if (!active()) {
    // Only the loops are stopped. An entrance under way runs on to its end, and its completion
    // callback checks whether the slide is still current.
    loop_.stop();
    clock_.stop();
    return;
  }
  // The entrance comes first; its completion callback calls back here, and then the loops start.
  if (!intro_.completed()) {
    intro_.start();
    return;
  }
  loop_.start();
  clock_.start();
}

bool AppPurposeTimerVisual::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double ring = kRing, stroke = kRingStroke;
  const double cx = w / 2, cy = ring / 2;
  const double radius = ring / 2 - 8;
  cr->set_line_width(stroke);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  setColor(cr, kOnSurface, 0.12);
  cr->arc(cx, cy, radius, 0, 2 * M_PI);
  cr->stroke();
  // What the last queued repaint committed to (see onMotion), so that a repaint of one box
  // never changes what another box shows.
  double f = drawnFraction_;
  // With round caps even an arc of no length could leave a dot, so an empty ring draws none.
  if (f > 0) {
    setColor(cr, kSecondary);
    cr->arc(cx, cy, radius, -M_PI / 2, -M_PI / 2 + f * 2 * M_PI);
    cr->stroke();
  }
  auto clock = layout(drawnLabel_, 32, 700);
  int lw, lh;
  clock->get_pixel_size(lw, lh);
  auto part = layout(part_, 14, 500);
  int pw, ph;
  part->get_pixel_size(pw, ph);
  setColor(cr, kOnSurface);
  cr->move_to(cx - lw / 2.0, cy - (lh + ph) / 2.0);
  clock->show_in_cairo_context(cr);
  setColor(cr, kOnSurface, 0.72);
  cr->move_to(cx - pw / 2.0, cy - (lh + ph) / 2.0 + lh);
  part->show_in_cairo_context(cr);

  // Eight bars: half of the exam done.
  double barsY = ring + 16;
  double barsW = 8 * 14 + 8 * 8;
  // barsW counts eight gaps for eight bars, half a gap on either side. Moving in by 4 therefore
  // puts the first bar at cx - 84 and the end of the last at cx + 84.
  double bx = cx - barsW / 2 + 4;
  for (int i = 0; i < 8; ++i) {
    roundedRect(cr, bx + i * 22, barsY, 14, 3, 2);
    setColor(cr, kOnSurface, i < 4 ? 1 : 0.25);
    cr->fill();
  }
  // Two pills.
  auto a = layout(listen_, 14, 700);
  auto b = layout(noBack_, 14, 700);
  int aw, ah, bw, bh;
  a->get_pixel_size(aw, ah);
  b->get_pixel_size(bw, bh);
  double pillsY = barsY + 3 + 16;
  double total = aw + 32 + 8 + bw + 32;
  double px = cx - total / 2;
  roundedRect(cr, px, pillsY, aw + 32, ah + 16, (ah + 16) / 2.0);
  setColor(cr, kSecondary);
  cr->fill();
  setColor(cr, kOnSecondary);
  cr->move_to(px + 16, pillsY + 8);
  a->show_in_cairo_context(cr);
  px += aw + 32 + 8;
  // The outline is inset by half a pixel and made one pixel smaller, so its 1 pixel stroke ends at
  // the same outer size as a filled pill.
  roundedRect(cr, px + 0.5, pillsY + 0.5, bw + 31, ah + 15, (ah + 16) / 2.0);
  setColor(cr, kOnSurface, 0.45);
  cr->set_line_width(1);
  cr->stroke();
  setColor(cr, kOnSurface);
  cr->move_to(px + 16, pillsY + 8);
  b->show_in_cairo_context(cr);
  return true;
}

// --- correction --------------------------------------------------------------------------

AppPurposeCorrectionVisual::AppPurposeCorrectionVisual(const AppLocalizations& t, bool active)
    : AppPurposeVisual(active),
      stagger_(
          *this, 800, FrameAnim::Mode::once, [this] { queue_draw(); },
          [this] {
            if (this->active()) syncActiveMotion();
          }),
      focus_(*this, 6600, FrameAnim::Mode::repeat, [this] {
        // Three cards share 6.6 seconds, 2.2 each; the clamp catches a progress of exactly 1.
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
    // The text gets the card width less 16 padding, a 20 wide badge, a gap of 8 and 16 padding:
    // 340 of 400. on_draw must wrap at the same width, or the cards would need a different height
    // from the one requested here.
    auto l = self->layout(text, 12, 400, static_cast<int>(cw - 16 - 20 - 8 - 16));
    int lw, lh;
    l->get_pixel_size(lw, lh);
    // A card is at least as tall as its badge, plus 8 of padding above and below and a gap of 8.
    // One with 30 pixels of text takes 54.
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
  // Unlike the tiles, the cards enter only once their slide is current. The completion callback
  // then returns here to start the focus loop.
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
    // The three cards start at 0, 0.286 and 0.571 of the entrance and each take half of it, the
    // last one cut off at 1.
    double begin = i / (n + 0.5);
    double p = onbInterval(stagger_.value(), begin, std::min(0.5 + begin, 1.0));
    if (p > 0) {
      double opacity = p * (i == focused_ ? 1.0 : 0.55);
      // Cards slide in from the right by 8% of their width, 32 pixels for a card of 400.
      double dx = (1 - p) * 0.08 * cw;
      Rgba accent = ok ? kTertiary : kError;
      cr->save();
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
    // Advances for a card not yet visible too, so the cards below keep their places during the
    // entrance.
    y += ch + 8;
  }
  return true;
}

// --- live session ------------------------------------------------------------------------

AppPurposeLiveSessionVisual::AppPurposeLiveSessionVisual(const AppLocalizations& t, bool active)
    : AppPurposeVisual(active),
      you_(t.text("appIntroRoleYou")),
      partner_(t.text("appIntroRolePartner")),
      live_(t.text("appIntroLiveBadge")),
      pulse_(*this, 1400, FrameAnim::Mode::pingPong, [this] {
        // Only the live dot moves: its box, at most as it is at full scale.
        if (!get_realized()) return;
        const double total = 144 * 2 + 8 + 20 + 8, x0 = (get_allocated_width() - total) / 2;
        int bw, bh;
        layout(live_, 11, 600)->get_pixel_size(bw, bh);
        // The dot's centre: 8 to the badge, 8 of padding and the radius of 2.5, at half the
        // badge's height. The reach is the radius at the largest scale, 1.15, plus 2 for soft
        // edges, 4.875 in all. These numbers mirror on_draw, and a change there alone would leave
        // parts of the dot unpainted.
        double dx = x0 + 8 + 8 + 2.5, dy = 8 + (bh + 8) / 2.0, reach = 2.5 * 1.15 + 2;
        queue_draw_area(static_cast<int>(std::floor(dx - reach)), static_cast<int>(std::floor(dy - reach)),
                        static_cast<int>(std::ceil(2 * reach)) + 2, static_cast<int>(std::ceil(2 * reach)) + 2);
      }) {
  set_name("app-purpose-live");
  pulse_.setPace(kMotionFps);
  // 324 pixels wide: two tiles of 144 and, between them, a 20 pixel icon with 8 on each side, the
  // same total on_draw centres.
  set_size_request(144 * 2 + 20 + 16, 180);
}

void AppPurposeLiveSessionVisual::onFirstFrame() { syncActiveMotion(); }

void AppPurposeLiveSessionVisual::syncActiveMotion() {
  if (reducedMotion()) return;
  if (active()) pulse_.start();
  else pulse_.stop();
}

bool AppPurposeLiveSessionVisual::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double tw = 144, th = 180;
  const double total = tw * 2 + 8 + 20 + 8;
  const double x0 = (w - total) / 2;
  // Draws one participant; the learner's tile also gets a coloured avatar and the badge with the
  // pulsing dot. Avatar, gap and role are centred as one block: with a role 16 high the block is
  // 72, so it starts at 54.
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
      double chipW = 8 + 5 + 4 + bw + 8, chipH = bh + 8;
      roundedRect(cr, x + 8, 8, chipW, chipH, chipH / 2);
      setColor(cr, kSurface, 0.72);
      cr->fill();
      double v = onbEaseInOut(pulse_.value());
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

// --- background --------------------------------------------------------------------------

AppPurposeGridBackground::AppPurposeGridBackground()
    : breathe_(*this, 5600, FrameAnim::Mode::pingPong, [this] {
        // The glow is a full-window layer: a frame is worth painting only once its
        // brightest point (the centre, which changes most) moves by kGlowSteps colour steps.
        double e = onbEaseInOut(breathe_.value());
        // For e from 0 to 1 the level goes from 46 to about 76, and halving gives 23 to 38. One
        // sweep thus needs some 16 paintings however many frames the animation delivers.
        int level = glowLevel(e) / kGlowSteps;
        if (level == drawnLevel_) return;
        drawnLevel_ = level;
        // Kept together with the level because on_draw builds the gradient from this value, not
        // from the running animation.
        drawnEase_ = e;
        queue_draw();
      }) {
  set_name("app-purpose-background");
  // The glow's centre changes by at most about 8 colour steps a second.
  breathe_.setPace(kGlowFps);
  set_has_window(false);  // decoration: takes no input
  signal_map().connect_notify([this] {
    if (animationsEnabled()) breathe_.start();
  });
  signal_unmap().connect_notify([this] { breathe_.stop(); });
}

void AppPurposeGridBackground::on_size_allocate(Gtk::Allocation& a) {
  dropLayers();
  Gtk::DrawingArea::on_size_allocate(a);
}

void AppPurposeGridBackground::on_unrealize() {
  dropLayers();  // surfaces of the window's kind
  Gtk::DrawingArea::on_unrealize();
}

int AppPurposeGridBackground::grainDotCount(double width, double height) {
  // One dot per 2800 square pixels within limits: 800 by 600 gives 171, while 1920 by 1080 would
  // give 740 and is held at 220.
  return static_cast<int>(std::clamp(width * height / 2800.0, 80.0, 220.0));
}

int AppPurposeGridBackground::glowLevel(double e) { return static_cast<int>(std::lround(255 * (0.18 + 0.12 * e))); }

void AppPurposeGridBackground::dropLayers() {
  base_.clear();
  grain_.clear();
  glow_.clear();
  // Marks the glow as not committed, so the next on_draw takes it from the animation's current
  // value. glowLevel_ may stay, as an empty glow_ forces a new one anyway.
  drawnLevel_ = -1;
}

void AppPurposeGridBackground::makeLayers(const Cairo::RefPtr<Cairo::Context>& target, int w, int h) {
  // Surfaces of the target's kind (on X11 they live on the server), painted once per size.
  base_ = Cairo::Surface::create(target->get_target(), Cairo::CONTENT_COLOR, w, h);
  auto cr = Cairo::Context::create(base_);
  setColor(cr, kSurface);
  cr->paint();
  setColor(cr, kOnSurface, 0.05);
  cr->set_line_width(1);
  for (double x = 0; x < w; x += 28) {
    cr->move_to(x + 0.5, 0);
    cr->line_to(x + 0.5, h);
  }
  for (double y = 0; y < h; y += 28) {
    cr->move_to(0, y + 0.5);
    cr->line_to(w, y + 0.5);
  }
  // All lines are stroked as one path, so the translucent colour is laid down once and the
  // crossings do not come out brighter.
  cr->stroke();

  grain_ = Cairo::Surface::create(target->get_target(), Cairo::CONTENT_COLOR_ALPHA, w, h);
  auto gr = Cairo::Context::create(grain_);
  // The generator starts from 42 for every size, so the grain never moves.
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> unit(0, 1);
  int n = grainDotCount(w, h);
  setColor(gr, kOnSurface, 0.08);
  for (int i = 0; i < n; ++i) {
    // Each coordinate is drawn in its own statement, which fixes the order of the random numbers;
    // inside one argument list the order would be up to the compiler.
    double x = unit(rng) * w;
    double y = unit(rng) * h;
    gr->arc(x, y, 0.6, 0, 2 * M_PI);
    gr->fill();
  }
}

bool AppPurposeGridBackground::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int w = get_allocated_width(), h = get_allocated_height();
  // Nothing to paint, and no surfaces are made for an empty size.
  if (w <= 0 || h <= 0) return true;
  if (!base_) makeLayers(cr, w, h);
  cr->set_source(base_, 0, 0);
  cr->paint();
  // The glow as last committed: a partial repaint (another picture's box) matches the rest.
  if (drawnLevel_ < 0) {
    drawnEase_ = onbEaseInOut(breathe_.value());
    drawnLevel_ = glowLevel(drawnEase_) / kGlowSteps;
  }
  double e = drawnEase_;
  // The glow is a smooth ramp over hundreds of pixels: it is worked out at a quarter of the
  // size (a sixteenth of the pixels) and stretched, which stays within a colour step of the
  // full-size gradient and costs the X server a fraction of it.
  constexpr int kShrink = 4;
  // Rounded up, plus one spare pixel so that the stretched image covers the far edges: a width of
  // 801 gives 202, which stretches to 808.
  int gw = (w + kShrink - 1) / kShrink + 1, gh = (h + kShrink - 1) / kShrink + 1;
  // Remade only for a new level or after the layers were dropped; other repaints reuse the stored
  // image.
  if (!glow_ || glowLevel_ != drawnLevel_) {
    if (!glow_) glow_ = Cairo::Surface::create(cr->get_target(), Cairo::CONTENT_COLOR_ALPHA, gw, gh);
    auto gc = Cairo::Context::create(glow_);
    // The surface is reused from level to level. Replacing its pixels, instead of blending over
    // them, keeps earlier glows from adding up.
    gc->set_operator(Cairo::OPERATOR_SOURCE);
    // Scaled down so that the gradient below can be given in full-size coordinates.
    gc->scale(1.0 / kShrink, 1.0 / kShrink);
    double r = (0.82 + 0.12 * e) * std::min(w, h);
    // The centre lies 4% of the height above the middle: at 276 for a height of 600.
    double cx = w / 2.0, cy = h / 2.0 - 0.08 * h / 2.0;
    auto g = Cairo::RadialGradient::create(cx, cy, 0, cx, cy, r);
    g->add_color_stop_rgba(0, kSecondary.r, kSecondary.g, kSecondary.b, 0.18 + 0.12 * e);
    g->add_color_stop_rgba(1, kSecondary.r, kSecondary.g, kSecondary.b, 0);
    gc->set_source(g);
    gc->paint();
    glowLevel_ = drawnLevel_;
  }
  cr->save();
  cr->scale(kShrink, kShrink);
  auto stretched = Cairo::SurfacePattern::create(glow_);
  stretched->set_filter(Cairo::FILTER_BILINEAR);
  // Repeats the border pixels when the filter samples past the image, where it would otherwise
  // blend in transparency and dim the edges.
  stretched->set_extend(Cairo::EXTEND_PAD);
  cr->set_source(stretched);
  cr->paint();
  cr->restore();
  cr->set_source(grain_, 0, 0);
  cr->paint();
  return true;
}

}  // namespace sorvani::app
