#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <gtkmm.h>

namespace sorvani::app {

// A box that lays its children over each other with explicit positions: each child gets a
// rectangle from `place(allocation)` when it is added.
class ZrFreeLayout : public Gtk::Container {
 public:
  using Place = std::function<Gdk::Rectangle(const Gtk::Allocation&, Gtk::Widget&)>;
  ZrFreeLayout();
  ~ZrFreeLayout() override;
  void put(Gtk::Widget& child, Place place);
  void setMinSize(int w, int h) {
    minW_ = w;
    minH_ = h;
    queue_resize();
  }

 protected:
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  GType child_type_vfunc() const override { return Gtk::Widget::get_type(); }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  std::vector<std::pair<Gtk::Widget*, Place>> children_;
  int minW_ = 0, minH_ = 0;
};

}  // namespace sorvani::app
