/*
 * Containers that place their children by arithmetic: a width cap, a computed natural width, a
 * weighted row, free placement and a grid of equal cells. GTK first asks for preferred sizes and
 * then allocates, so measuring and allocating have to use the same sums, or children end up cut
 * off or with gaps. The containers for several children keep plain pointers: set_parent on adding
 * is matched by unparent on removal or in the destructor. Positions include the origin of the
 * container's own allocation, because these widgets have no window.
 */
#include "app/ui/widgets/zr_layout.h"

#include <algorithm>
#include <cmath>

namespace sorvani::app {

ZrConstrainedBox::ZrConstrainedBox(double maxWidth, Gtk::Align align) : maxWidth_(maxWidth), align_(align) {
  set_has_window(false);
}

void ZrConstrainedBox::setMaxWidth(double w) {
  if (w == maxWidth_) return;
  maxWidth_ = w;
  queue_resize();
}

void ZrConstrainedBox::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  const Gtk::Widget* c = get_child();
  if (!c || !c->get_visible()) return;
  c->get_preferred_width(minimum, natural);
  int cap = static_cast<int>(maxWidth_);
  minimum = std::min(minimum, cap);
  // With a cap of 600, a child asking for 200 to 900 is reported as 200 to 600.
  natural = std::min(std::max(natural, minimum), cap);
}

void ZrConstrainedBox::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  const Gtk::Widget* c = get_child();
  if (c && c->get_visible()) c->get_preferred_height(minimum, natural);
}

void ZrConstrainedBox::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  minimum = natural = 0;
  const Gtk::Widget* c = get_child();
  if (!c || !c->get_visible()) return;
  // The child will be laid out at the capped width, so its height must be asked for there: wrapped
  // text is taller at 600 than at 1000.
  c->get_preferred_height_for_width(std::min(width, static_cast<int>(maxWidth_)), minimum, natural);
}

void ZrConstrainedBox::on_size_allocate(Gtk::Allocation& a) {
  set_allocation(a);
  Gtk::Widget* c = get_child();
  if (!c || !c->get_visible()) return;
  int w = std::min(a.get_width(), static_cast<int>(maxWidth_));
  int cmin = 0, cnat = 0;
  c->get_preferred_width(cmin, cnat);
  // The cap yields to the child's minimum as far as there is room: cap 600, minimum 700 and 800
  // available give 700.
  w = std::max(w, std::min(cmin, a.get_width()));
  int x = a.get_x();
  // With 1000 available and a child of 600, centre shifts by 200 and end by 400; other alignments
  // stay at the left edge.
  if (align_ == Gtk::ALIGN_CENTER) x += (a.get_width() - w) / 2;
  else if (align_ == Gtk::ALIGN_END) x += a.get_width() - w;
  Gtk::Allocation ca(x, a.get_y(), w, a.get_height());
  c->size_allocate(ca);
}

void ZrWidthBox::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  const Gtk::Widget* c = get_child();
  if (c && c->get_visible()) c->get_preferred_width(minimum, natural);
  // A missing callback, or a negative or non-finite result, leaves the child's natural width.
  // Otherwise only the natural width changes, and never below the minimum: 80 for a child that
  // needs 120 gives 120.
  double w = width_ ? width_() : -1;
  if (std::isfinite(w) && w >= 0) natural = std::max(minimum, static_cast<int>(std::lround(w)));
}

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
  // The callback may remove the child it is given, which erases it from children_; looping over a
  // copy keeps the iteration valid.
  auto copy = children_;
  for (auto& [w, f] : copy) callback(w->gobj(), data);
}

// A child that comes through add() gets weight 1.
void ZrFlexRow::on_add(Gtk::Widget* child) { append(*child, 1); }

void ZrFlexRow::on_remove(Gtk::Widget* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](auto& p) { return p.first == child; });
  if (it == children_.end()) return;
  // Read before unparent, which may drop the last reference to the child.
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

