#pragma once
// The picture card of module grids and the row tile of narrow windows.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/foundation/theme/color.h"

namespace sorvani::app {

int clampProgressPercent(int progress);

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

// A tappable surface with the card look: rounded, bordered (thicker when selected), shadowed.
class ZrCardSurface : public Gtk::Button {
 public:
  ZrCardSurface(double radius, bool selected);
  void setSelected(bool selected);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  double radius_;
  bool selected_;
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

struct ZrModuleListTileProps {
  std::string title;
  std::string subtitle;
  int progressPercent = 0;
  std::string progressLabel;
  std::optional<std::string> moduleKey;
  std::optional<int> teilNumber;
  std::optional<std::string> imagePath;
  bool isDone = false;
  bool showProgress = true;
  bool isSelected = false;
  std::function<void()> onTap;
};

class ZrModuleListTile : public ZrCardSurface {
 public:
  explicit ZrModuleListTile(ZrModuleListTileProps props);
  const ZrModuleListTileProps& props() const { return props_; }

 private:
  ZrModuleListTileProps props_;
};

// The footer of a card or tile: label and percentage, then a 4-high bar.
Gtk::Widget* buildZrProgressFooter(const std::string& label, int percent, std::optional<Color> accent);

}  // namespace sorvani::app
