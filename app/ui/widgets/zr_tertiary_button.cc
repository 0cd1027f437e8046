/*
 * Sets up a button in its constructor, using the button and helpers inherited from ZrButtonBase;
 * later changes to the props are not followed.
 */
#include "app/ui/widgets/zr_tertiary_button.h"

#include <cmath>
#include <utility>

#include "app/ui/widgets/zr_constrained_box.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

ZrTertiaryButton::ZrTertiaryButton(ZrTertiaryButtonProps props) : props_(std::move(props)) {
  set_name("zr-tertiary-button");
  zrAddClasses(button_, {"zr-kit-tertiary"});
  applyColors(std::nullopt, props_.color, std::nullopt);
  auto width = props_.width;
  if (width) {
    bool infinite = std::isinf(*width);
    setWidthRule([width] { return *width; }, false, infinite);
  } else {
    // At most 400 wide: its own width otherwise.
    remove();
    // button_ can have one parent, so it must leave its old one before this box takes it.
    auto* box = Gtk::make_managed<ZrConstrainedBox>(400);
    box->add(button_);
    add(*box);
    set_halign(Gtk::ALIGN_CENTER);
  }
  auto* label = zrLabel(props_.label);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  button_.add(*label);
  paintContent();
  button_.get_accessible()->set_name(props_.label);
  // Without a callback the button is greyed out.
  button_.set_sensitive(static_cast<bool>(props_.onPressed));
  // The slot holds its own copy and so needs no access to props_.
  auto cb = props_.onPressed;
  button_.signal_clicked().connect([cb] {
    if (cb) cb();
  });
  show_all_children();
}

}  // namespace sorvani::app
