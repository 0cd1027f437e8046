#pragma once
// The controls the account forms are built from: labelled text and password fields with a
// validator, buttons with a busy state, and small links. Each carries a widget name (tests
// and the keyboard path find it by that) and an accessible name.

#include <functional>
#include <limits>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/ui/widgets/gtk_resource_guard.h"
#include "app/foundation/validation/form_validators.h"
#include "app/ui/widgets/max_width_bin.h"
#include "app/ui/widgets/zr_button_base.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_tertiary_button.h"
#include "app/ui/widgets/zr_field_base.h"
#include "app/ui/widgets/zr_password_field.h"
#include "app/ui/widgets/zr_text_field.h"

namespace sorvani::app {

struct AuthFieldProps {
  std::string name;  // widget name of the entry
  std::string label;
  std::string hint;
  std::string iconName;  // the kit's icon before the text
  std::string iconTooltip;
  bool password = false;
  Gtk::InputPurpose purpose = Gtk::INPUT_PURPOSE_FREE_FORM;
  FieldValidator validator;
  std::vector<std::string> autofillHints;
};

// ZrTextField or ZrPasswordField with the wiring the account forms need.
class AuthTextField : public Gtk::Bin {
 public:
  explicit AuthTextField(AuthFieldProps props);
  ~AuthTextField() override;

  std::string text() const;
  void setText(const std::string& text);
  // Runs the validator and shows its message under the field; true when valid.
  bool validate();
  // A message from outside the validator (the profile's name rule).
  void setErrorText(const std::optional<std::string>& text);
  bool hasError() const;
  std::string errorText() const;
  // Empties the field; the entry buffer overwrites the bytes it held.
  void clear();
  Gtk::Entry& entry();
  bool textVisible();

  // Enter pressed in the field.
  sigc::signal<void>& signalActivate() { return activate_; }
  sigc::signal<void, std::string>& signalChanged() { return changed_; }

 private:
  AuthFieldProps props_;
  ZrFieldBase* field_ = nullptr;
  sigc::signal<void> activate_;
  sigc::signal<void, std::string> changed_;
  // A password is wiped while the entry still exists, however the field is destroyed.
  GtkResourceGuard wipe_;
};

enum class AuthButtonKind { primary, tertiary };

// ZrPrimaryButton (as wide as the form) or ZrTertiaryButton; the inner Gtk::Button carries
// the name.
class AuthButton : public Gtk::Bin {
 public:
  AuthButton(std::string name, std::string label, AuthButtonKind kind = AuthButtonKind::primary,
             std::string leadingIcon = {}, std::optional<double> width = std::numeric_limits<double>::infinity());
  void setLoading(bool loading);
  bool loading() const { return loading_; }
  void setLabelText(const std::string& label);
  std::string labelText() const { return label_; }
  sigc::signal<void>& signal_clicked() { return clicked_; }
  Gtk::Button& button() { return base_->button(); }
  ZrButtonBase& zr() { return *base_; }

 private:
  ZrButtonBase* base_ = nullptr;
  ZrPrimaryButton* primary_ = nullptr;
  std::string label_;
  bool loading_ = false;
  sigc::signal<void> clicked_;
};

// Focus moves from each field to the next on Enter; the last one submits.
void chainFieldsToSubmit(const std::vector<AuthTextField*>& fields, std::function<void()> submit);

// Adds a style class (and returns the widget for chaining).
template <class W>
W* withClass(W* w, const char* cls) {
  w->get_style_context()->add_class(cls);
  return w;
}

}  // namespace sorvani::app
