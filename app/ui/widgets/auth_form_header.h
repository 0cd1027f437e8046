#pragma once

#include <optional>
#include <string>

#include <gtkmm.h>

namespace sorvani::app {

// The title and subtitle over an account form; left-aligned when wide, centred when narrow.
class AuthFormHeader : public Gtk::Box {
 public:
  AuthFormHeader(const std::string& title, const std::optional<std::string>& subtitle, bool wide);
  void setWide(bool wide);

 private:
  Gtk::Label title_;
  Gtk::Label subtitle_;
};

}  // namespace sorvani::app
