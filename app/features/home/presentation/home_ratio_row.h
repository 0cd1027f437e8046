#pragma once

#include <utility>
#include <vector>

#include <gtkmm.h>

namespace sorvani::app {

// Two children side by side with widths in a ratio and a gap, both as high as the higher
// one (height for width).
class HomeRatioRow : public Gtk::Container {
 public:
  HomeRatioRow(Gtk::Widget& first, double firstFlex, Gtk::Widget& second, double secondFlex, int gap);
  ~HomeRatioRow() override;

 protected:
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget*) override {}
  void on_remove(Gtk::Widget* child) override;
  GType child_type_vfunc() const override { return G_TYPE_NONE; }
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  std::pair<int, int> widths(int total) const;
  std::vector<std::pair<Gtk::Widget*, double>> children_;
  int gap_;
};

}  // namespace sorvani::app
