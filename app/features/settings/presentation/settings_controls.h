#pragma once
// The controls of the settings page and its sub-pages: section header, navigation and
// switch tiles, the group box, the sub-page frame and the two choice sheets.

#include <functional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/ui/widgets/max_width_bin.h"
#include "sorvani/async/liveness.h"

namespace sorvani::app {

class AppLocalizations;

Gtk::Widget* settingsSectionHeader(const std::string& title);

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

// Entries one under the other in a rounded box, a thin line between neighbours.
Gtk::Widget* settingsGroup(const std::vector<Gtk::Widget*>& entries);

// A modal bottom sheet of choices with a check mark on the current one, which has the
// focus. `onPick` gets the index; the sheet closes on a pick, on Escape or a press beside it.
void showSettingsChoiceSheet(Gtk::Widget& from, const std::string& name, const std::vector<std::string>& labels,
                             int current, std::function<void(int)> onPick);

// The frame of the account sub-pages: an app bar below the wide form, a back row from it on.
class SettingsSubpageScaffold : public Gtk::Box {
 public:
  SettingsSubpageScaffold(const std::string& name, const std::string& title);
  // The content column (at most 600 wide, centred, inset 16).
  Gtk::Box& body() { return body_; }

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  void setWide(bool wide);
  Gtk::Box appBar_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Box backRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::ScrolledWindow scroll_;
  MaxWidthBin column_{600};
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
  int wideState_ = -1;
  async::Liveness alive_;
};

Gtk::Button* settingsBackArrow(const std::string& name);

}  // namespace sorvani::app
