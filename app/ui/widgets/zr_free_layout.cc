/*
 * Stacks children freely, each at the rectangle its own function returns. The functions run for
 * visible children at every allocation, so positions can follow the size of the container; its
 * requested size comes from setMinSize() alone and the children have no say in it.
 */
#include "app/ui/widgets/zr_free_layout.h"

#include <algorithm>
#include <cmath>

namespace sorvani::app {

ZrFreeLayout::ZrFreeLayout() { set_has_window(false); }
ZrFreeLayout::~ZrFreeLayout() {
  for (auto& [w, p] : children_) w->unparent();
}

void ZrFreeLayout::put(Gtk::Widget& child, Place place) {
  children_.emplace_back(&child, std::move(place));
  child.set_parent(*this);
  queue_resize();
}

void ZrFreeLayout::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  // A callback that removes its child changes children_, so the loop needs a copy.
  auto copy = children_;
  for (auto& [w, p] : copy) callback(w->gobj(), data);
}

void ZrFreeLayout::on_add(Gtk::Widget* child) {
  // A child added without a place function covers the whole allocation.
  put(*child, [](const Gtk::Allocation& a, Gtk::Widget&) {
    return Gdk::Rectangle(a.get_x(), a.get_y(), a.get_width(), a.get_height());
  });
}

void ZrFreeLayout::on_remove(Gtk::Widget* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](auto& p) { return p.first == child; });
  if (it == children_.end()) return;
  child->unparent();
  children_.erase(it);
  queue_resize();
}

void ZrFreeLayout::get_preferred_width_vfunc(int& minimum, int& natural) const { minimum = natural = minW_; }

void ZrFreeLayout::get_preferred_height_vfunc(int& minimum, int& natural) const { minimum = natural = minH_; }

void ZrFreeLayout::on_size_allocate(Gtk::Allocation& a) {
  set_allocation(a);
  for (auto& [w, place] : children_) {
    if (!w->get_visible()) continue;
    int m, n;
    w->get_preferred_width(m, n);  // GTK wants a size request before an allocation
    w->get_preferred_height(m, n);
    Gdk::Rectangle r = place(a, *w);
    // Zero or negative sizes from the function are raised to 1.
    Gtk::Allocation ca(r.get_x(), r.get_y(), std::max(1, r.get_width()), std::max(1, r.get_height()));
    w->size_allocate(ca);
  }
}

}  // namespace sorvani::app
