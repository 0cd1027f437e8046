#include "app/ui/widgets/zr_paint.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <tuple>

#include "app/l10n/bundle_paths.h"
#include "app/models/logging/log.h"
#include "app/ui/utils/byte_lru_cache.h"
#include "app/ui/utils/pixels_file.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

void zrRoundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  r = std::max(0.0, std::min(r, std::min(w, h) / 2));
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
  int steps = std::max(4, static_cast<int>(blur / 2));
  double total = color.opacity();
  for (int i = steps; i >= 1; --i) {
    double grow = blur * i / steps / 2;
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
  auto g = Cairo::RadialGradient::create(cx, cy + dy, std::max(0.0, radius - blur / 2), cx, cy + dy, radius + blur / 2);
  g->add_color_stop_rgba(0, color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0, color.opacity());
  g->add_color_stop_rgba(1, color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0, 0);
  cr->save();
  cr->set_source(g);
  cr->arc(cx, cy + dy, radius + blur / 2, 0, 2 * M_PI);
  cr->fill();
  cr->restore();
}

std::size_t zrPixbufBytes(const Glib::RefPtr<Gdk::Pixbuf>& pix) {
  if (!pix) return 64;  // a remembered miss
  return static_cast<std::size_t>(pix->get_rowstride()) * pix->get_height() + 64;
}

namespace {
// Decoded asset pictures by path, least recently used dropped first.
ByteLruCache<std::string, Glib::RefPtr<Gdk::Pixbuf>>& assetCache() {
  static ByteLruCache<std::string, Glib::RefPtr<Gdk::Pixbuf>> cache(kAssetPictureCacheBytes, zrPixbufBytes);
  return cache;
}
}  // namespace

Glib::RefPtr<Gdk::Pixbuf> zrAssetPixbuf(const std::string& assetPath) {
  auto& cache = assetCache();
  if (auto hit = cache.get(assetPath)) return *hit;
  Glib::RefPtr<Gdk::Pixbuf> pix;
  try {
    auto file = assetFilePath(assetPath);
    if (std::filesystem::is_regular_file(file)) pix = Gdk::Pixbuf::create_from_file(file.string());
  } catch (const Glib::Error&) {
    pix.reset();
  }
  cache.put(assetPath, pix);
  return pix;
}

namespace {
// Scaling with the best filter is costly: each picture is scaled once per drawn size, and
// the scaled copies are dropped least recently used first.
struct ScaledKey {
  const void* pix;
  int w, h;
  bool operator<(const ScaledKey& o) const { return std::tie(pix, w, h) < std::tie(o.pix, o.w, o.h); }
};
// The pixbuf is kept with its copies so that its address stays unique while they exist.
using Scaled = std::pair<Glib::RefPtr<Gdk::Pixbuf>, Cairo::RefPtr<Cairo::ImageSurface>>;
ByteLruCache<ScaledKey, Scaled>& scaledCache() {
  static ByteLruCache<ScaledKey, Scaled> cache(kScaledPictureCacheBytes, [](const Scaled& s) -> std::size_t {
    return s.second ? static_cast<std::size_t>(s.second->get_stride()) * s.second->get_height() + 64 : 64;
  });
  return cache;
}
Cairo::RefPtr<Cairo::ImageSurface> scaleToSurface(const Glib::RefPtr<Gdk::Pixbuf>& pix, int w, int h) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
  auto cr = Cairo::Context::create(surface);
  cr->scale(static_cast<double>(w) / pix->get_width(), static_cast<double>(h) / pix->get_height());
  Gdk::Cairo::set_source_pixbuf(cr, pix, 0, 0);
  if (auto sp = Cairo::RefPtr<Cairo::SurfacePattern>::cast_dynamic(cr->get_source()))
    sp->set_filter(Cairo::FILTER_BEST);
  cr->paint();
  return surface;
}
Cairo::RefPtr<Cairo::ImageSurface> scaledSurface(const Glib::RefPtr<Gdk::Pixbuf>& pix, int w, int h) {
  ScaledKey key{pix.get(), w, h};
  auto& cache = scaledCache();
  if (auto hit = cache.get(key)) return hit->second;
  auto surface = scaleToSurface(pix, w, h);
  cache.put(key, {pix, surface});
  return surface;
}

