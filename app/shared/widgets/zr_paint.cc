/*
 * Draws rounded boxes, soft shadows and pictures with Cairo. Pictures pass through two caches that
 * live as long as the process: one holds the decoded file by asset path, the other a copy scaled
 * to the exact size drawn, so a repaint just copies pixels. The caches have no lock, so the calls
 * belong on one thread.
 */
#include "app/shared/widgets/zr_paint.h"

#include <cmath>
#include <map>
#include <tuple>

#include "app/core/localization/bundle_paths.h"
#include "app/shared/widgets/zr_style.h"

namespace sorvani::app {

void zrRoundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  // A radius above half the shorter side would make the corner arcs overlap: a 40 by 20 box with
  // radius 16 gets 10 and becomes a pill. A negative radius becomes 0.
  r = std::max(0.0, std::min(r, std::min(w, h) / 2));
  // Without a new sub-path, Cairo would draw a line from the current point to the first arc.
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
  cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
  cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

void zrPaintShadow(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double radius,
                   Color color, double dy, double blur) {
  if (blur <= 0 || color.alpha() == 0) return;
  cr->save();
  // A blur of 16 gives 8 layers; a blur of 4 would give 2 and is raised to 4.
  int steps = std::max(4, static_cast<int>(blur / 2));
  double total = color.opacity();
  for (int i = steps; i >= 1; --i) {
    double grow = blur * i / steps / 2;
    // Layers run from the widest to the narrowest and grow more opaque inwards. With blur 16 and
    // opacity 0.5, the outermost reaches 8 pixels out at about 0.009, the innermost 1 pixel at
    // 0.075; where they overlap, they add up to the soft edge.
    double a = total / steps * 1.2 * (1.0 - static_cast<double>(i - 1) / steps);
    zrRoundedRect(cr, x - grow, y - grow + dy, w + 2 * grow, h + 2 * grow, radius + grow);
    cr->set_source_rgba(color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0, a);
    cr->fill();
  }
  cr->restore();
}

void zrPaintCircleShadow(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double radius, Color color,
                         double dy, double blur) {
  if (blur <= 0 || color.alpha() == 0) return;
  // Radius 20 with blur 12 is solid up to 14 and fades out at 26. The inner radius stops at 0 when
  // the blur is wider than the circle.
  auto g = Cairo::RadialGradient::create(cx, cy + dy, std::max(0.0, radius - blur / 2), cx, cy + dy, radius + blur / 2);
  g->add_color_stop_rgba(0, color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0, color.opacity());
  g->add_color_stop_rgba(1, color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0, 0);
  cr->save();
  cr->set_source(g);
  cr->arc(cx, cy + dy, radius + blur / 2, 0, 2 * M_PI);
  cr->fill();
  cr->restore();
}

Glib::RefPtr<Gdk::Pixbuf> zrAssetPixbuf(const std::string& assetPath) {
  static std::map<std::string, Glib::RefPtr<Gdk::Pixbuf>> cache;
  if (auto it = cache.find(assetPath); it != cache.end()) return it->second;
  Glib::RefPtr<Gdk::Pixbuf> pix;
  try {
    auto file = assetFilePath(assetPath);
    if (std::filesystem::is_regular_file(file)) pix = Gdk::Pixbuf::create_from_file(file.string());
  } catch (const Glib::Error&) {
    pix.reset();
  }
  // A failed load is stored as null too, so a missing picture is not searched for at each repaint.
  cache[assetPath] = pix;
  return pix;
}

namespace {
// Scaling with the best filter is costly: each picture is scaled once per drawn size.
struct ScaledKey {
  const void* pix;
  int w, h;
  bool operator<(const ScaledKey& o) const { return std::tie(pix, w, h) < std::tie(o.pix, o.w, o.h); }
};
Cairo::RefPtr<Cairo::ImageSurface> scaledSurface(const Glib::RefPtr<Gdk::Pixbuf>& pix, int w, int h) {
  static std::map<ScaledKey, std::pair<Glib::RefPtr<Gdk::Pixbuf>, Cairo::RefPtr<Cairo::ImageSurface>>> cache;
  ScaledKey key{pix.get(), w, h};
  if (auto it = cache.find(key); it != cache.end()) return it->second.second;
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
  auto cr = Cairo::Context::create(surface);
  cr->scale(static_cast<double>(w) / pix->get_width(), static_cast<double>(h) / pix->get_height());
  Gdk::Cairo::set_source_pixbuf(cr, pix, 0, 0);
  // The filter belongs to the source pattern, so it can be set only after the pixbuf has become
  // the source.
  if (auto sp = Cairo::RefPtr<Cairo::SurfacePattern>::cast_dynamic(cr->get_source())) sp->set_filter(Cairo::FILTER_BEST);
  cr->paint();
  // Drops the first entry in key order, not the oldest, and keeps the map at 97 entries at most.
  if (cache.size() > 96) cache.erase(cache.begin());
  cache[key] = {pix, surface};  // the pixbuf is kept so that its address stays unique
  return surface;
}
}  // namespace

void zrPaintPixbuf(const Cairo::RefPtr<Cairo::Context>& cr, const Glib::RefPtr<Gdk::Pixbuf>& pix, double x, double y,
                   double w, double h, bool cover) {
  if (!pix || w <= 0 || h <= 0) return;
  double pw = pix->get_width(), ph = pix->get_height();
  // A 200 by 100 picture in a 100 by 100 box: cover scales by 1 and the clip cuts 50 pixels off
  // each side; contain scales by 0.5 and leaves 25 pixels free above and below.
  double s = cover ? std::max(w / pw, h / ph) : std::min(w / pw, h / ph);
  int dw = std::max(1, static_cast<int>(std::lround(pw * s)));
  int dh = std::max(1, static_cast<int>(std::lround(ph * s)));
  auto surface = scaledSurface(pix, dw, dh);
  cr->save();
  cr->rectangle(x, y, w, h);
  cr->clip();
  cr->set_source(surface, x + (w - dw) / 2.0, y + (h - dh) / 2.0);
  cr->paint();
  cr->restore();
}

}  // namespace sorvani::app
