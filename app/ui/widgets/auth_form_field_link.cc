/*
 * Places a tertiary button at the end of a bin limited to 400 and passes its clicks to the action,
 * which must not be empty.
 */
#include "app/ui/widgets/auth_form_field_link.h"

#include <utility>

namespace sorvani::app {

AuthFormFieldLink::AuthFormFieldLink(const std::string& name, const std::string& label, std::function<void()> action)
    : MaxWidthBin(400), button_(name, label, AuthButtonKind::tertiary) {
  button_.set_halign(Gtk::ALIGN_END);
  button_.signal_clicked().connect([action] { action(); });
  add(button_);
  show_all_children();
}

}  // namespace sorvani::app
