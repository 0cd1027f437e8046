#pragma once
// Form fields: a labelled text field with validation and a password field with an eye
// button. Both sit centred in a box at most 400 wide.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

namespace sorvani::app {

// A form validator: the error text for the current value, or none when it is valid.
using ZrValidator = std::function<std::optional<std::string>(const std::optional<std::string>&)>;

struct ZrTextFieldProps {
  std::string label;
  std::string hint;
  std::optional<std::string> errorText;
  std::string prefixIcon;
  Gtk::InputPurpose keyboardType = Gtk::INPUT_PURPOSE_FREE_FORM;
  bool activatesDefault = false;           // the "done"/"go" input action
  std::vector<std::string> autofillHints;  // "email", "telephoneNumber", "password", "newPassword", ...
  std::function<void(const std::string&)> onChanged;
  ZrValidator validator;
  bool enabled = true;
};

class ZrFieldBase : public Gtk::Bin {
 public:
  Gtk::Entry& entry() { return entry_; }
  std::string text() const { return entry_.get_text(); }
  void setText(const std::string& t) { entry_.set_text(t); }
  // Runs the validator and shows its error; true when valid.
  bool validate();
  void setErrorText(std::optional<std::string> error);
  std::optional<std::string> shownError() const { return shownError_; }

 protected:
  ZrFieldBase(const std::string& label, const std::string& hint, const std::string& prefixIcon, ZrValidator validator);
  void showError();
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Overlay entryOverlay_;
  Gtk::Entry entry_;
  Gtk::Label error_;
  ZrValidator validator_;
  std::optional<std::string> fixedError_;
  std::optional<std::string> validationError_;
  std::optional<std::string> shownError_;
};

class ZrTextField : public ZrFieldBase {
 public:
  explicit ZrTextField(ZrTextFieldProps props);
};

struct ZrPasswordFieldProps {
  std::string label;
  std::string hint;
  std::string prefixIcon;
  bool activatesDefault = false;
  std::vector<std::string> autofillHints;
  ZrValidator validator;
  std::string showLabel;  // accessible names of the eye button; the kit's texts when empty
  std::string hideLabel;
};

class ZrPasswordField : public ZrFieldBase {
 public:
  explicit ZrPasswordField(ZrPasswordFieldProps props);
  bool obscured() const { return obscured_; }
  void toggleObscured();
  Gtk::Button& eyeButton() { return eye_; }

 private:
  void syncEye();
  ZrPasswordFieldProps props_;
  bool obscured_ = true;
  Gtk::Button eye_;
};

}  // namespace sorvani::app
