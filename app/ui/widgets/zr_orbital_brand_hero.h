/*
 * Paints a logo and four icon discs on two stacked drawing areas. Allocation computes the metrics
 * that placement, painting and tooltips all read. The animation callback snaps each orb's place,
 * queues the old and new boxes of those that moved and records the new place, from which drawing
 * copies cached sprites.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <tuple>

#include <gtkmm.h>

#include "app/ui/utils/byte_lru_cache.h"
#include "app/ui/widgets/zr_brand_math.h"
#include "app/ui/widgets/zr_window_shown.h"

namespace sorvani::app {

// The logo with the four skill orbs drifting around it.
class ZrOrbitalBrandHero : public Gtk::Overlay {
 public:
  ZrOrbitalBrandHero(double logoScale, bool fillHeight);
  OrbitalHeroMetrics metrics() const { return metrics_; }
  ZrPacedAnimation& animation() { return *anim_; }
  // Relative to the metrics' box; callers add half the spare allocated height to y.
  ZrPoint orbCenter(int index) const;

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  // The default x of -1000 means not yet placed: drawing tests for x below -500 and then computes
  // the place.
  struct OrbPlace {
    double x = -1000, y = -1000, r = 0, scale = 1;
  };
  OrbPlace orbPlace(int index) const;
  OrbPlace snapped(OrbPlace o) const;
  void onOrbFrame();
  bool drawLogo(const Cairo::RefPtr<Cairo::Context>& cr);
  bool drawOrbs(const Cairo::RefPtr<Cairo::Context>& cr);
  OrbPlace drawnOrbs_[4];
  std::int64_t orbsPaintedUs_ = 0;
  // Radii are snapped to half pixels, so four times the radius is a whole number: 27.5 gives 110.
  struct SpriteKey {
    int index, quarterRadius, iconPx;
    bool operator<(const SpriteKey& o) const {
      return std::tie(index, quarterRadius, iconPx) < std::tie(o.index, o.quarterRadius, o.iconPx);
    }
  };
  ByteLruCache<SpriteKey, Cairo::RefPtr<Cairo::Surface>> sprites_;
  // Sprites have these colours baked in, so a change in one of them clears the cache.
  std::uint32_t spriteColours_[4] = {0, 0, 0, 0};
  bool orbTooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tip);
  double logoScale_;
  bool fillHeight_;
  OrbitalHeroMetrics metrics_;
  Gtk::DrawingArea logo_;
  Gtk::DrawingArea orbs_;
  std::unique_ptr<ZrPacedAnimation> anim_;
  bool hasLogo_ = false;
};

}  // namespace sorvani::app