// Scaled copies of asset pictures by path and size, for pictures whose original is not kept.
struct AssetSizeKey {
  std::string path;
  int w, h;
  bool operator<(const AssetSizeKey& o) const { return std::tie(path, w, h) < std::tie(o.path, o.w, o.h); }
};
ByteLruCache<AssetSizeKey, Cairo::RefPtr<Cairo::ImageSurface>>& assetSurfaces() {
  static ByteLruCache<AssetSizeKey, Cairo::RefPtr<Cairo::ImageSurface>> cache(
      kScaledPictureCacheBytes, [](const Cairo::RefPtr<Cairo::ImageSurface>& s) -> std::size_t {
        return static_cast<std::size_t>(s->get_stride()) * s->get_height() + 64;
      });
  return cache;
}

// Decoded originals of the pictures zrPaintAsset scales, by path; a miss is remembered as null.
std::map<std::string, Cairo::RefPtr<Cairo::ImageSurface>>& assetOriginals() {
  static std::map<std::string, Cairo::RefPtr<Cairo::ImageSurface>> originals;
  return originals;
}

// A PNG's size from its first chunk (IHDR, right after the signature). Read here rather
// than by the pixbuf loaders: the first page needs the logo's size, and asking them loads
// their module cache and a decoder module that nothing else on the first screens uses.
std::optional<ZrPictureSize> pngHeaderSize(const std::filesystem::path& file) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  unsigned char head[24];
  std::ifstream in(file, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return std::nullopt;
  if (std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return std::nullopt;
  auto big = [&](int at) {
    return std::uint32_t{head[at]} << 24 | std::uint32_t{head[at + 1]} << 16 | std::uint32_t{head[at + 2]} << 8 |
           std::uint32_t{head[at + 3]};
  };
  std::uint32_t w = big(16), h = big(20);
  // The format allows up to 2^31 - 1; zero is invalid.
  if (w == 0 || h == 0 || w > INT32_MAX || h > INT32_MAX) return std::nullopt;
  return ZrPictureSize{static_cast<int>(w), static_cast<int>(h)};
}

// A PNG is decoded by Cairo straight into its own premultiplied pixels (the same values a
// pixbuf's conversion gives, without the second pass); other formats go through a pixbuf.
Cairo::RefPtr<Cairo::ImageSurface> decodeAsset(const std::string& assetPath) {
  auto file = assetFilePath(assetPath);
  if (!std::filesystem::is_regular_file(file)) return {};
  if (file.extension() == ".png") {
    // The bundle's copy in Cairo's format, when it has one of the PNG's size, is only mapped.
    if (auto size = pngHeaderSize(file)) {
      if (auto* mapped = mapPixelsFile(file.string() + kPixelsFileSuffix, size->width, size->height))
        return Cairo::RefPtr<Cairo::ImageSurface>(new Cairo::ImageSurface(mapped, true));
    }
    auto surface = Cairo::RefPtr<Cairo::ImageSurface>(
        new Cairo::ImageSurface(cairo_image_surface_create_from_png(file.c_str()), true));
    if (surface->get_status() == CAIRO_STATUS_SUCCESS) return surface;
    return {};
  }
  try {
    auto pix = Gdk::Pixbuf::create_from_file(file.string());
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, pix->get_width(), pix->get_height());
    auto cr = Cairo::Context::create(surface);
    Gdk::Cairo::set_source_pixbuf(cr, pix, 0, 0);
    cr->paint();
    return surface;
  } catch (const Glib::Error&) {
    return {};
  }
}

// The decoded original stays a moment after its last use, as a window being resized asks
// for a new size on every step, and is then dropped.
void releaseOriginalSoon(const std::string& path) {
  static std::map<std::string, sigc::connection> pending;
  pending[path].disconnect();
  pending[path] = Glib::signal_timeout().connect(
      [path] {
        assetOriginals().erase(path);
        pending.erase(path);
        return false;
      },
      kAssetOriginalHoldMs);
}

