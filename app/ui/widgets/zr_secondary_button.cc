/*
 * Assembles its whole content once, in the constructor: colours and the width rule go to
 * ZrButtonBase, then an optional icon and the label go side by side into button_.
 */
#include "app/ui/widgets/zr_secondary_button.h"

#include <cmath>
#include <utility>

#include "app/ui/widgets/zr_icon_glyph.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

double zrSecondaryButtonWidth(double windowWidth, std::optional<double> explicitWidth) {
  return zrButtonBaseWidth(windowWidth, 0.7, explicitWidth);
}

ZrSecondaryButton::ZrSecondaryButton(ZrSecondaryButtonProps props) : props_(std::move(props)) {
  set_name("zr-secondary-button");
  zrAddClasses(button_, {"zr-kit-secondary"});
  applyColors(props_.backgroundColor, props_.foregroundColor, props_.borderColor);
  bool infinite = props_.width && std::isinf(*props_.width);
  auto width = props_.width;
  // The rule reads the window width each time it is called, while the requested width is fixed by
  // the copy captured here.
  setWidthRule([this, width] { return zrSecondaryButtonWidth(zrWindowWidth(*this), width); }, props_.shrinkWrap,
               infinite);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  row->set_halign(Gtk::ALIGN_CENTER);
  if (!props_.leadingIcon.empty()) {
    row->pack_start(*Gtk::make_managed<ZrIconGlyph>(props_.leadingIcon, 20, props_.foregroundColor), Gtk::PACK_SHRINK);
  }
  row->pack_start(*zrLabel(props_.label), Gtk::PACK_SHRINK);
  button_.add(*row);
  paintContent();
  button_.get_accessible()->set_name(props_.label);
  // An empty callback converts to false, so a button without an action is shown insensitive.
  button_.set_sensitive(static_cast<bool>(props_.onPressed));
  auto cb = props_.onPressed;
  button_.signal_clicked().connect([cb] {
    if (cb) cb();
  });
  show_all_children();
}

}  // namespace sorvani::app
