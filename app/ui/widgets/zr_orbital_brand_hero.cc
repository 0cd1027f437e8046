#include "app/ui/widgets/zr_orbital_brand_hero.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/foundation/constants/app_assets.h"
#include "app/ui/widgets/zr_brand_pace.h"
#include "app/ui/widgets/zr_colors.h"
#include "app/ui/widgets/zr_icon_paint.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_paint.h"
#include "app/ui/widgets/zr_style.h"
#include "app/ui/widgets/zr_window_size.h"

namespace sorvani::app {

namespace {

constexpr double kHeroPeriodMs = 41600;
// The orbs (a few pixels a second) follow in the frames the spotlight paints, and on their own
// at least every kOrbLagMs.
constexpr std::int64_t kOrbLagMs = 200;
const char* const kOrbIcons[4] = {"zr-headphones-symbolic", "zr-mic-symbolic", "zr-pen-symbolic",
                                  "zr-book-open-symbolic"};
const char* const kOrbTexts[4] = {"brandOrbListening", "brandOrbSpeaking", "brandOrbWriting", "brandOrbReading"};

}  // namespace

ZrOrbitalBrandHero::ZrOrbitalBrandHero(double logoScale, bool fillHeight)
    :  // At most (2 (r + 10)) x (2 (r + 10) + 4) each, with r below 30.
      sprites_(4 * 1024 * 1024, [](const Cairo::RefPtr<Cairo::Surface>&) -> std::size_t { return 80 * 84 * 4; }),
      logoScale_(logoScale),
      fillHeight_(fillHeight) {
  orbs_.signal_unrealize().connect([this] { sprites_.clear(); });
  set_name("zr-orbital-brand-hero");
  hasLogo_ = zrAssetPictureSize(AppAssets::sorvaniLogo).has_value();
  add(logo_);
  logo_.signal_draw().connect(sigc::mem_fun(*this, &ZrOrbitalBrandHero::drawLogo));
  logo_.get_accessible()->set_name("Sorvani");
  logo_.get_accessible()->set_role(Atk::ROLE_IMAGE);
  add_overlay(orbs_);
  orbs_.signal_draw().connect(sigc::mem_fun(*this, &ZrOrbitalBrandHero::drawOrbs));
  orbs_.set_has_tooltip(true);
  orbs_.signal_query_tooltip().connect(sigc::mem_fun(*this, &ZrOrbitalBrandHero::orbTooltip));
  orbs_.add_events(Gdk::POINTER_MOTION_MASK);
  if (fillHeight_) set_vexpand(true);
  // Only the orbs repaint, each in its own box, and only once it has moved by a pixel or
  // changed size: one turn takes 41.6 s, so most frames would repaint nothing new. The logo
  // is painted on layout.
  anim_ = std::make_unique<ZrPacedAnimation>(
      *this, kHeroPeriodMs, kBrandFps, [this](double) { onOrbFrame(); }, true);
  show_all_children();
}

void ZrOrbitalBrandHero::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 120;
  natural = 440;
}

void ZrOrbitalBrandHero::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  auto* self = const_cast<ZrOrbitalBrandHero*>(this);
  double S = zrWindowHeight(*self);
  auto m = orbitalHeroMetrics(width, std::nullopt, S, logoScale_, false);
  minimum = natural = fillHeight_ ? 220 : static_cast<int>(std::ceil(m.height));
}

void ZrOrbitalBrandHero::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int mw, nw;
  get_preferred_width_vfunc(mw, nw);
  get_preferred_height_for_width_vfunc(nw, minimum, natural);
}

void ZrOrbitalBrandHero::on_size_allocate(Gtk::Allocation& a) {
  double S = zrWindowHeight(*this);
  std::optional<double> bounded;
  if (fillHeight_) bounded = a.get_height();
  metrics_ = orbitalHeroMetrics(a.get_width(), bounded, S, logoScale_, fillHeight_);
  Gtk::Overlay::on_size_allocate(a);
  logo_.queue_draw();
  for (auto& o : drawnOrbs_) o = OrbPlace{};  // a new size repaints everything
  orbs_.queue_draw();
}

ZrPoint ZrOrbitalBrandHero::orbCenter(int index) const {
  double W = metrics_.width, A = metrics_.height;
  double B = metrics_.logoSide;
  ZrRect keep{W / 2 - B / 2, A / 2 - B / 2, B, B};
  return authModulePosition(W, A, index, keep, metrics_.orbDiameter, 2 * M_PI * anim_->value());
}

bool ZrOrbitalBrandHero::drawLogo(const Cairo::RefPtr<Cairo::Context>& cr) {
  double W = get_allocated_width(), H = get_allocated_height();
  double B = metrics_.logoSide;
  double x = W / 2 - B / 2, y = H / 2 - B / 2;
  if (hasLogo_) {
    // The picture's disc reaches its very edges, which cut it flat where the disc meets them:
    // the disc gets its round, smoothed edge from a clip half a pixel inside.
    cr->save();
    cr->arc(W / 2, H / 2, std::max(0.0, B / 2 - 0.5), 0, 2 * M_PI);
    cr->clip();
    zrPaintAsset(cr, AppAssets::sorvaniLogo, x, y, B, B, false);
    cr->restore();
    return true;
  }
  auto s = zrColorsOf(*this);
  auto layout = zrTextLayout(*this, "Sorvani", 24, 700);
  int tw, th;
  layout->get_pixel_size(tw, th);
  zrSetSource(cr, s.inverseSurface);
  cr->rectangle(W / 2 - tw / 2.0 - 8, H / 2 - th / 2.0 - 8, tw + 16, th + 16);
  cr->fill();
  zrSetSource(cr, s.onInverseSurface);
  cr->move_to(W / 2 - tw / 2.0, H / 2 - th / 2.0);
  layout->show_in_cairo_context(cr);
  return true;
}