Cairo::RefPtr<Cairo::ImageSurface> assetOriginal(const std::string& assetPath) {
  auto& originals = assetOriginals();
  auto it = originals.find(assetPath);
  if (it == originals.end()) it = originals.emplace(assetPath, decodeAsset(assetPath)).first;
  releaseOriginalSoon(assetPath);
  return it->second;
}

// Scaled with Cairo's "good" filter, a box filter when shrinking: a quarter of the "best"
// filter's time, which matters for the logo on the first frame of every start, and the
// same picture to the eye (the logo at its sizes differs by 0.1 of 255 on average).
Cairo::RefPtr<Cairo::ImageSurface> scaleOriginal(const Cairo::RefPtr<Cairo::ImageSurface>& original, int w, int h) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
  auto cr = Cairo::Context::create(surface);
  cr->scale(static_cast<double>(w) / original->get_width(), static_cast<double>(h) / original->get_height());
  auto pattern = Cairo::SurfacePattern::create(original);
  pattern->set_filter(Cairo::FILTER_GOOD);
  cr->set_source(pattern);
  cr->paint();
  return surface;
}

// The bundle's copy of a picture at w x h, when it has one: the logo also comes at the sizes
// the first pages show in the window's first size (assets/CMakeLists.txt), mapped instead of
// scaled from the original on every start.
Cairo::RefPtr<Cairo::ImageSurface> bundledAtSize(const std::string& assetPath, int w, int h) {
  auto file = assetFilePath(assetPath);
  if (file.extension() != ".png") return {};
  auto sized = file.string() + "." + std::to_string(w) + "x" + std::to_string(h) + kPixelsFileSuffix;
  if (auto* mapped = mapPixelsFile(sized, w, h))
    return Cairo::RefPtr<Cairo::ImageSurface>(new Cairo::ImageSurface(mapped, true));
  return {};
}

// The size a picture of pw x ph takes in a w x h box, filling it ("cover") or inside it.
std::pair<int, int> fittedSize(double pw, double ph, double w, double h, bool cover) {
  double s = cover ? std::max(w / pw, h / ph) : std::min(w / pw, h / ph);
  return {std::max(1, static_cast<int>(std::lround(pw * s))), std::max(1, static_cast<int>(std::lround(ph * s)))};
}

// Paints a copy of dw x dh centred in the box, cut to it.
void paintCentred(const Cairo::RefPtr<Cairo::Context>& cr, const Cairo::RefPtr<Cairo::ImageSurface>& surface, double x,
                  double y, double w, double h, int dw, int dh) {
  cr->save();
  cr->rectangle(x, y, w, h);
  cr->clip();
  zrPaintSurface(cr, surface, x + (w - dw) / 2.0, y + (h - dh) / 2.0);
  cr->restore();
}
}  // namespace

std::optional<ZrPictureSize> zrAssetPictureSize(const std::string& assetPath) {
  static std::map<std::string, std::optional<ZrPictureSize>> known;
  if (auto it = known.find(assetPath); it != known.end()) return it->second;
  // Only the header is read, and a broken file is told by its decoding on first paint.
  auto file = assetFilePath(assetPath);
  std::optional<ZrPictureSize> size = pngHeaderSize(file);
  int w = 0, h = 0;
  if (!size && gdk_pixbuf_get_file_info(file.c_str(), &w, &h) && w > 0 && h > 0) size = ZrPictureSize{w, h};
  known[assetPath] = size;
  return size;
}

