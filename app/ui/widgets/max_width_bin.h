/*
 * Caps the width of a single child consistently through measuring and allocation: heights are
 * asked for at the same capped width the child later receives, so wrapped text gets the height it
 * needs. Without a visible child the request is zero.
 */
#pragma once
// A bin that gives its child at most `maxWidth` of the width it gets, centred.

#include <gtkmm.h>

namespace sorvani::app {

class MaxWidthBin : public Gtk::Bin {
 public:
  explicit MaxWidthBin(int maxWidth) : maxWidth_(maxWidth) {}

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    minimum = natural = 0;
    if (auto* c = get_child(); c && c->get_visible()) {
      c->get_preferred_width(minimum, natural);
      // With a cap of 400, a child asking for 120 minimum and 600 natural reports 120 and 400.
      minimum = std::min(minimum, maxWidth_);
      natural = std::min(std::max(natural, minimum), maxWidth_);
    }
  }
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
    minimum = natural = 0;
    if (auto* c = get_child(); c && c->get_visible()) {
      c->get_preferred_height_for_width(std::min(width, maxWidth_), minimum, natural);
    }
  }
  void get_preferred_height_vfunc(int& minimum, int& natural) const override {
    // No width is known here, so the height is measured at the full cap.
    get_preferred_height_for_width_vfunc(maxWidth_, minimum, natural);
  }
  void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
    get_preferred_width_vfunc(minimum, natural);
  }
  void on_size_allocate(Gtk::Allocation& a) override {
    set_allocation(a);
    if (auto* c = get_child(); c && c->get_visible()) {
      Gtk::Allocation inner = a;
      inner.set_width(std::min(a.get_width(), maxWidth_));
      // Half of the spare width goes to the left: 1000 available with a cap of 400 shifts the
      // child by 300.
      inner.set_x(a.get_x() + (a.get_width() - inner.get_width()) / 2);
      c->size_allocate(inner);
    }
  }

 private:
  int maxWidth_;
};

}  // namespace sorvani::app
