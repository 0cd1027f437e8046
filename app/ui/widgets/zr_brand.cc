#include "app/ui/widgets/zr_brand.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/ui/widgets/zr_icon.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_layout.h"
#include "app/ui/widgets/zr_paint.h"

namespace sorvani::app {

namespace {

constexpr double kSpotlightPeriodMs = 10400;
constexpr double kHeroPeriodMs = 41600;
// Steps a second, on one shared beat; the frame clock sleeps in between. Each frame costs far
// more than the few pixels it repaints, so there are few: the spotlight (a soft glow that
// crosses the window in seconds) moves on once it is kSpotlightStepPx away from where it was
// drawn; the orbs (a few pixels a second) follow in the frames the spotlight paints, and on
// their own at least every kOrbLagMs.
constexpr double kBrandFps = 20;
constexpr double kSpotlightStepPx = 12;
constexpr std::int64_t kOrbLagMs = 200;
const char* const kOrbIcons[4] = {"zr-headphones-symbolic", "zr-mic-symbolic", "zr-pen-symbolic",
                                  "zr-book-open-symbolic"};
const char* const kOrbTexts[4] = {"brandOrbListening", "brandOrbSpeaking", "brandOrbWriting", "brandOrbReading"};

// Surface above the middle, then surface, surface and primary container to the bottom edge.
void paintBrandGradient(const Cairo::RefPtr<Cairo::Context>& cr, const ColorScheme& s, double w, double h) {
  zrSetSource(cr, s.surface);
  cr->paint();
  auto g = Cairo::LinearGradient::create(0, h / 2, 0, h);
  auto stop = [&](double at, Color c) {
    g->add_color_stop_rgba(at, c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity());
  };
  stop(0, s.surface);
  stop(0.5, s.surface);
  stop(1, s.primaryContainerOrPrimary());
  cr->set_source(g);
  cr->rectangle(0, h / 2, w, h / 2);
  cr->fill();
}

class BrandGradient : public Gtk::DrawingArea {
 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    paintBrandGradient(cr, zrColorsOf(*this), get_allocated_width(), get_allocated_height());
    return true;
  }
};

Gtk::Overlay* brandBackdrop() {
  auto* o = Gtk::make_managed<Gtk::Overlay>();
  o->add(*Gtk::make_managed<BrandGradient>());
  auto* grid = Gtk::make_managed<ZrGridBackground>(22);
  o->add_overlay(*grid);
  o->set_overlay_pass_through(*grid, true);
  return o;
}

}  // namespace

// ---------------------------------------------------------------------------------------

ZrAppLogo::ZrAppLogo(ZrAppLogoProps props) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), props_(std::move(props)) {
  ensureZrStyles();
  set_name("zr-app-logo");
  picture_ = zrAssetPictureSize(props_.assetPath);
  if (picture_) {
    image_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
      zrPaintAsset(cr, props_.assetPath, 0, 0, image_.get_allocated_width(), image_.get_allocated_height(), false);
      return true;
    });
    pack_start(image_, Gtk::PACK_SHRINK);
    image_.set_valign(Gtk::ALIGN_CENTER);
  }
  auto* name = zrLabel(props_.text, {"zr-title-medium", "zr-bold", "zr-on-surface"});
  name->set_ellipsize(Pango::ELLIPSIZE_END);
  name->set_xalign(0);
  pack_start(*name, true, true);
  if (!picture_) fallback_ = name;
  get_accessible()->set_name(props_.semanticLabel);
  get_accessible()->set_role(Atk::ROLE_IMAGE);
  resize();
  zrOnWindowWidthChanged(*this, [this](double) { resize(); });
  show_all_children();
}

