#pragma once

#include <functional>
#include <string>

#include <gtkmm.h>

#include "app/ui/widgets/auth_button.h"

namespace sorvani::app {

// A prompt and the link beside it under an account form: at the start when wide, centred
// when narrow.
class AuthFormAccountPrompt : public Gtk::Box {
 public:
  AuthFormAccountPrompt(const std::string& prompt, const std::string& linkName, const std::string& linkLabel,
                        std::function<void()> action, bool wide);
  void setWide(bool wide);
  AuthButton& link() { return link_; }

 private:
  Gtk::Label prompt_;
  AuthButton link_;
};

}  // namespace sorvani::app
