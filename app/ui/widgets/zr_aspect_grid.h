#pragma once

#include <vector>

#include <gtkmm.h>

namespace sorvani::app {

// A grid of equal cells: `columns` per row, `spacing` between, each cell `aspect` times as
// wide as high. It is as high as its rows need (height for width).
class ZrAspectGrid : public Gtk::Container {
 public:
  ZrAspectGrid(int columns, double spacing, double aspect);
  ~ZrAspectGrid() override;
  void append(Gtk::Widget& child);
  int columns() const { return columns_; }

 protected:
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override { append(*child); }
  void on_remove(Gtk::Widget* child) override;
  GType child_type_vfunc() const override { return Gtk::Widget::get_type(); }
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  int columns_;
  double spacing_, aspect_;
  std::vector<Gtk::Widget*> children_;
};

}  // namespace sorvani::app