void ZrAppLogo::resize() {
  if (!picture_) return;
  double h = zrClamp(0.055 * zrWindowHeight(*this), 10, 40);
  double w = h * picture_->width / std::max(1, picture_->height);
  image_.set_size_request(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
}

ZrAvatar::ZrAvatar(std::string initials) {
  gchar* up = g_utf8_strup(initials.c_str(), -1);
  shown_ = up;
  g_free(up);
  if (shown_.empty()) shown_ = "?";
  set_size_request(40, 40);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  set_name("zr-avatar");
  get_accessible()->set_name(shown_);
}

bool ZrAvatar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  auto s = zrColorsOf(*this);
  double w = get_allocated_width(), h = get_allocated_height();
  double r = std::min(w, h) / 2;
  zrSetSource(cr, s.primary);
  cr->arc(w / 2, h / 2, r, 0, 2 * M_PI);
  cr->fill();
  auto layout = zrTextLayout(*this, shown_, 18, 600);
  int tw, th;
  layout->get_pixel_size(tw, th);
  zrSetSource(cr, s.onPrimary);
  cr->move_to(w / 2 - tw / 2.0, h / 2 - th / 2.0);
  layout->show_in_cairo_context(cr);
  return true;
}

ZrGridBackground::ZrGridBackground(double cellSize) : cell_(cellSize) {
  // Decoration: without a window of its own it takes no input from what lies under it.
  set_has_window(false);
  set_hexpand(true);
  set_vexpand(true);
}

void ZrGridBackground::on_unrealize() {
  lines_.clear();  // a surface of the window's kind
  Gtk::DrawingArea::on_unrealize();
}

bool ZrGridBackground::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  auto s = zrColorsOf(*this);
  int w = get_allocated_width(), h = get_allocated_height();
  if (w <= 0 || h <= 0) return true;
  // Under moving pieces the grid is repainted many times a second: its lines are drawn once
  // per size and colour into a surface of the window's kind, then copied.
  if (!lines_ || linesW_ != w || linesH_ != h || linesArgb_ != s.primary.argb) {
    lines_ = Cairo::Surface::create(cr->get_target(), Cairo::CONTENT_ALPHA, w, h);
    linesW_ = w;
    linesH_ = h;
    linesArgb_ = s.primary.argb;
    auto lc = Cairo::Context::create(lines_);
    lc->set_source_rgba(0, 0, 0, 0.06);
    lc->set_line_width(1);
    for (double x : gridLinePositions(w, cell_)) {
      lc->move_to(x + 0.5, 0);
      lc->line_to(x + 0.5, h);
    }
    for (double y : gridLinePositions(h, cell_)) {
      lc->move_to(0, y + 0.5);
      lc->line_to(w, y + 0.5);
    }
    lc->stroke();
  }
  zrSetSource(cr, s.primary);
  cr->mask(lines_, 0, 0);
  return true;
}

ZrScrollableContent::ZrScrollableContent(Gtk::Widget& child, int padding) {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_overlay_scrolling(false);  // the bar stays visible
  set_kinetic_scrolling(true);
  child.set_margin_start(padding);
  child.set_margin_end(padding);
  child.set_margin_top(padding);
  child.set_margin_bottom(padding);
  add(child);
}

// ---------------------------------------------------------------------------------------

ZrAuthViewportSpotlight::ZrAuthViewportSpotlight() {
  set_name("zr-auth-spotlight");
  // Laid over the page: a window of its own would take the pointer and the wheel from the
  // form (an overlay's pass-through covers only the overlay's window, not one inside it).
  set_has_window(false);
  set_hexpand(true);
  set_vexpand(true);
  anim_ = std::make_unique<ZrPacedAnimation>(*this, kSpotlightPeriodMs, kBrandFps, [this](double v) { onFrame(v); });
}

double ZrAuthViewportSpotlight::coreOpacity() const { return form_.contains(center_.x, center_.y) ? 0.62 : 1.0; }

namespace {
// The halo reaches 46 from the centre; the core's glow 7 + 20 / 2.
constexpr int kSpotlightReach = 47;

// The halo, the core's glow and the core around (reach, reach).
void paintSpotlight(const Cairo::RefPtr<Cairo::Context>& cr, Color c, double alpha, bool inside, double cx, double cy) {
  auto halo = Cairo::RadialGradient::create(cx, cy, 0, cx, cy, 46);
  halo->add_color_stop_rgba(0, c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, alpha);
  halo->add_color_stop_rgba(1, c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, 0);
  cr->set_source(halo);
  cr->arc(cx, cy, 46, 0, 2 * M_PI);
  cr->fill();
  // Glow of the core dot: blur 20, spread 1.
  zrPaintCircleShadow(cr, cx, cy, 7, c.withOpacity(inside ? 0.5704 : 0.92), 0, 20);
  zrSetSource(cr, c, inside ? 0.62 : 1.0);
  cr->arc(cx, cy, 6, 0, 2 * M_PI);
  cr->fill();
}
}  // namespace

