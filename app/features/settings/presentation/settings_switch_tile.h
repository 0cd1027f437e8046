#pragma once
// A settings row with a switch: icon, title, subtitle.

#include <functional>
#include <string>

#include <gtkmm.h>

namespace sorvani::app {

class SettingsSwitchTile : public Gtk::Box {
 public:
  SettingsSwitchTile(const std::string& name, const std::string& icon, const std::string& title,
                     const std::string& subtitle, bool value, std::function<void(bool)> onChange);
  Gtk::Switch& toggle() { return switch_; }

 private:
  Gtk::Image icon_;
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label title_, subtitle_;
  Gtk::Switch switch_;
};

}  // namespace sorvani::app
