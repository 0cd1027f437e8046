/*
 * Places two children in one row without a window of its own. widths() does the splitting for both
 * the height request and the allocation, so the children's heights are measured at the widths they
 * later get. The constructor parents the children itself, so on_remove() and the destructor have
 * to unparent them.
 */
#include "app/features/home/presentation/home_ratio_row.h"

#include <algorithm>

namespace sorvani::app {

HomeRatioRow::HomeRatioRow(Gtk::Widget& first, double firstFlex, Gtk::Widget& second, double secondFlex, int gap)
    : gap_(gap) {
  set_has_window(false);
  children_ = {{&first, firstFlex}, {&second, secondFlex}};
  first.set_parent(*this);
  second.set_parent(*this);
}

HomeRatioRow::~HomeRatioRow() {
  for (auto& c : children_) c.first->unparent();
}

void HomeRatioRow::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  // A callback may remove a child, for example when the row is destroyed, and on_remove() then
  // changes children_ during the loop; the copy keeps the iteration valid.
  auto copy = children_;
  for (auto& c : copy) callback(c.first->gobj(), data);
}

void HomeRatioRow::on_remove(Gtk::Widget* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.first == child; });
  if (it == children_.end()) return;
  child->unparent();
  children_.erase(it);
  queue_resize();
}

// The first width is rounded down and the second takes the rest, so no pixel is lost: 500 with a
// gap of 16 and flexes 155 and 100 gives 294 and 190. A child left alone gets the full width.
std::pair<int, int> HomeRatioRow::widths(int total) const {
  int usable = std::max(0, total - (children_.size() > 1 ? gap_ : 0));
  double flex = 0;
  for (const auto& c : children_) flex += c.second;
  if (children_.size() < 2 || flex <= 0) return {usable, 0};
  int a = static_cast<int>(usable * children_[0].second / flex);
  return {a, usable - a};
}

void HomeRatioRow::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = children_.size() > 1 ? gap_ : 0;
  for (const auto& c : children_) {
    int m = 0, n = 0;
    c.first->get_preferred_width(m, n);
    minimum += m;
    natural += n;
  }
}

void HomeRatioRow::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int m = 0, n = 0;
  get_preferred_width_vfunc(m, n);
  get_preferred_height_for_width_vfunc(n, minimum, natural);
}

void HomeRatioRow::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  auto [a, b] = widths(width);
  minimum = natural = 0;
  for (std::size_t i = 0; i < children_.size(); ++i) {
    int m = 0, n = 0;
    children_[i].first->get_preferred_height_for_width(i == 0 ? a : b, m, n);
    minimum = std::max(minimum, m);
    natural = std::max(natural, n);
  }
}

void HomeRatioRow::on_size_allocate(Gtk::Allocation& alloc) {
  set_allocation(alloc);
  auto [a, b] = widths(alloc.get_width());
  bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
  int x = alloc.get_x();
  for (std::size_t i = 0; i < children_.size(); ++i) {
    int w = i == 0 ? a : b;
    // Right to left, the offset is mirrored: in a row 500 wide at x = 0, the first child (294)
    // starts at 206 and the second (190) at 0.
    int left = rtl ? alloc.get_x() + alloc.get_width() - (x - alloc.get_x()) - w : x;
    Gtk::Allocation c(left, alloc.get_y(), w, alloc.get_height());
    children_[i].first->size_allocate(c);
    x += w + gap_;
  }
}

}  // namespace sorvani::app