void ZrAuthViewportSpotlight::on_unrealize() {
  for (auto& sprite : sprites_) sprite = {};
  Gtk::DrawingArea::on_unrealize();
}

void ZrAuthViewportSpotlight::onFrame(double v) {
  double w = get_allocated_width(), h = get_allocated_height();
  if (w <= 0 || h <= 0) return;
  ZrPoint old = center_, next = authViewportSpotlightCenter(w, h, 2 * M_PI * v);
  if (std::hypot(next.x - old.x, next.y - old.y) < kSpotlightStepPx &&
      form_.contains(old.x, old.y) == form_.contains(next.x, next.y)) {
    return;
  }
  center_ = next;
  ZrBeat::noteRepaint();
  // Only the spotlight changes: repaint its box, old and new.
  const int reach = kSpotlightReach + 1;
  for (const ZrPoint& p : {old, center_}) {
    queue_draw_area(static_cast<int>(std::lround(p.x)) - reach, static_cast<int>(std::lround(p.y)) - reach, 2 * reach,
                    2 * reach);
  }
}

bool ZrAuthViewportSpotlight::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  double w = get_allocated_width(), h = get_allocated_height();
  if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0) return false;
  if (center_.x < -500) center_ = authViewportSpotlightCenter(w, h, 2 * M_PI * anim_->value());
  Color c = zrColorsOf(*this).secondary;
  bool inside = form_.contains(center_.x, center_.y);
  // The spotlight is painted once per colour and place (over the form or not) into a surface
  // of the window's kind, then only copied on each frame, on whole pixels.
  auto& sprite = sprites_[inside ? 1 : 0];
  if (!sprite.surface || sprite.argb != c.argb) {
    int side = 2 * kSpotlightReach;
    sprite.surface = Cairo::Surface::create(cr->get_target(), Cairo::CONTENT_COLOR_ALPHA, side, side);
    sprite.argb = c.argb;
    paintSpotlight(Cairo::Context::create(sprite.surface), c, spotlightAlphaForForm(center_, form_, 0.52), inside,
                   kSpotlightReach, kSpotlightReach);
  }
  cr->set_source(sprite.surface, std::lround(center_.x) - kSpotlightReach, std::lround(center_.y) - kSpotlightReach);
  cr->paint();
  return true;
}

// ---------------------------------------------------------------------------------------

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
    zrPaintAsset(cr, AppAssets::sorvaniLogo, x, y, B, B, false);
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

// ---------------------------------------------------------------------------------------

ZrWideBrandLeftPanel::ZrWideBrandLeftPanel() {
  set_name("auth_wide_split_left");
  add(*brandBackdrop());
  hero_ = Gtk::make_managed<ZrOrbitalBrandHero>(1.55, true);
  hero_->set_margin_start(24);
  hero_->set_margin_end(24);
  hero_->set_margin_top(24);
  hero_->set_margin_bottom(24);
  add_overlay(*hero_);
  show_all_children();
}

ZrAuthSplitRightPane::ZrAuthSplitRightPane(Gtk::Widget* child) {
  set_name("auth_wide_split_right");
  set_app_paintable(true);
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  add(scroll_);
  outer_.set_margin_top(48);
  outer_.set_margin_bottom(48);
  scroll_.add(outer_);
  center_.set_valign(Gtk::ALIGN_CENTER);
  center_.set_vexpand(true);
  outer_.pack_start(center_, true, true);
  if (child) setContent(child);
  show_all_children();
}

void ZrAuthSplitRightPane::setContent(Gtk::Widget* child) {
  if (content_) center_.remove(*content_);
  content_ = child;
  if (!child) return;
  auto* cap = Gtk::make_managed<ZrConstrainedBox>(520);
  cap->add(*child);
  cap->set_valign(Gtk::ALIGN_CENTER);
  center_.pack_start(*cap, true, true);
  cap->show();
  content_ = cap;
}

