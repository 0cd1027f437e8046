#pragma once
// What the three button weights share: the button, its colours and its width rule.

#include <functional>
#include <optional>

#include <gtkmm.h>

#include "app/foundation/theme/color.h"

namespace sorvani::app {

// The base width of a button in a window `windowWidth` wide: `explicitWidth` unchanged when
// given, else the share of the window (a fifth on the desktop), capped at 400.
double zrButtonBaseWidth(double windowWidth, double narrowShare, std::optional<double> explicitWidth);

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

}  // namespace sorvani::app
