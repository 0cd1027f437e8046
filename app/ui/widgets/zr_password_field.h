#pragma once
// A password field with an eye button that shows or hides what was typed.

#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/ui/widgets/zr_field_base.h"

namespace sorvani::app {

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
