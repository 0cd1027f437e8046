#pragma once
// A settings row that opens something: icon, title, subtitle and a trailing value.

#include <functional>
#include <string>

#include <gtkmm.h>

namespace sorvani::app {

class SettingsNavigationTile : public Gtk::Button {
 public:
  SettingsNavigationTile(const std::string& name, const std::string& icon, const std::string& title,
                         const std::string& subtitle, const std::string& trailing, std::function<void()> onTap);
  std::string subtitleText() const { return subtitle_.get_text(); }
  std::string trailingText() const { return trailing_.get_text(); }

 private:
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Image icon_;
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label title_, subtitle_, trailing_;
};

}  // namespace sorvani::app