bool ZrAuthSplitRightPane::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  zrSetSource(cr, zrColorsOf(*this).surface);
  cr->paint();
  return Gtk::Bin::on_draw(cr);
}

void ZrAuthSplitRightPane::on_size_allocate(Gtk::Allocation& a) {
  int pad = static_cast<int>(responsiveHorizontalPaddingFor(zrWindowWidth(*this)));
  if (outer_.get_margin_start() != pad) {
    outer_.set_margin_start(pad);
    outer_.set_margin_end(pad);
  }
  // Short forms sit in the middle: the content box is at least the pane minus 96 high.
  int minH = std::max(0, a.get_height() - 96);
  int rw = -1, rh = -1;
  center_.get_size_request(rw, rh);
  if (rh != minH) center_.set_size_request(-1, minH);
  Gtk::Bin::on_size_allocate(a);
}

// ---------------------------------------------------------------------------------------

ZrAuthLayout::ZrAuthLayout(Gtk::Widget& child) : child_(child) {
  ensureZrStyles();
  set_name("zr-auth-layout");
  child_.reference();  // kept alive while it moves between the two forms
  add(overlay_);
  overlay_.add_overlay(spotlight_);
  overlay_.set_overlay_pass_through(spotlight_, true);
  overlay_.show();
  spotlight_.show();
  applyForm(useAuthWideSplitLayout(zrWindowWidth(*this), zrWindowHeight(*this)));
}

ZrAuthLayout::~ZrAuthLayout() {
  pending_.disconnect();
  if (auto* p = child_.get_parent()) {
    if (auto* c = dynamic_cast<Gtk::Container*>(p)) c->remove(child_);
  }
  child_.unreference();
}

void ZrAuthLayout::applyForm(bool wide) {
  wide_ = wide;
  applied_ = true;
  if (auto* p = child_.get_parent()) {
    if (auto* c = dynamic_cast<Gtk::Container*>(p)) c->remove(child_);
  }
  if (current_) {
    overlay_.Gtk::Container::remove(*current_);
    delete current_;
    current_ = nullptr;
    pane_ = nullptr;
  }
  if (wide) {
    auto* row = Gtk::make_managed<ZrFlexRow>();
    row->append(*Gtk::make_managed<ZrWideBrandLeftPanel>(), 5);
    pane_ = Gtk::make_managed<ZrAuthSplitRightPane>(&child_);
    row->append(*pane_, 6);
    current_ = row;
  } else {
    auto* stack = brandBackdrop();
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->set_valign(Gtk::ALIGN_START);
    auto* block = Gtk::make_managed<ZrConstrainedBox>(authBrandBlockWidth(zrWindowWidth(*this)));
    block->set_name("zr-auth-brand-block");
    auto* hero = Gtk::make_managed<ZrOrbitalBrandHero>(1.0, false);
    block->add(*hero);
    block->set_margin_top(8);
    block->set_halign(Gtk::ALIGN_CENTER);
    column->pack_start(*block, Gtk::PACK_SHRINK);
    int pad = static_cast<int>(responsiveHorizontalPaddingFor(zrWindowWidth(*this)));
    child_.set_margin_start(pad);
    child_.set_margin_end(pad);
    column->pack_start(child_, Gtk::PACK_SHRINK);
    scroll->add(*column);
    stack->add_overlay(*scroll);
    current_ = stack;
  }
  overlay_.add(*current_);
  current_->show_all();
  child_.show();
}

void ZrAuthLayout::on_size_allocate(Gtk::Allocation& a) {
  Gtk::Bin::on_size_allocate(a);
  double W = a.get_width(), H = a.get_height();
  spotlight_.setFormRect(wide_ ? authWideFormRect(W, H) : authNarrowFormRect(W, H));
  bool wanted = useAuthWideSplitLayout(W, H);
  if ((wanted == wide_ && applied_) || pending_.connected()) return;
  pending_ = Glib::signal_idle().connect(
      [this] {
        bool now = useAuthWideSplitLayout(get_allocated_width(), get_allocated_height());
        if (now != wide_) applyForm(now);
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}

}  // namespace sorvani::app
