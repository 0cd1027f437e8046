/*
 * Lays children out in rows of equal-width columns, filled left to right. Measuring and allocating
 * both pick the column count from the width plus the padding on both sides, and both take row
 * heights from rowHeights, so the height asked for matches the space used. A change to the tile
 * width or to the gap of 16 has to be made in both paths.
 */
#include "app/features/vocab/presentation/widgets/vocab_tile_grid.h"

#include <cmath>

#include "app/features/vocab/presentation/vocab_icon.h"
#include "app/features/vocab/presentation/vocab_ui.h"
#include "app/features/vocab/utils/vocab_text.h"

namespace sorvani::app {

VocabTileGrid::VocabTileGrid(double padding) : padding_(padding) {
  // Without a window of its own the grid places children in its parent's window, hence a.get_x()
  // and a.get_y() in the allocation.
  set_has_window(false);
  set_redraw_on_allocate(false);
}

VocabTileGrid::~VocabTileGrid() {
  for (auto* c : children_) c->unparent();
}

int VocabTileGrid::columnsFor(double w) { return w >= 1060 ? 3 : (w >= 720 ? 2 : 1); }

void VocabTileGrid::append(Gtk::Widget& child) {
  children_.push_back(&child);
  child.set_parent(*this);
  queue_resize();
}

void VocabTileGrid::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  // The copy keeps the loop valid when the callback removes a child and so shrinks children_.
  auto copy = children_;
  for (auto* c : copy) callback(c->gobj(), data);
}

void VocabTileGrid::on_remove(Gtk::Widget* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  // Dropped from the list before unparent, which may release the last reference to the child.
  children_.erase(it);
  child->unparent();
  queue_resize();
}

void VocabTileGrid::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 200;
  natural = 1000;
}

std::vector<int> VocabTileGrid::rowHeights(int width, int columns) const {
  // Two columns in 1000 px give (1000 - 16) / 2 = 492 each; the floor of 1 keeps very narrow
  // widths from going negative.
  const int tile = std::max(1, static_cast<int>((width - (columns - 1) * 16) / columns));
  std::vector<int> rows;
  for (std::size_t i = 0; i < children_.size(); ++i) {
    int m = 0, n = 0;
    children_[i]->get_preferred_height_for_width(tile, m, n);
    if (i % columns == 0) rows.push_back(0);
    rows.back() = std::max(rows.back(), n);
  }
  return rows;
}

void VocabTileGrid::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  auto rows = rowHeights(width, columnsFor(width + 2 * padding_));
  int h = 0;
  // The gap goes before every row but the first: rows of 120, 90 and 100 need 342.
  for (std::size_t i = 0; i < rows.size(); ++i) h += rows[i] + (i ? 16 : 0);
  minimum = natural = h;
}

void VocabTileGrid::get_preferred_height_vfunc(int& minimum, int& natural) const {
  get_preferred_height_for_width_vfunc(1000, minimum, natural);
}

void VocabTileGrid::on_size_allocate(Gtk::Allocation& a) {
  set_allocation(a);
  columns_ = columnsFor(a.get_width() + 2 * padding_);
  const int tile = std::max(1, static_cast<int>((a.get_width() - (columns_ - 1) * 16) / columns_));
  auto rows = rowHeights(a.get_width(), columns_);
  int y = a.get_y();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (int c = 0; c < columns_; ++c) {
      std::size_t i = r * columns_ + c;
      if (i >= children_.size()) break;
      // Every tile gets the full row height, so shorter ones stretch to the tallest.
      Gtk::Allocation ca(a.get_x() + c * (tile + 16), y, tile, rows[r]);
      children_[i]->size_allocate(ca);
    }
    y += rows[r] + 16;
  }
}

}  // namespace sorvani::app
