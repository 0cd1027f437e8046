#pragma once
// The three button weights. They fix heights, radii and the width rules by window width.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/foundation/theme/color.h"

namespace sorvani::app {

// Width rules (window width of the app window). `explicitWidth` is used unchanged (an
// infinite one means "as wide as the parent"); otherwise the base width, capped at 400.
double zrPrimaryButtonWidth(double windowWidth, std::optional<double> explicitWidth);
double zrSecondaryButtonWidth(double windowWidth, std::optional<double> explicitWidth);

struct ZrPrimaryButtonProps {
  std::string label;
  std::function<void()> onPressed;  // none disables the button
  bool isLoading = false;
  std::optional<double> width;
  bool shrinkWrap = false;
  std::optional<Color> backgroundColor;
  std::optional<Color> foregroundColor;
  std::string leadingIcon;
  std::string trailingIcon;
};

struct ZrSecondaryButtonProps {
  std::string label;
  std::function<void()> onPressed;
  std::optional<double> width;
  bool shrinkWrap = false;
  std::optional<Color> backgroundColor;
  std::optional<Color> foregroundColor;
  std::optional<Color> borderColor;
  std::string leadingIcon;
};

struct ZrTertiaryButtonProps {
  std::string label;
  std::function<void()> onPressed;
  std::optional<double> width;
  std::optional<Color> color;
};

class ZrButtonBase : public Gtk::Bin {
 public:
  Gtk::Button& button() { return button_; }
  // Presses it as a learner would (does nothing while disabled).
  void activate() {
    if (button_.is_sensitive()) button_.clicked();
  }

 protected:
  ZrButtonBase();
  void applyColors(std::optional<Color> bg, std::optional<Color> fg, std::optional<Color> border);
  void setWidthRule(std::function<double()> rule, bool shrinkWrap, bool infinite);
  void paintContent();
  Gtk::Button button_;
  Glib::RefPtr<Gtk::CssProvider> colors_;
  std::optional<Color> fg_;
};

class ZrPrimaryButton : public ZrButtonBase {
 public:
  explicit ZrPrimaryButton(ZrPrimaryButtonProps props);
  void setLoading(bool loading);
  void setLabel(const std::string& label);
  void setOnPressed(std::function<void()> onPressed);
  bool isLoading() const { return props_.isLoading; }
  const ZrPrimaryButtonProps& props() const { return props_; }

 private:
  void rebuildContent();
  ZrPrimaryButtonProps props_;
};

class ZrSecondaryButton : public ZrButtonBase {
 public:
  explicit ZrSecondaryButton(ZrSecondaryButtonProps props);
  const ZrSecondaryButtonProps& props() const { return props_; }

 private:
  ZrSecondaryButtonProps props_;
};

class ZrTertiaryButton : public ZrButtonBase {
 public:
  explicit ZrTertiaryButton(ZrTertiaryButtonProps props);

 private:
  ZrTertiaryButtonProps props_;
};

}  // namespace sorvani::app
