#pragma once

#include <gtkmm.h>

namespace sorvani::app {

// The form pane of the wide layout: centred, at most 520 wide.
class ZrAuthSplitRightPane : public Gtk::Bin {
 public:
  explicit ZrAuthSplitRightPane(Gtk::Widget* child = nullptr);
  void setContent(Gtk::Widget* child);

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Gtk::ScrolledWindow scroll_;
  Gtk::Box outer_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box center_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Widget* content_ = nullptr;
};

}  // namespace sorvani::app