ZrOrbitalBrandHero::OrbPlace ZrOrbitalBrandHero::orbPlace(int index) const {
  double D = metrics_.orbDiameter;
  // The box is centred vertically in the allocation (which may be taller when filling).
  double dy = (get_allocated_height() - metrics_.height) / 2;
  ZrPoint p = orbCenter(index);
  double scale = orbPulseScale(anim_->value(), index, fillHeight_);
  return {p.x, p.y + dy, D / 2 * scale, scale};
}

ZrOrbitalBrandHero::OrbPlace ZrOrbitalBrandHero::snapped(OrbPlace o) const {
  // Orbs move on whole pixels and change size in half pixels: a step changes nothing visible
  // until one of them reaches its next place, and the sprites of one turn fit their cache.
  o.x = std::round(o.x);
  o.y = std::round(o.y);
  o.r = std::round(o.r * 2) / 2;
  return o;
}

void ZrOrbitalBrandHero::onOrbFrame() {
  if (!orbs_.get_realized()) return;
  std::int64_t nowUs = g_get_monotonic_time();
  if (!ZrBeat::repaintQueued() && nowUs - orbsPaintedUs_ < kOrbLagMs * 1000) return;
  bool any = false;
  for (int i = 0; i < 4; ++i) {
    OrbPlace now = snapped(orbPlace(i));
    OrbPlace& was = drawnOrbs_[i];
    bool moved = now.x != was.x || now.y != was.y || now.r != was.r ||
                 std::lround(metrics_.orbIconSize * now.scale) != std::lround(metrics_.orbIconSize * was.scale);
    if (!moved) continue;
    // Old and new place, with the shadow (blur 16 below by 4).
    for (const OrbPlace& o : {was, now}) {
      int ext = static_cast<int>(std::ceil(o.r + 10));
      orbs_.queue_draw_area(static_cast<int>(o.x) - ext, static_cast<int>(o.y) - ext, 2 * ext, 2 * ext + 4);
    }
    was = now;
    any = true;
  }
  if (!any) return;
  orbsPaintedUs_ = nowUs;
  ZrBeat::noteRepaint();
}

bool ZrOrbitalBrandHero::drawOrbs(const Cairo::RefPtr<Cairo::Context>& cr) {
  auto s = zrColorsOf(*this);
  std::uint32_t colours[4] = {s.shadow.argb, s.surface.argb, s.outlineVariant.argb, s.primary.argb};
  if (!std::equal(colours, colours + 4, spriteColours_)) {
    std::copy(colours, colours + 4, spriteColours_);
    sprites_.clear();
  }
  for (int i = 0; i < 4; ++i) {
    // Where the last queued repaint put the orb: a repaint of another orb's box must not
    // move this one without repainting its old place.
    if (drawnOrbs_[i].x < -500) drawnOrbs_[i] = snapped(orbPlace(i));
    OrbPlace o = drawnOrbs_[i];
    int iconPx = static_cast<int>(std::lround(metrics_.orbIconSize * o.scale));
    int ext = static_cast<int>(std::ceil(o.r + 10));
    // Each orb is painted once per size into a surface of the window's kind, then copied.
    SpriteKey key{i, static_cast<int>(std::lround(o.r * 4)), iconPx};
    Cairo::RefPtr<Cairo::Surface> sprite;
    if (auto hit = sprites_.get(key)) {
      sprite = *hit;
    } else {
      sprite = Cairo::Surface::create(cr->get_target(), Cairo::CONTENT_COLOR_ALPHA, 2 * ext, 2 * ext + 4);
      auto sc = Cairo::Context::create(sprite);
      double c = ext;
      zrPaintCircleShadow(sc, c, c, o.r, s.shadow.withOpacity(0.16), 4, 16);
      zrSetSource(sc, s.surface);
      sc->arc(c, c, o.r, 0, 2 * M_PI);
      sc->fill_preserve();
      zrSetSource(sc, s.outlineVariant, 0.55);
      sc->set_line_width(1);
      sc->stroke();
      zrPaintIcon(sc, kOrbIcons[i], iconPx, s.primary, c, c);
      sprites_.put(key, sprite);
    }
    cr->set_source(sprite, o.x - ext, o.y - ext);
    cr->paint();
  }
  return true;
}

bool ZrOrbitalBrandHero::orbTooltip(int x, int y, bool, const Glib::RefPtr<Gtk::Tooltip>& tip) {
  double dy = (get_allocated_height() - metrics_.height) / 2;
  for (int i = 0; i < 4; ++i) {
    ZrPoint p = orbCenter(i);
    if (std::hypot(x - p.x, y - (p.y + dy)) <= metrics_.orbDiameter / 2) {
      tip->set_text(zrText(kOrbTexts[i]));
      return true;
    }
  }
  return false;
}

}  // namespace sorvani::app
