/*
 * Puts a primary or a tertiary button behind one interface for label, busy state and clicks. The
 * constructor builds one of the two, points base_ at it and sets primary_ for the primary kind
 * alone, which is how later calls tell the kinds apart. Presses of either kind come out through
 * signal_clicked.
 */
#include "app/ui/widgets/auth_button.h"

#include <utility>

#include <atkmm.h>

#include "app/ui/widgets/zr_tertiary_button.h"

namespace sorvani::app {

AuthButton::AuthButton(std::string name, std::string label, AuthButtonKind kind, std::string leadingIcon,
                       std::optional<double> width)
    : label_(label) {
  auto press = [this] { clicked_.emit(); };
  if (kind == AuthButtonKind::primary) {
    ZrPrimaryButtonProps s;
    s.label = label;
    s.onPressed = press;
    s.width = width;
    s.leadingIcon = leadingIcon;
    primary_ = Gtk::make_managed<ZrPrimaryButton>(std::move(s));
    base_ = primary_;
  } else {
    ZrTertiaryButtonProps s;
    s.label = label;
    s.onPressed = press;
    base_ = Gtk::make_managed<ZrTertiaryButton>(std::move(s));
  }
  base_->button().set_name(name);
  if (auto a = base_->button().get_accessible()) a->set_name(label);
  add(*base_);
  show_all_children();
}

void AuthButton::setLabelText(const std::string& label) {
  label_ = label;
  if (primary_) primary_->setLabel(label);
  if (auto a = base_->button().get_accessible()) a->set_name(label);
}

void AuthButton::setLoading(bool loading) {
  loading_ = loading;
  if (primary_) {
    primary_->setLoading(loading);
  } else {
    // Insensitive while busy, so that a second press cannot start the work again.
    base_->button().set_sensitive(!loading);
  }
}

}  // namespace sorvani::app
