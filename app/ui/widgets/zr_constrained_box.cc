/*
 * Holds one child and limits its width, placing it at the start, centre or end of any spare room.
 * Measuring and allocating apply the same cap, so the height requested matches the width at which
 * the child is normally laid out.
 */
#include "app/ui/widgets/zr_constrained_box.h"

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
  // The cast drops fractions, so 400.9 caps at 400. Minimum and natural are both capped: a child
  // asking for 450 and 600 is reported as 400 and 400.
  int cap = static_cast<int>(maxWidth_);
  minimum = std::min(minimum, cap);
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
  // A wrapping child offered 1000 under a cap of 400 must be measured at 400, or its height would
  // be too small for the extra lines.
  c->get_preferred_height_for_width(std::min(width, static_cast<int>(maxWidth_)), minimum, natural);
}

void ZrConstrainedBox::on_size_allocate(Gtk::Allocation& a) {
  set_allocation(a);
  Gtk::Widget* c = get_child();
  if (!c || !c->get_visible()) return;
  int w = std::min(a.get_width(), static_cast<int>(maxWidth_));
  int cmin = 0, cnat = 0;
  c->get_preferred_width(cmin, cnat);
  // The child's minimum wins over the cap where the allocation allows: with a cap of 400 and a
  // minimum of 450, an allocation of 600 gives 450 and one of 420 gives 420.
  w = std::max(w, std::min(cmin, a.get_width()));
  int x = a.get_x();
  // For 400 in 1000, centre shifts by 300 and end by 600; other alignments stay at the start.
  if (align_ == Gtk::ALIGN_CENTER) x += (a.get_width() - w) / 2;
  else if (align_ == Gtk::ALIGN_END) x += a.get_width() - w;
  Gtk::Allocation ca(x, a.get_y(), w, a.get_height());
  c->size_allocate(ca);
}

}  // namespace sorvani::app
