#pragma once
// The picture card of module grids.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/foundation/theme/color.h"
#include "app/ui/widgets/zr_card_surface.h"

namespace sorvani::app {

struct ZrModuleCardProps {
  std::string moduleKey;
  std::string title;
  std::string subtitle;
  int progressPercent = 0;
  std::string icon = "zr-book-open-symbolic";
  std::optional<Color> accentColor;  // default: primary
  std::string progressLabel;
  std::optional<std::string> imagePath;  // absent: the module's default picture; empty: none
  std::function<void()> onTap;
  bool isDone = false;
  bool showProgress = true;
  bool isSelected = false;
  double height = 220;
};

class ZrModuleCard : public ZrCardSurface {
 public:
  explicit ZrModuleCard(ZrModuleCardProps props);
  const ZrModuleCardProps& props() const { return props_; }
  // The picture path the card tried to draw, none when it shows the placeholder.
  const std::optional<std::string>& drawnPicture() const { return drawn_; }

 protected:
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;

 private:
  ZrModuleCardProps props_;
  std::optional<std::string> drawn_;
};

}  // namespace sorvani::app
