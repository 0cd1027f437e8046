#pragma once
// Cairo helpers for the kit's drawn surfaces.

#include <cstddef>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/foundation/theme/color.h"

namespace sorvani::app {

void zrRoundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r);
// A soft shadow under a rounded rectangle (blur approximated by stacked translucent rings).
void zrPaintShadow(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double radius,
                   Color color, double dy, double blur);
void zrPaintCircleShadow(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double radius, Color color,
                         double dy, double blur);
// The picture caches are bounded by the bytes they hold (least recently used dropped first).
inline constexpr std::size_t kAssetPictureCacheBytes = 32 * 1024 * 1024;
inline constexpr std::size_t kScaledPictureCacheBytes = 24 * 1024 * 1024;
inline constexpr std::size_t kNetworkPictureCacheBytes = 24 * 1024 * 1024;
inline constexpr std::size_t kServerPictureCacheBytes = 16 * 1024 * 1024;
std::size_t zrPixbufBytes(const Glib::RefPtr<Gdk::Pixbuf>& pix);

// Loads an asset picture ("assets/images/...") once while it stays in the cache; null when
// it is missing or broken.
Glib::RefPtr<Gdk::Pixbuf> zrAssetPixbuf(const std::string& assetPath);

// An asset picture's size from its file's header; nullopt when it is missing or unreadable.
struct ZrPictureSize {
  int width, height;
};
std::optional<ZrPictureSize> zrAssetPictureSize(const std::string& assetPath);
// How long an asset's decoded original outlives its last use by zrPaintAsset.
inline constexpr int kAssetOriginalHoldMs = 2000;
// Paints an asset picture like zrPaintPixbuf, keeping only its scaled copies: the decoded
// original (a large logo is 1 MB) is dropped once no size has been asked for a moment.
void zrPaintAsset(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& assetPath, double x, double y, double w,
                  double h, bool cover);
// Decodes the original zrPaintAsset will scale, ahead of the first paint (for a moment the
// loop would otherwise wait); it is dropped as any original if no paint follows.
void zrPrefetchAsset(const std::string& assetPath);

// Paints a picture surface at (x, y) of `cr`. On a window system's target (X11) the picture
// is copied to the server once and that copy painted from then on: an image painted as it
// is would be sent to the server on every paint.
void zrPaintSurface(const Cairo::RefPtr<Cairo::Context>& cr, const Cairo::RefPtr<Cairo::ImageSurface>& picture,
                    double x, double y);

struct ZrPictureCacheUse {
  std::size_t assetBytes, assetCount, scaledBytes, scaledCount;
};
ZrPictureCacheUse zrPictureCacheUse();
// Paints `pix` into the box with "cover" (fill, cropped, centred) or "contain".
void zrPaintPixbuf(const Cairo::RefPtr<Cairo::Context>& cr, const Glib::RefPtr<Gdk::Pixbuf>& pix, double x, double y,
                   double w, double h, bool cover);

}  // namespace sorvani::app
