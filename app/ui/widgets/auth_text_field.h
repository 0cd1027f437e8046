#pragma once
// The labelled text or password field of the account forms, with a validator. It carries a
// widget name (tests and the keyboard path find it by that) and an accessible name.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/foundation/validation/form_validators.h"
#include "app/ui/widgets/gtk_resource_guard.h"
#include "app/ui/widgets/zr_field_base.h"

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

// Focus moves from each field to the next on Enter; the last one submits.
void chainFieldsToSubmit(const std::vector<AuthTextField*>& fields, std::function<void()> submit);

}  // namespace sorvani::app
