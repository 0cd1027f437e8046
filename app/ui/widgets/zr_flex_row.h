#pragma once

#include <utility>
#include <vector>

#include <gtkmm.h>

namespace sorvani::app {

// A horizontal row that gives children shares by flex factors (5 : 6 ...).
class ZrFlexRow : public Gtk::Container {
 public:
  ZrFlexRow();
  ~ZrFlexRow() override;
  void append(Gtk::Widget& child, double flex);

 protected:
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  GType child_type_vfunc() const override { return Gtk::Widget::get_type(); }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  // Each child at the width its share of `width` gives it, as allocated: a child whose text
  // wraps is neither measured at its narrowest nor given a height for another width.
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  // Each child's left edge and width in a row of `width` from `x0`, by its flex.
  std::vector<std::pair<int, int>> spans(int x0, int width) const;
  std::vector<std::pair<Gtk::Widget*, double>> children_;
};

}  // namespace sorvani::app
