/*
 * Replaces the child's natural width with a computed one, without going below the child's minimum.
 */
#include "app/ui/widgets/zr_width_box.h"

#include <algorithm>
#include <cmath>

namespace sorvani::app {

void ZrWidthBox::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  const Gtk::Widget* c = get_child();
  if (c && c->get_visible()) c->get_preferred_width(minimum, natural);
  double w = width_ ? width_() : -1;
  // A negative or non-finite width keeps the child's natural one; 50 with a minimum of 80 gives
  // 80.
  if (std::isfinite(w) && w >= 0) natural = std::max(minimum, static_cast<int>(std::lround(w)));
}

}  // namespace sorvani::app
