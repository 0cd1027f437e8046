/*
 * Builds one labelled account-form entry on top of a password or a plain text field and forwards
 * text access, validation and error display to it. The entry's own activate and changed signals
 * are passed on through this widget's signals, and chainFieldsToSubmit uses the first of them to
 * link several fields into one keyboard path.
 */
#include "app/ui/widgets/auth_text_field.h"

#include <cstddef>
#include <utility>

#include <atkmm.h>

#include "app/ui/widgets/zr_password_field.h"
#include "app/ui/widgets/zr_text_field.h"

namespace sorvani::app {

AuthTextField::AuthTextField(AuthFieldProps props)
    : props_(std::move(props)), wipe_(*this, [this] {
        // Runs on GTK's destroy signal or when wipe_ itself is destroyed, whichever comes first.
        // wipe_ is the last member, so props_ and field_ still exist in both cases.
        if (props_.password) clear();
      }) {
  get_style_context()->add_class("auth-field");
  if (props_.password) {
    ZrPasswordFieldProps p;
    p.label = props_.label;
    p.hint = props_.hint;
    p.prefixIcon = props_.iconName;
    p.autofillHints = props_.autofillHints;
    p.validator = props_.validator;
    field_ = Gtk::make_managed<ZrPasswordField>(std::move(p));
  } else {
    ZrTextFieldProps t;
    t.label = props_.label;
    t.hint = props_.hint;
    t.prefixIcon = props_.iconName;
    t.keyboardType = props_.purpose;
    t.autofillHints = props_.autofillHints;
    t.validator = props_.validator;
    field_ = Gtk::make_managed<ZrTextField>(std::move(t));
  }
  auto& e = field_->entry();
  e.set_name(props_.name);
  if (!props_.iconTooltip.empty()) e.set_icon_tooltip_text(props_.iconTooltip, Gtk::ENTRY_ICON_PRIMARY);
  e.signal_activate().connect([this] { activate_.emit(); });
  e.signal_changed().connect([this] { changed_.emit(field_->entry().get_text()); });
  add(*field_);
  show_all_children();
}

AuthTextField::~AuthTextField() = default;

void AuthTextField::clear() {
  // A count of -1 deletes through to the end. Removing text makes the entry report a change, so
  // signalChanged listeners receive an empty string.
  auto buffer = field_->entry().get_buffer();
  if (buffer) buffer->delete_text(0, -1);
}

std::string AuthTextField::text() const { return field_->text(); }
void AuthTextField::setText(const std::string& text) { field_->setText(text); }
bool AuthTextField::validate() { return field_->validate(); }
void AuthTextField::setErrorText(const std::optional<std::string>& text) { field_->setErrorText(text); }
bool AuthTextField::hasError() const { return field_->shownError().has_value(); }
std::string AuthTextField::errorText() const { return field_->shownError().value_or(""); }
Gtk::Entry& AuthTextField::entry() { return field_->entry(); }
bool AuthTextField::textVisible() { return field_->entry().get_visibility(); }

void chainFieldsToSubmit(const std::vector<AuthTextField*>& fields, std::function<void()> submit) {
  // With three fields the first two pass the focus on and the third submits; a single field
  // submits directly, and an empty list connects nothing.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i + 1 < fields.size()) {
      // The handler keeps a bare pointer, so the next field must live as long as this one can be
      // activated.
      auto* next = fields[i + 1];
      fields[i]->signalActivate().connect([next] { next->entry().grab_focus(); });
    } else {
      fields[i]->signalActivate().connect([submit] { submit(); });
    }
  }
}

}  // namespace sorvani::app
