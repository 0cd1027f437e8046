/*
 * Shows a logo picture and a name side by side, with the picture's size tied to the window height.
 * The constructor looks up the picture's size once; without one the row holds only the text, and
 * resize() returns at once.
 */
#include "app/ui/widgets/zr_app_logo.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/ui/widgets/zr_brand_math.h"
#include "app/ui/widgets/zr_style.h"
#include "app/ui/widgets/zr_window_size.h"

namespace sorvani::app {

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
  auto* name = shownLabel(props_.text, {"zr-title-medium", "zr-bold", "zr-on-surface"}, kShownParagraphMaxChars);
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
  // A window 600 high gives 33, so a 200 x 100 picture asks for 66 x 33. The limits take over
  // below about 182 and above about 727.
  double h = zrClamp(0.055 * zrWindowHeight(*this), 10, 40);
  // The divisor is at least 1, so a picture reported with height 0 cannot divide by zero.
  double w = h * picture_->width / std::max(1, picture_->height);
  image_.set_size_request(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
}

}  // namespace sorvani::app
