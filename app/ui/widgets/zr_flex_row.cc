/*
 * Lays children side by side in widths proportional to their flex factors. Measuring the height
 * for a width and allocating both take their widths from spans(), so wrapped text is measured at
 * the width it later gets. The row holds plain pointers in children_ and parents the widgets
 * itself, so adding, removing and destroying must keep the list and the parent links in step.
 */
#include "app/ui/widgets/zr_flex_row.h"

#include <algorithm>
#include <cmath>

namespace sorvani::app {

ZrFlexRow::ZrFlexRow() { set_has_window(false); }
ZrFlexRow::~ZrFlexRow() {
  for (auto& [w, f] : children_) w->unparent();
}

void ZrFlexRow::append(Gtk::Widget& child, double flex) {
  children_.emplace_back(&child, flex);
  child.set_parent(*this);
  queue_resize();
}

void ZrFlexRow::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  // The callback may remove the child it is given, which erases from children_, so the loop walks
  // a copy.
  auto copy = children_;
  for (auto& [w, f] : copy) callback(w->gobj(), data);
}

void ZrFlexRow::on_add(Gtk::Widget* child) { append(*child, 1); }

void ZrFlexRow::on_remove(Gtk::Widget* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](auto& p) { return p.first == child; });
  if (it == children_.end()) return;
  bool visible = child->get_visible();
  child->unparent();
  children_.erase(it);
  if (visible) queue_resize();
}

void ZrFlexRow::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  for (auto& [w, f] : children_) {
    int m = 0, n = 0;
    w->get_preferred_width(m, n);
    minimum += m;
    natural += n;
  }
}

void ZrFlexRow::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  for (auto& [w, f] : children_) {
    int m = 0, n = 0;
    w->get_preferred_height(m, n);
    minimum = std::max(minimum, m);
    natural = std::max(natural, n);
  }
}

std::vector<std::pair<int, int>> ZrFlexRow::spans(int x0, int width) const {
  std::vector<std::pair<int, int>> out;
  double total = 0;
  for (auto& [w, f] : children_) total += f;
  // No positive total means no shares: the result is empty and the callers then skip the children.
  if (total <= 0) return out;
  double x = x0;
  for (std::size_t i = 0; i < children_.size(); ++i) {
    double share = width * children_[i].second / total;
    int left = static_cast<int>(std::lround(x));
    // Edges are rounded, not widths, so neighbours meet without gaps: three equal children in 100
    // get 33, 34 and 33. The last edge is fixed to the row's end.
    int right = i + 1 == children_.size() ? x0 + width : static_cast<int>(std::lround(x + share));
    out.emplace_back(left, std::max(0, right - left));
    x += share;
  }
  return out;
}

void ZrFlexRow::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  minimum = natural = 0;
  auto s = spans(0, width);
  for (std::size_t i = 0; i < s.size(); ++i) {
    int m = 0, n = 0;
    children_[i].first->get_preferred_height_for_width(s[i].second, m, n);
    minimum = std::max(minimum, m);
    natural = std::max(natural, n);
  }
}

void ZrFlexRow::on_size_allocate(Gtk::Allocation& a) {
  set_allocation(a);
  auto s = spans(a.get_x(), a.get_width());
  for (std::size_t i = 0; i < s.size(); ++i) {
    Gtk::Allocation ca(s[i].first, a.get_y(), s[i].second, a.get_height());
    children_[i].first->size_allocate(ca);
  }
}

}  // namespace sorvani::app
