#include "app/ui/widgets/entrance_bin.h"

#include <algorithm>
#include <cmath>

namespace sorvani::app {

void EntranceBin::setProgress(double p) {
  progress_ = std::clamp(p, 0.0, 1.0);
  if (fade_ == Fade::yes) set_opacity(progress_);
  queue_resize();
}

void EntranceBin::on_size_allocate(Gtk::Allocation& a) {
  set_allocation(a);
  if (auto* c = get_child(); c && c->get_visible()) {
    Gtk::Allocation inner = a;
    inner.set_y(a.get_y() + static_cast<int>(std::lround((1 - progress_) * slideFraction_ * a.get_height())));
    c->size_allocate(inner);
    // The child is drawn where it is on its way in, also where it passes our edge.
    GdkRectangle own = *a.gobj(), child, both;
    gtk_widget_get_clip(c->gobj(), &child);
    gdk_rectangle_union(&own, &child, &both);
    gtk_widget_set_clip(GTK_WIDGET(gobj()), &both);
  }
}

}  // namespace sorvani::app
