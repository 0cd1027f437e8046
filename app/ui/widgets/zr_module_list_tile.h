/*
 * Declares what a module row needs to be drawn and the widget that draws it. The props are handed
 * over at construction and can then only be read through props().
 */
#pragma once
// The row tile of module lists in narrow windows.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/ui/widgets/zr_card_surface.h"

namespace sorvani::app {

struct ZrModuleListTileProps {
  std::string title;
  std::string subtitle;
  int progressPercent = 0;
  std::string progressLabel;
  // With teilNumber, serves only to find the thumbnail's picture and its fallback.
  std::optional<std::string> moduleKey;
  std::optional<int> teilNumber;
  std::optional<std::string> imagePath;
  bool isDone = false;
  bool showProgress = true;
  bool isSelected = false;
  // May be empty; a press then does nothing.
  std::function<void()> onTap;
};

class ZrModuleListTile : public ZrCardSurface {
 public:
  explicit ZrModuleListTile(ZrModuleListTileProps props);
  const ZrModuleListTileProps& props() const { return props_; }

 private:
  ZrModuleListTileProps props_;
};

}  // namespace sorvani::app