// Splits the width by weight alone; hidden children keep their share. Edges are rounded, not
// widths, so neighbours meet exactly and the last one ends at x0 + width: 100 over three equal
// weights gives widths 33, 34 and 33.
std::vector<std::pair<int, int>> ZrFlexRow::spans(int x0, int width) const {
  std::vector<std::pair<int, int>> out;
  double total = 0;
  for (auto& [w, f] : children_) total += f;
  // With no children or no weight there are no spans, and both callers then measure or place
  // nothing.
  if (total <= 0) return out;
  double x = x0;
  for (std::size_t i = 0; i < children_.size(); ++i) {
    double share = width * children_[i].second / total;
    int left = static_cast<int>(std::lround(x));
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
  auto copy = children_;
  for (auto& [w, p] : copy) callback(w->gobj(), data);
}

// A child that comes through add() fills the whole area.
void ZrFreeLayout::on_add(Gtk::Widget* child) {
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

// The size request is fixed by minW_ and minH_; the children are not asked.
void ZrFreeLayout::get_preferred_width_vfunc(int& minimum, int& natural) const { minimum = natural = minW_; }

void ZrFreeLayout::get_preferred_height_vfunc(int& minimum, int& natural) const { minimum = natural = minH_; }

void ZrFreeLayout::on_size_allocate(Gtk::Allocation& a) {
  set_allocation(a);
  for (auto& [w, place] : children_) {
    if (!w->get_visible()) continue;
    int m, n;
    w->get_preferred_width(m, n);  // GTK wants a size request before an allocation
    w->get_preferred_height(m, n);
    // The callback runs on each allocation, so places follow a resize. Its rectangle must include
    // the origin of `a`, and sides below 1 are raised to 1.
    Gdk::Rectangle r = place(a, *w);
    Gtk::Allocation ca(r.get_x(), r.get_y(), std::max(1, r.get_width()), std::max(1, r.get_height()));
    w->size_allocate(ca);
  }
}

}  // namespace sorvani::app

namespace sorvani::app {

// At least one column, since the count is a divisor. The aspect is width over height and must be
// above zero, as it divides too.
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
  auto copy = children_;
  for (auto* w : copy) callback(w->gobj(), data);
}

void ZrAspectGrid::get_preferred_width_vfunc(int& minimum, int& natural) const {
  // Fixed widths of 60 and 200 per column, whatever the children want: 3 columns with spacing 10
  // ask for 200 and 620.
  minimum = static_cast<int>(columns_ * 60 + (columns_ - 1) * spacing_);
  natural = static_cast<int>(columns_ * 200 + (columns_ - 1) * spacing_);
}

void ZrAspectGrid::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  // Rounds up: 7 children in 3 columns take 3 rows. At width 620, spacing 10 and aspect 2, cells
  // are 200 x 100 and the height is 3 * 100 + 2 * 10 = 320.
  int rows = static_cast<int>((children_.size() + columns_ - 1) / columns_);
  double cell = (width - (columns_ - 1) * spacing_) / columns_;
  double h = rows * (cell / aspect_) + std::max(0, rows - 1) * spacing_;
  minimum = natural = std::max(0, static_cast<int>(std::ceil(h)));
}

void ZrAspectGrid::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int mw, nw;
  // With no width given, the height is the one for the natural width.
  get_preferred_width_vfunc(mw, nw);
  get_preferred_height_for_width_vfunc(nw, minimum, natural);
}

void ZrAspectGrid::on_size_allocate(Gtk::Allocation& a) {
  set_allocation(a);
  double cell = (a.get_width() - (columns_ - 1) * spacing_) / columns_;
  double cellH = cell / aspect_;
  for (std::size_t i = 0; i < children_.size(); ++i) {
    // Cells fill row by row: in 3 columns, index 4 lands in column 1 of row 1.
    int col = static_cast<int>(i % columns_), row = static_cast<int>(i / columns_);
    int m, n;
    children_[i]->get_preferred_width(m, n);
    children_[i]->get_preferred_height_for_width(static_cast<int>(cell), m, n);
    // Each position is computed from its column and row and rounded once, so rounding errors do
    // not add up across the grid.
    Gtk::Allocation ca(a.get_x() + static_cast<int>(std::lround(col * (cell + spacing_))),
                       a.get_y() + static_cast<int>(std::lround(row * (cellH + spacing_))),
                       static_cast<int>(std::lround(cell)), static_cast<int>(std::lround(cellH)));
    children_[i]->size_allocate(ca);
  }
}

}  // namespace sorvani::app
