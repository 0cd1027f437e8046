#pragma once
// Sign-in layout and brand visuals: the split or stacked sign-in frame, the orbiting skill
// orbs around the logo, the wandering spotlight, and the small brand controls.

#include <cstdint>
#include <memory>
#include <utility>
#include <optional>
#include <string>
#include <tuple>

#include <gtkmm.h>

#include "app/foundation/constants/app_assets.h"
#include "app/ui/utils/byte_lru_cache.h"
#include "app/ui/widgets/zr_brand_math.h"
#include "app/ui/widgets/zr_paint.h"
#include "app/ui/widgets/zr_style.h"
#include "app/ui/widgets/zr_window_shown.h"
#include "sorvani/async/stream.h"

namespace sorvani::app {

struct ZrAppLogoProps {
  std::string text = "Sorvani";
  std::string assetPath = AppAssets::logo;
  std::string semanticLabel = "Sorvani";
};

// Logo picture and product name in one row, announced as the product name.
class ZrAppLogo : public Gtk::Box {
 public:
  explicit ZrAppLogo(ZrAppLogoProps props = {});
  bool imageLoaded() const { return picture_.has_value(); }

 private:
  void resize();
  ZrAppLogoProps props_;
  std::optional<ZrPictureSize> picture_;
  Gtk::DrawingArea image_;
  Gtk::Label* fallback_ = nullptr;
};

// Initials in a 40 x 40 circle; "?" without initials.
class ZrAvatar : public Gtk::DrawingArea {
 public:
  explicit ZrAvatar(std::string initials);
  const std::string& shown() const { return shown_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string shown_;
};

// A faint square grid in the primary colour.
class ZrGridBackground : public Gtk::DrawingArea {
 public:
  explicit ZrGridBackground(double cellSize = 22);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_unrealize() override;

 private:
  double cell_;
  Cairo::RefPtr<Cairo::Surface> lines_;
  int linesW_ = 0, linesH_ = 0;
  std::uint32_t linesArgb_ = 0;
};

// A vertical scroll area whose scroll bar is always shown.
class ZrScrollableContent : public Gtk::ScrolledWindow {
 public:
  ZrScrollableContent(Gtk::Widget& child, int padding);
};

// The glow that wanders over the sign-in page; dimmer over the form. Ignores input.
class ZrAuthViewportSpotlight : public Gtk::DrawingArea {
 public:
  ZrAuthViewportSpotlight();
  void setFormRect(const ZrRect& r) { form_ = r; }
  ZrPoint center() const { return center_; }
  double coreOpacity() const;
  ZrPacedAnimation& animation() { return *anim_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_unrealize() override;

 private:
  void onFrame(double v);
  ZrRect form_;
  ZrPoint center_{-1000, -1000};
  std::unique_ptr<ZrPacedAnimation> anim_;
  struct Sprite {
    Cairo::RefPtr<Cairo::Surface> surface;
    std::uint32_t argb = 0;
  };
  Sprite sprites_[2];  // away from the form, over it
};

// The logo with the four skill orbs drifting around it.
class ZrOrbitalBrandHero : public Gtk::Overlay {
 public:
  ZrOrbitalBrandHero(double logoScale, bool fillHeight);
  OrbitalHeroMetrics metrics() const { return metrics_; }
  ZrPacedAnimation& animation() { return *anim_; }
  ZrPoint orbCenter(int index) const;

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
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
  struct SpriteKey {
    int index, quarterRadius, iconPx;
    bool operator<(const SpriteKey& o) const {
      return std::tie(index, quarterRadius, iconPx) < std::tie(o.index, o.quarterRadius, o.iconPx);
    }
  };
  ByteLruCache<SpriteKey, Cairo::RefPtr<Cairo::Surface>> sprites_;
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

// The brand panel of the wide sign-in layout.
class ZrWideBrandLeftPanel : public Gtk::Overlay {
 public:
  ZrWideBrandLeftPanel();
  ZrOrbitalBrandHero& hero() { return *hero_; }

 private:
  ZrOrbitalBrandHero* hero_;
};

// The form pane of the wide layout: centred, at most 520 wide.
class ZrAuthSplitRightPane : public Gtk::Bin {
 public:
  explicit ZrAuthSplitRightPane(Gtk::Widget* child = nullptr);
  void setContent(Gtk::Widget* child);

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Gtk::ScrolledWindow scroll_;
  Gtk::Box outer_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box center_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Widget* content_ = nullptr;
};

// The frame of every signed-out page: split beside a brand panel when wide, under an
// animated brand block when narrow.
class ZrAuthLayout : public Gtk::Bin {
 public:
  explicit ZrAuthLayout(Gtk::Widget& child);
  ~ZrAuthLayout() override;
  bool wide() const { return wide_; }
  ZrAuthViewportSpotlight& spotlight() { return spotlight_; }

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  void applyForm(bool wide);
  Gtk::Widget& child_;
  bool wide_ = false;
  bool applied_ = false;
  Gtk::Overlay overlay_;
  ZrAuthViewportSpotlight spotlight_;
  Gtk::Widget* current_ = nullptr;  // managed, child of overlay_
  ZrAuthSplitRightPane* pane_ = nullptr;
  sigc::connection pending_;
};

}  // namespace sorvani::app
