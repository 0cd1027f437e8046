#pragma once

#include <gtkmm.h>

namespace sorvani::app {

// Gives its child at most `maxWidth` (centred, or at the start), and reports a natural
// width of min(maxWidth, child's natural).
class ZrConstrainedBox : public Gtk::Bin {
 public:
  explicit ZrConstrainedBox(double maxWidth, Gtk::Align align = Gtk::ALIGN_CENTER);
  void setMaxWidth(double w);
  double maxWidth() const { return maxWidth_; }

 protected:
  // Height for width: the child's wrapped texts get the height of the width they are given.
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  double maxWidth_;
  Gtk::Align align_;
};

}  // namespace sorvani::app
