/*
 * Wraps one child in a scroller that moves only vertically; the padding becomes the child's own
 * margins, so it scrolls with the content.
 */
#include "app/ui/widgets/zr_scrollable_content.h"

namespace sorvani::app {

ZrScrollableContent::ZrScrollableContent(Gtk::Widget& child, int padding) {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_overlay_scrolling(false);  // the bar stays visible
  set_kinetic_scrolling(true);
  child.set_margin_start(padding);
  child.set_margin_end(padding);
  child.set_margin_top(padding);
  child.set_margin_bottom(padding);
  add(child);
}

}  // namespace sorvani::app