void zrPaintAsset(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& assetPath, double x, double y, double w,
                  double h, bool cover) {
  auto size = zrAssetPictureSize(assetPath);
  if (!size || w <= 0 || h <= 0) return;
  auto [dw, dh] = fittedSize(size->width, size->height, w, h, cover);
  AssetSizeKey key{assetPath, dw, dh};
  auto& cache = assetSurfaces();
  Cairo::RefPtr<Cairo::ImageSurface> surface;
  if (auto hit = cache.get(key)) {
    surface = *hit;
  } else if ((surface = bundledAtSize(assetPath, dw, dh))) {
    cache.put(key, surface);
  } else {
    auto original = assetOriginal(assetPath);
    if (!original) return;
    log::debug("pictures", "scaling " + assetPath + " to " + std::to_string(dw) + "x" + std::to_string(dh));
    surface = scaleOriginal(original, dw, dh);
    cache.put(key, surface);
  }
  paintCentred(cr, surface, x, y, w, h, dw, dh);
}

namespace {
// Copies of pictures on the server, by picture and device; the picture is kept with its copy
// so that its address stays unique.
struct ServerKey {
  const void* picture;
  const void* device;
  bool operator<(const ServerKey& o) const { return std::tie(picture, device) < std::tie(o.picture, o.device); }
};
using ServerCopy = std::pair<Cairo::RefPtr<Cairo::ImageSurface>, Cairo::RefPtr<Cairo::Surface>>;
ByteLruCache<ServerKey, ServerCopy>& serverCopies() {
  static ByteLruCache<ServerKey, ServerCopy> cache(kServerPictureCacheBytes, [](const ServerCopy& c) -> std::size_t {
    return static_cast<std::size_t>(c.first->get_stride()) * c.first->get_height() + 64;
  });
  return cache;
}
}  // namespace

void zrPaintSurface(const Cairo::RefPtr<Cairo::Context>& cr, const Cairo::RefPtr<Cairo::ImageSurface>& picture,
                    double x, double y) {
  if (!picture) return;
  auto target = cr->get_target();
  cairo_surface_t* t = target->cobj();
  if (cairo_surface_get_type(t) != CAIRO_SURFACE_TYPE_XLIB && cairo_surface_get_type(t) != CAIRO_SURFACE_TYPE_XCB) {
    cr->set_source(picture, x, y);
    cr->paint();
    return;
  }
  ServerKey key{picture->cobj(), cairo_surface_get_device(t)};
  auto& cache = serverCopies();
  Cairo::RefPtr<Cairo::Surface> copy;
  if (auto hit = cache.get(key)) {
    copy = hit->second;
  } else {
    copy = Cairo::Surface::create(target, Cairo::CONTENT_COLOR_ALPHA, picture->get_width(), picture->get_height());
    auto c = Cairo::Context::create(copy);
    c->set_operator(Cairo::OPERATOR_SOURCE);
    c->set_source(picture, 0, 0);
    c->paint();
    cache.put(key, {picture, copy});
    // A picture mapped from the bundle is read again only for another server.
    cairo_surface_flush(copy->cobj());
    releasePixelsPages(picture->cobj());
  }
  cr->set_source(copy, x, y);
  cr->paint();
}

void zrPrefetchAsset(const std::string& assetPath) { assetOriginal(assetPath); }

ZrPictureCacheUse zrPictureCacheUse() {
  std::size_t originalBytes = 0, originalCount = 0;
  for (const auto& [path, surface] : assetOriginals()) {
    if (!surface) continue;
    originalBytes += static_cast<std::size_t>(surface->get_stride()) * surface->get_height();
    ++originalCount;
  }
  return {assetCache().bytes() + originalBytes, assetCache().size() + originalCount,
          scaledCache().bytes() + assetSurfaces().bytes(), scaledCache().size() + assetSurfaces().size()};
}

void zrPaintPixbuf(const Cairo::RefPtr<Cairo::Context>& cr, const Glib::RefPtr<Gdk::Pixbuf>& pix, double x, double y,
                   double w, double h, bool cover) {
  if (!pix || w <= 0 || h <= 0) return;
  auto [dw, dh] = fittedSize(pix->get_width(), pix->get_height(), w, h, cover);
  paintCentred(cr, scaledSurface(pix, dw, dh), x, y, w, h, dw, dh);
}

}  // namespace sorvani::app
