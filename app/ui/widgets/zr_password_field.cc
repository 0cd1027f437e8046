#include "app/ui/widgets/zr_password_field.h"

#include <utility>

#include "app/ui/widgets/zr_icon_glyph.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

ZrPasswordField::ZrPasswordField(ZrPasswordFieldProps props)
    : ZrFieldBase(props.label, props.hint, props.prefixIcon, props.validator), props_(std::move(props)) {
  set_name("zr-password-field");
  if (props_.showLabel.empty()) props_.showLabel = zrText("zrShowPassword");
  if (props_.hideLabel.empty()) props_.hideLabel = zrText("zrHidePassword");
  entry_.set_visibility(false);
  entry_.set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
  entry_.set_input_hints(zrAutofillInputHints(props_.autofillHints));
  entry_.set_activates_default(props_.activatesDefault);
  entry_.property_margin_end() = 0;
  zrAddClasses(eye_, {"zr-flat", "zr-icon-button"});
  eye_.set_name("zr-password-eye");
  // Out of the Tab chain and never taking the focus on a click: typing and Return stay with
  // the entry (Return sends the form).
  eye_.set_can_focus(false);
  eye_.set_halign(Gtk::ALIGN_END);
  eye_.set_valign(Gtk::ALIGN_CENTER);
  eye_.set_margin_end(6);
  eye_.signal_clicked().connect([this] { toggleObscured(); });
  entryOverlay_.add_overlay(eye_);
  // Keep the text clear of the eye button.
  entry_.get_style_context()->add_provider(zrStylesheet("text-field.css"), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 5);
  syncEye();
  show_all_children();
}

void ZrPasswordField::toggleObscured() {
  obscured_ = !obscured_;
  entry_.set_visibility(!obscured_);
  syncEye();
}

void ZrPasswordField::syncEye() {
  if (auto* old = eye_.get_child()) {
    eye_.remove();
    delete old;
  }
  auto* glyph = Gtk::make_managed<ZrIconGlyph>(obscured_ ? "zr-eye-off-symbolic" : "zr-eye-symbolic", 20);
  glyph->set_name(obscured_ ? "eye-closed" : "eye-open");
  eye_.add(*glyph);
  glyph->show();
  const std::string& name = obscured_ ? props_.showLabel : props_.hideLabel;
  eye_.get_accessible()->set_name(name);
  eye_.set_tooltip_text(name);
}

}  // namespace sorvani::app
