/*
 * Configures the entry inherited from ZrFieldBase from a props struct: input purpose, hints,
 * change callback and a preset error.
 */
#include "app/ui/widgets/zr_text_field.h"

namespace sorvani::app {

namespace {

Gtk::InputPurpose purposeFor(const std::vector<std::string>& autofill, Gtk::InputPurpose fallback) {
  // The first recognised hint wins and unknown ones are skipped: {"username", "email"} gives the
  // email purpose, an empty list the fallback.
  for (const auto& a : autofill) {
    if (a == "email") return Gtk::INPUT_PURPOSE_EMAIL;
    if (a == "telephoneNumber") return Gtk::INPUT_PURPOSE_PHONE;
    if (a == "password" || a == "newPassword") return Gtk::INPUT_PURPOSE_PASSWORD;
    if (a == "name" || a == "givenName" || a == "familyName") return Gtk::INPUT_PURPOSE_NAME;
  }
  return fallback;
}

}  // namespace

ZrTextField::ZrTextField(ZrTextFieldProps props)
    : ZrFieldBase(props.label, props.hint, props.prefixIcon, props.validator) {
  set_name("zr-text-field");
  entry_.set_input_purpose(purposeFor(props.autofillHints, props.keyboardType));
  entry_.set_input_hints(zrAutofillInputHints(props.autofillHints));
  entry_.set_activates_default(props.activatesDefault);
  entry_.set_sensitive(props.enabled);
  if (props.onChanged) {
    auto cb = props.onChanged;
    // Passes the whole current text on each change, not the edit.
    entry_.signal_changed().connect([this, cb] { cb(entry_.get_text()); });
  }
  // Stored before showError() so that the preset error is in place when it runs.
  fixedError_ = props.errorText;
  showError();
  show_all_children();
}

}  // namespace sorvani::app
