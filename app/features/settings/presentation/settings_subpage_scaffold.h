#pragma once
// The frame of the account sub-pages: an app bar below the wide form, a back row from it on.

#include <functional>
#include <string>

#include <gtkmm.h>

#include "app/ui/widgets/max_width_bin.h"
#include "sorvani/async/liveness.h"

namespace sorvani::app {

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

}  // namespace sorvani::app
