/*
 * Places children in equal cells, row by row in the order they were appended. Measuring and
 * allocating derive the cell from the width with the same formula, so the height asked for matches
 * the rows laid out later. children_ is the one list behind drawing order, removal and teardown.
 */
#include "app/ui/widgets/zr_aspect_grid.h"

#include <algorithm>
#include <cmath>

namespace sorvani::app {

// At least one column, because columns_ is a divisor below; aspect is one too and must be
// positive.
ZrAspectGrid::ZrAspectGrid(int columns, double spacing, double aspect)
    : columns_(std::max(1, columns)), spacing_(spacing), aspect_(aspect) {
  set_has_window(false);
}

ZrAspectGrid::~ZrAspectGrid() {
  for (auto* w : children_) w->unparent();
}

void ZrAspectGrid::append(Gtk::Widget& child) {
  children_.push_back(&child);
  child.set_parent(*this);
  queue_resize();
}

void ZrAspectGrid::on_remove(Gtk::Widget* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  child->unparent();
  children_.erase(it);
  queue_resize();
}

void ZrAspectGrid::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  // The callback may remove the child it is given, which erases from children_ through
  // on_remove(); looping over a copy keeps the iteration valid.
  auto copy = children_;
  for (auto* w : copy) callback(w->gobj(), data);
}

void ZrAspectGrid::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = static_cast<int>(columns_ * 60 + (columns_ - 1) * spacing_);
  natural = static_cast<int>(columns_ * 200 + (columns_ - 1) * spacing_);
}

void ZrAspectGrid::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  // Rounds up: 7 children in 3 columns give (7 + 2) / 3 = 3 rows, and no children give 0.
  int rows = static_cast<int>((children_.size() + columns_ - 1) / columns_);
  double cell = (width - (columns_ - 1) * spacing_) / columns_;
  // At width 620 with 3 columns, spacing 10 and aspect 2, a cell is 200 x 100; 3 rows need 300 +
  // 20 = 320.
  double h = rows * (cell / aspect_) + std::max(0, rows - 1) * spacing_;
  minimum = natural = std::max(0, static_cast<int>(std::ceil(h)));
}

void ZrAspectGrid::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int mw, nw;
  get_preferred_width_vfunc(mw, nw);
  get_preferred_height_for_width_vfunc(nw, minimum, natural);
}

void ZrAspectGrid::on_size_allocate(Gtk::Allocation& a) {
  set_allocation(a);
  double cell = (a.get_width() - (columns_ - 1) * spacing_) / columns_;
  double cellH = cell / aspect_;
  for (std::size_t i = 0; i < children_.size(); ++i) {
    int col = static_cast<int>(i % columns_), row = static_cast<int>(i / columns_);
    int m, n;
    // The results are dropped: GTK expects a widget to be measured before it is allocated and
    // warns otherwise.
    children_[i]->get_preferred_width(m, n);
    children_[i]->get_preferred_height_for_width(static_cast<int>(cell), m, n);
    // Each offset is rounded from the exact position, so errors do not add up: cells 100.33 wide
    // with spacing 10 start at 0, 110 and 221.
    Gtk::Allocation ca(a.get_x() + static_cast<int>(std::lround(col * (cell + spacing_))),
                       a.get_y() + static_cast<int>(std::lround(row * (cellH + spacing_))),
                       static_cast<int>(std::lround(cell)), static_cast<int>(std::lround(cellH)));
    children_[i]->size_allocate(ca);
  }
}

}  // namespace sorvani::app
