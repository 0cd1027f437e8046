#pragma once

#include <functional>
#include <string>

#include <gtkmm.h>

#include "app/ui/widgets/auth_button.h"
#include "app/ui/widgets/max_width_bin.h"

namespace sorvani::app {

// A small link under a field, at the end of the line.
class AuthFormFieldLink : public MaxWidthBin {
 public:
  AuthFormFieldLink(const std::string& name, const std::string& label, std::function<void()> action);
  AuthButton& button() { return button_; }

 private:
  AuthButton button_;
};

}  // namespace sorvani::app
