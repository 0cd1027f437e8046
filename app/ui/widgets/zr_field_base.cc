/*
 * Assembles a labelled entry with an error line below it and decides which error is visible. Two
 * sources are kept apart: validationError_ from the validator, dropped as soon as the text
 * changes, and fixedError_ from setErrorText(), which stays until it is set again. After a change
 * to either, showError() brings the error line, the style class and the accessible description in
 * line.
 */
#include "app/ui/widgets/zr_field_base.h"

#include <utility>

#include "app/ui/widgets/zr_constrained_box.h"
#include "app/ui/widgets/zr_icon_paint.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

Gtk::InputHints zrAutofillInputHints(const std::vector<std::string>& autofill) {
  Gtk::InputHints h = Gtk::INPUT_HINT_NONE;
  for (const auto& a : autofill) {
    if (a == "email" || a == "username" || a == "password" || a == "newPassword") {
      h |= Gtk::INPUT_HINT_NO_SPELLCHECK;
    }
  }
  return h;
}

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
  // A field without a label is announced by its hint.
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
  // Keeps a show_all() on a parent from revealing the empty error line.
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
  // Without a validator the field counts as valid. A fixed error may still be on display, but it
  // does not affect the result.
  if (validator_) validationError_ = validator_(std::optional<std::string>(entry_.get_text()));
  showError();
  return !validationError_;
}

void ZrFieldBase::setErrorText(std::optional<std::string> error) {
  fixedError_ = std::move(error);
  showError();
}

void ZrFieldBase::showError() {
  // The validator's error hides the fixed one, which comes back once the validation error is
  // cleared.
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

}  // namespace sorvani::app
