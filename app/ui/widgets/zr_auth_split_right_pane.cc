/*
 * Scrolls a form vertically, caps it at 520 wide and centres it when it is shorter than the pane.
 * scroll_ holds outer_, which carries the margins, and outer_ holds center_, which carries the
 * minimum height. Both are brought up to date on each allocation, before the base class lays out
 * the children.
 */
#include "app/ui/widgets/zr_auth_split_right_pane.h"

#include <algorithm>

#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/ui/widgets/zr_colors.h"
#include "app/ui/widgets/zr_constrained_box.h"
#include "app/ui/widgets/zr_window_size.h"

namespace sorvani::app {

ZrAuthSplitRightPane::ZrAuthSplitRightPane(Gtk::Widget* child) {
  set_name("auth_wide_split_right");
  set_app_paintable(true);
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  add(scroll_);
  outer_.set_margin_top(48);
  outer_.set_margin_bottom(48);
  scroll_.add(outer_);
  center_.set_valign(Gtk::ALIGN_CENTER);
  center_.set_vexpand(true);
  outer_.pack_start(center_, true, true);
  if (child) setContent(child);
  show_all_children();
}

void ZrAuthSplitRightPane::setContent(Gtk::Widget* child) {
  if (content_) center_.remove(*content_);
  content_ = child;
  if (!child) return;
  auto* cap = Gtk::make_managed<ZrConstrainedBox>(520);
  cap->add(*child);
  cap->set_valign(Gtk::ALIGN_CENTER);
  center_.pack_start(*cap, true, true);
  cap->show();
  // center_ holds the cap and not the child itself, so the cap is what the next call has to
  // remove.
  content_ = cap;
}

bool ZrAuthSplitRightPane::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The background goes first, as the base class then draws the children over it.
  zrSetSource(cr, zrColorsOf(*this).surface);
  cr->paint();
  return Gtk::Bin::on_draw(cr);
}

void ZrAuthSplitRightPane::on_size_allocate(Gtk::Allocation& a) {
  int pad = static_cast<int>(responsiveHorizontalPaddingFor(zrWindowWidth(*this)));
  // A changed margin queues another layout, so it is set only when the value differs.
  if (outer_.get_margin_start() != pad) {
    outer_.set_margin_start(pad);
    outer_.set_margin_end(pad);
  }
  // Short forms sit in the middle: the content box is at least the pane minus 96 high.
  int minH = std::max(0, a.get_height() - 96);
  int rw = -1, rh = -1;
  center_.get_size_request(rw, rh);
  // The 96 is the top and bottom margin of outer_: a pane 700 high gives 604, which fills it
  // exactly with both margins.
  if (rh != minH) center_.set_size_request(-1, minH);
  Gtk::Bin::on_size_allocate(a);
}

}  // namespace sorvani::app
