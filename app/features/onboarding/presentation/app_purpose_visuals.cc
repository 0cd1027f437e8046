#include "app/features/onboarding/presentation/app_purpose_visuals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "app/core/localization/app_localizations.h"
#include "app/features/auth/presentation/widgets/auth_form_parts.h"

namespace sorvani::app {

namespace {

// The start theme's colours.
struct Rgba {
  double r, g, b, a;
};
constexpr Rgba kSurface{0, 0x2A / 255.0, 0x42 / 255.0, 1};
constexpr Rgba kOnSurface{1, 1, 1, 1};
constexpr Rgba kSecondary{1, 0x8A / 255.0, 0x3D / 255.0, 1};
constexpr Rgba kSecondaryContainer{1, 0xA7 / 255.0, 0x65 / 255.0, 1};
constexpr Rgba kOnSecondary{0, 0x2A / 255.0, 0x42 / 255.0, 1};
constexpr Rgba kTertiary{0x1F / 255.0, 0xB8 / 255.0, 0x14 / 255.0, 1};
constexpr Rgba kError{0xE5 / 255.0, 0x48 / 255.0, 0x4D / 255.0, 1};

void setColor(const Cairo::RefPtr<Cairo::Context>& cr, Rgba c, double opacity = 1) {
  cr->set_source_rgba(c.r, c.g, c.b, c.a * opacity);
}

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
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
  fd.set_absolute_size(px * PANGO_SCALE);
  fd.set_weight(static_cast<Pango::Weight>(weight));
  layout->set_font_description(fd);
  if (wrapWidth > 0) {
    layout->set_width(wrapWidth * PANGO_SCALE);
    layout->set_wrap(Pango::WRAP_WORD_CHAR);
  }
  return layout;
}

void drawIcon(Gtk::Widget& w, const Cairo::RefPtr<Cairo::Context>& cr, const std::string& name, double x, double y,
              int size, Rgba color) {
  try {
    auto theme = Gtk::IconTheme::get_for_screen(w.get_screen());
    auto info = theme->lookup_icon(name, size, Gtk::ICON_LOOKUP_FORCE_SIZE);
    if (!info) return;
    Gdk::RGBA fg;
    fg.set_rgba(color.r, color.g, color.b, color.a);
    bool symbolic = false;
    auto pix = info.load_symbolic(fg, fg, fg, fg, symbolic);
    if (!pix) return;
    Gdk::Cairo::set_source_pixbuf(cr, pix, x, y);
    cr->paint();
  } catch (...) {
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------

AppPurposeVisual::AppPurposeVisual(bool active) : active_(active) {
  // After the first frame, if still there.
  signal_map().connect_notify([this] {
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

// --- modules ---------------------------------------------------------------------------

AppPurposeModulesVisual::AppPurposeModulesVisual(const AppLocalizations& t, bool active)
    : AppPurposeVisual(active),
      stagger_(*this, 700, FrameAnim::Mode::once, [this] { queue_draw(); }),
      cycle_(*this, 11000, FrameAnim::Mode::repeat, [this] {
        int i = std::clamp(static_cast<int>(std::floor(5 * cycle_.value())), 0, 4);
        if (i != highlighted_) {
          highlighted_ = i;
          queue_draw();  // only when the highlighted tile changes
        }
      }) {
  set_name("app-purpose-modules");
  tiles_ = {{"audio-headphones-symbolic", "Hören"},
            {"accessories-dictionary-symbolic", "Lesen"},
            {"tools-check-spelling-symbolic", t.text("appIntroTileGrammar")},
            {"document-edit-symbolic", "Schreiben"},
            {"audio-input-microphone-symbolic", "Sprechen"}};
}

int AppPurposeModulesVisual::tilesPerRow(double width) {
  return std::clamp(static_cast<int>((std::min(width, 400.0) + 8) / 80), 1, 5);
}

void AppPurposeModulesVisual::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  int perRow = tilesPerRow(width);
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
  if (active())
    cycle_.start();
  else
    cycle_.stop();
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
    const int inRow = std::min(perRow, n - row * perRow);
    const double rowWidth = inRow * tile + (inRow - 1) * gap;
    const double x0 = std::max(0.0, (w - rowWidth) / 2);
    const double y0 = y00 + row * (tile + gap);
    double begin = static_cast<double>(i) / (n + 1);
    double p = onbInterval(e, begin, std::min(0.4 + begin, 1.0));
    if (p <= 0) continue;
    bool hi = i == highlighted_;
    double scale = hi ? 1.05 : 1.0;
    double cx = x0 + col * (tile + gap) + tile / 2;
    double cy = y0 + tile / 2 + (1 - p) * 0.12 * tile;
    cr->save();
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
    auto layout = textLayout(*this, tiles_[i].second, 10, 700);
    layout->set_width(static_cast<int>((tile - 16) * PANGO_SCALE));
    layout->set_ellipsize(Pango::ELLIPSIZE_END);
    layout->set_alignment(Pango::ALIGN_CENTER);
    int lw, lh;
    layout->get_pixel_size(lw, lh);
    setColor(cr, fg);
    cr->move_to(-tile / 2 + 8, -tile / 2 + 12 + 24 + 4);
    layout->show_in_cairo_context(cr);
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
      intro_(*this, 1200, FrameAnim::Mode::once, [this] { queue_draw(); },
             [this] {
               if (this->active()) syncActiveMotion();
             }),
      loop_(*this, 3200, FrameAnim::Mode::pingPong, [this] { queue_draw(); }),
      clock_(*this, 6000, FrameAnim::Mode::repeat, [this] { queue_draw(); }) {
  set_name("app-purpose-timer");
  set_size_request(300, 165 + 16 + 3 + 16 + 40);
}

double AppPurposeTimerVisual::ringFraction() const {
  if (!intro_.completed()) return 0.72 * onbEaseOutCubic(intro_.value());
  return 0.62 + 0.2 * onbEaseInOut(loop_.value());
}

std::string AppPurposeTimerVisual::clockLabel() const {
  int s = 161 - std::clamp(static_cast<int>(std::lround(6 * clock_.value())), 0, 6);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", s / 60, s % 60);
  return buf;
}

void AppPurposeTimerVisual::onFirstFrame() {
  if (reducedMotion()) {
    intro_.complete();
    queue_draw();
    return;
  }
  syncActiveMotion();
}

void AppPurposeTimerVisual::syncActiveMotion() {
  if (reducedMotion()) return;
  if (!active()) {
    loop_.stop();
    clock_.stop();
    return;
  }
  if (!intro_.completed()) {
    intro_.start();
    return;
  }
  loop_.start();
  clock_.start();
}

bool AppPurposeTimerVisual::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double ring = 165, stroke = 8;
  const double cx = w / 2, cy = ring / 2;
  const double radius = ring / 2 - 8;
  cr->set_line_width(stroke);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  setColor(cr, kOnSurface, 0.12);
  cr->arc(cx, cy, radius, 0, 2 * M_PI);
  cr->stroke();
  double f = ringFraction();
  if (f > 0) {
    setColor(cr, kSecondary);
    cr->arc(cx, cy, radius, -M_PI / 2, -M_PI / 2 + f * 2 * M_PI);
    cr->stroke();
  }
  auto clock = textLayout(*this, clockLabel(), 32, 700);
  int lw, lh;
  clock->get_pixel_size(lw, lh);
  auto part = textLayout(*this, part_, 14, 500);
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
  double bx = cx - barsW / 2 + 4;
  for (int i = 0; i < 8; ++i) {
    roundedRect(cr, bx + i * 22, barsY, 14, 3, 2);
    setColor(cr, kOnSurface, i < 4 ? 1 : 0.25);
    cr->fill();
  }
  // Two pills.
  auto a = textLayout(*this, listen_, 14, 700);
  auto b = textLayout(*this, noBack_, 14, 700);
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
      stagger_(*this, 800, FrameAnim::Mode::once, [this] { queue_draw(); },
               [this] {
                 if (this->active()) syncActiveMotion();
               }),
      focus_(*this, 6600, FrameAnim::Mode::repeat, [this] {
        int i = std::clamp(static_cast<int>(std::floor(3 * focus_.value())), 0, 2);
        if (i != focused_) {
          focused_ = i;
          queue_draw();
        }
      }) {
  set_name("app-purpose-correction");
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
    auto l = textLayout(*self, text, 12, 400, static_cast<int>(cw - 16 - 20 - 8 - 16));
    int lw, lh;
    l->get_pixel_size(lw, lh);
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
    auto layout = textLayout(*this, text, 12, 400, static_cast<int>(cw - 16 - 20 - 8 - 16));
    int lw, lh;
    layout->get_pixel_size(lw, lh);
    double ch = std::max(lh, 20) + 16;
    double begin = i / (n + 0.5);
    double p = onbInterval(stagger_.value(), begin, std::min(0.5 + begin, 1.0));
    if (p > 0) {
      double opacity = p * (i == focused_ ? 1.0 : 0.55);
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
      layout->show_in_cairo_context(cr);
      cr->pop_group_to_source();
      cr->paint_with_alpha(opacity);
      cr->restore();
    }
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
      pulse_(*this, 1400, FrameAnim::Mode::pingPong, [this] { queue_draw(); }) {
  set_name("app-purpose-live");
  set_size_request(144 * 2 + 20 + 16, 180);
}

void AppPurposeLiveSessionVisual::onFirstFrame() { syncActiveMotion(); }

void AppPurposeLiveSessionVisual::syncActiveMotion() {
  if (reducedMotion()) return;
  if (active())
    pulse_.start();
  else
    pulse_.stop();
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
    auto il = textLayout(*this, initials, 14, 600);
    auto rl = textLayout(*this, role, 12, 600);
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
      auto bl = textLayout(*this, live_, 11, 600);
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
    : breathe_(*this, 5600, FrameAnim::Mode::pingPong, [this] { queue_draw(); }) {
  set_name("app-purpose-background");
  signal_map().connect_notify([this] {
    if (animationsEnabled()) breathe_.start();
  });
  signal_unmap().connect_notify([this] { breathe_.stop(); });
}

int AppPurposeGridBackground::grainDotCount(double width, double height) {
  return static_cast<int>(std::clamp(width * height / 2800.0, 80.0, 220.0));
}

bool AppPurposeGridBackground::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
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
  cr->stroke();
  double e = onbEaseInOut(breathe_.value());
  double r = (0.82 + 0.12 * e) * std::min(w, h);
  double cx = w / 2, cy = h / 2 - 0.08 * h / 2;
  auto g = Cairo::RadialGradient::create(cx, cy, 0, cx, cy, r);
  g->add_color_stop_rgba(0, kSecondary.r, kSecondary.g, kSecondary.b, 0.18 + 0.12 * e);
  g->add_color_stop_rgba(1, kSecondary.r, kSecondary.g, kSecondary.b, 0);
  cr->set_source(g);
  cr->paint();
  // The grain is the same on every paint: the generator starts from 42 each time.
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> unit(0, 1);
  int n = grainDotCount(w, h);
  setColor(cr, kOnSurface, 0.08);
  for (int i = 0; i < n; ++i) {
    double x = unit(rng) * w;
    double y = unit(rng) * h;
    cr->arc(x, y, 0.6, 0, 2 * M_PI);
    cr->fill();
  }
  return true;
}

}  // namespace sorvani::app
