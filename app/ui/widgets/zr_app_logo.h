#pragma once

#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/foundation/constants/app_assets.h"
#include "app/ui/widgets/zr_paint.h"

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

}  // namespace sorvani::app
