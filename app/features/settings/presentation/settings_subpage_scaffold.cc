/*
 * Frames a page with two alternative headers, a bar that stays above the scroll area and a row
 * that scrolls with the content, of which one shows at a time. The constructor starts in the
 * narrow layout. Later size allocations compare the window width with the breakpoint and, when the
 * side has changed, queue setWide on the idle loop.
 */
#include "app/features/settings/presentation/settings_subpage_scaffold.h"

#include <atkmm.h>

#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/ui/shell/zr_window_commands.h"
#include "app/features/settings/presentation/settings_controls.h"
#include "app/ui/account/account_text.h"
#include "app/ui/account/accounts_environment.h"
#include "sorvani/router/router.h"
#include "sorvani/router/router_view.h"

namespace sorvani::app {

SettingsSubpageScaffold::SettingsSubpageScaffold(const std::string& name, const std::string& title)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  set_name(name);
  get_style_context()->add_class("settings-page");
  appBar_.set_margin_start(8);
  appBar_.set_margin_end(8);
  appBar_.set_margin_top(8);
  appBar_.set_margin_bottom(8);
  appBar_.pack_start(*settingsBackArrow(name + "-back"), Gtk::PACK_SHRINK);
  auto* t1 = Gtk::make_managed<Gtk::Label>(title);
  t1->get_style_context()->add_class("settings-tile-title");
  appBar_.pack_start(*t1, Gtk::PACK_SHRINK);
  backRow_.pack_start(*settingsBackArrow(name + "-back-wide"), Gtk::PACK_SHRINK);
  auto* t2 = Gtk::make_managed<Gtk::Label>(title);
  t2->get_style_context()->add_class("settings-subpage-title");
  backRow_.pack_start(*t2, Gtk::PACK_SHRINK);
  backRow_.set_margin_bottom(16);
  content_.set_margin_start(16);
  content_.set_margin_end(16);
  content_.set_margin_top(16);
  content_.set_margin_bottom(16);
  content_.pack_start(backRow_, Gtk::PACK_SHRINK);
  content_.pack_start(body_, Gtk::PACK_SHRINK);
  column_.add(content_);
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll_.add(column_);
  scroll_.set_vexpand(true);
  pack_start(appBar_, Gtk::PACK_SHRINK);
  pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
  show_all_children();
  // Follows show_all_children, so the headers' own children are already visible; from now on an
  // outer show_all can't bring back the header that setWide hid.
  appBar_.set_no_show_all(true);
  backRow_.set_no_show_all(true);
  setWide(false);
}

void SettingsSubpageScaffold::setWide(bool wide) {
  appBar_.set_visible(!wide);
  backRow_.set_visible(wide);
}

void SettingsSubpageScaffold::on_size_allocate(Gtk::Allocation& a) {
  Gtk::Box::on_size_allocate(a);
  auto* top = get_toplevel();
  int width = top ? top->get_allocated_width() : a.get_width();
  int wide = width >= ResponsiveBreakpoints::wideForm ? 1 : 0;
  // wideState_ starts at -1, so the first allocation gets through whichever form applies; further
  // sizes on the same side stop here.
  if (wide == wideState_) return;
  wideState_ = wide;
  // Toggling visibility during allocation would ask for another resize inside this one, so it
  // waits for idle, where the token is tested because the box may be gone.
  Glib::signal_idle().connect_once([this, wide, alive = alive_.token()] {
    if (alive) setWide(wide == 1);
  });
}

}  // namespace sorvani::app
