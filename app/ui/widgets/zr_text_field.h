#pragma once
// A labelled text field with validation.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/ui/widgets/zr_field_base.h"

namespace sorvani::app {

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

class ZrTextField : public ZrFieldBase {
 public:
  explicit ZrTextField(ZrTextFieldProps props);
};

}  // namespace sorvani::app
