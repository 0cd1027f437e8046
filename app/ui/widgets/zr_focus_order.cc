/*
 * Replaces GTK's focus order with an explicit list. The overlay handler builds the list, content
 * first, and hands it to zrMoveFocusInOrder(), which tries the candidates until one accepts the
 * focus.
 */
#include "app/ui/widgets/zr_focus_order.h"

#include <algorithm>
#include <vector>

namespace sorvani::app {

bool zrMoveFocusInOrder(Gtk::Container& container, std::vector<Gtk::Widget*> order, Gtk::DirectionType direction) {
  if (direction == Gtk::DIR_TAB_BACKWARD) std::reverse(order.begin(), order.end());
  auto it = order.begin();
  if (auto* current = container.get_focus_child()) {
    // The search starts at the focused child itself, not after it, so the focus can first move on
    // between widgets inside that child. A focus child missing from the list means starting over.
    it = std::find(order.begin(), order.end(), current);
    if (it == order.end()) it = order.begin();
  }
  for (; it != order.end(); ++it) {
    if ((*it)->get_visible() && (*it)->is_sensitive() && (*it)->child_focus(direction)) return true;
  }
  return false;
}

void zrTabThroughOverlayInOrder(Gtk::Overlay& overlay) {
  // The handler runs before GTK's default one, so returning true keeps that from running.
  overlay.signal_focus().connect(
      [&overlay](Gtk::DirectionType direction) -> bool {
        if (direction != Gtk::DIR_TAB_FORWARD && direction != Gtk::DIR_TAB_BACKWARD) return false;  // arrows: GTK's
        std::vector<Gtk::Widget*> order;
        if (auto* content = overlay.get_child()) order.push_back(content);
        for (auto* child : overlay.get_children()) {
          if (child != overlay.get_child()) order.push_back(child);
        }
        if (zrMoveFocusInOrder(overlay, std::move(order), direction)) return true;
        // Past the last stop: the focus leaves the page, without GTK's own order taking over.
        g_signal_stop_emission_by_name(overlay.gobj(), "focus");
        return false;
      },
      /*after=*/false);
}

}  // namespace sorvani::app
