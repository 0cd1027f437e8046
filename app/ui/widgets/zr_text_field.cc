#include "app/ui/widgets/zr_text_field.h"

#include <algorithm>

#include "app/ui/widgets/zr_icon.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_constrained_box.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {
Gtk::InputHints hintsFor(const std::vector<std::string>& autofill) {
  Gtk::InputHints h = Gtk::INPUT_HINT_NONE;
  for (const auto& a : autofill) {
    if (a == "email" || a == "username" || a == "password" || a == "newPassword") {
      h |= Gtk::INPUT_HINT_NO_SPELLCHECK;
    }
  }
  return h;
}
Gtk::InputPurpose purposeFor(const std::vector<std::string>& autofill, Gtk::InputPurpose fallback) {
  for (const auto& a : autofill) {
    if (a == "email") return Gtk::INPUT_PURPOSE_EMAIL;
    if (a == "telephoneNumber") return Gtk::INPUT_PURPOSE_PHONE;
    if (a == "password" || a == "newPassword") return Gtk::INPUT_PURPOSE_PASSWORD;
    if (a == "name" || a == "givenName" || a == "familyName") return Gtk::INPUT_PURPOSE_NAME;
  }
  return fallback;
}
}  // namespace

ZrFieldBase::ZrFieldBase(const std::string& label, const std::string& hint, const std::string& prefixIcon,
                         ZrValidator validator)
    : validator_(std::move(validator)) {
  ensureZrStyles();
  auto* box = Gtk::make_managed<ZrConstrainedBox>(400);
  add(*box);
  box->add(column_);
  set_halign(Gtk::ALIGN_FILL);
  if (!label.empty()) {
    auto* l = zrLabel(label, {"zr-field-label"});
    l->set_xalign(0);
    l->set_mnemonic_widget(entry_);
    column_.pack_start(*l, Gtk::PACK_SHRINK);
  }
  zrAddClasses(entry_, {"zr-entry"});
  entry_.set_placeholder_text(hint);
  entry_.get_accessible()->set_name(label.empty() ? hint : label);
  entry_.set_hexpand(true);
  if (!prefixIcon.empty()) {
    auto pix = zrIconPixbuf(prefixIcon, 20, zrDefaultColors().onSurfaceVariant);
    if (pix) entry_.set_icon_from_pixbuf(pix, Gtk::ENTRY_ICON_PRIMARY);
  }
  entryOverlay_.add(entry_);
  column_.pack_start(entryOverlay_, Gtk::PACK_SHRINK);
  zrAddClasses(error_, {"zr-field-error"});
  error_.set_xalign(0);
  error_.set_line_wrap(true);
  error_.set_no_show_all(true);
  column_.pack_start(error_, Gtk::PACK_SHRINK);
  // A change hides a validation error until the next validation.
  entry_.signal_changed().connect([this] {
    if (validationError_) {
      validationError_.reset();
      showError();
    }
  });
}

bool ZrFieldBase::validate() {
  validationError_.reset();
  if (validator_) validationError_ = validator_(std::optional<std::string>(entry_.get_text()));
  showError();
  return !validationError_;
}

void ZrFieldBase::setErrorText(std::optional<std::string> error) {
  fixedError_ = std::move(error);
  showError();
}

void ZrFieldBase::showError() {
  shownError_ = validationError_ ? validationError_ : fixedError_;
  auto ctx = entry_.get_style_context();
  if (shownError_) {
    error_.set_text(*shownError_);
    error_.show();
    ctx->add_class("zr-invalid");
    entry_.get_accessible()->set_description(*shownError_);
  } else {
    error_.hide();
    ctx->remove_class("zr-invalid");
    entry_.get_accessible()->set_description("");
  }
}

ZrTextField::ZrTextField(ZrTextFieldProps props)
    : ZrFieldBase(props.label, props.hint, props.prefixIcon, props.validator) {
  set_name("zr-text-field");
  entry_.set_input_purpose(purposeFor(props.autofillHints, props.keyboardType));
  entry_.set_input_hints(hintsFor(props.autofillHints));
  entry_.set_activates_default(props.activatesDefault);
  entry_.set_sensitive(props.enabled);
  if (props.onChanged) {
    auto cb = props.onChanged;
    entry_.signal_changed().connect([this, cb] { cb(entry_.get_text()); });
  }
  fixedError_ = props.errorText;
  showError();
  show_all_children();
}

ZrPasswordField::ZrPasswordField(ZrPasswordFieldProps props)
    : ZrFieldBase(props.label, props.hint, props.prefixIcon, props.validator), props_(std::move(props)) {
  set_name("zr-password-field");
  if (props_.showLabel.empty()) props_.showLabel = zrText("zrShowPassword");
  if (props_.hideLabel.empty()) props_.hideLabel = zrText("zrHidePassword");
  entry_.set_visibility(false);
  entry_.set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
  entry_.set_input_hints(hintsFor(props_.autofillHints));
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
