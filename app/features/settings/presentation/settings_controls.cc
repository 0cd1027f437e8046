/*
 * Provides the building blocks that settings pages share: headers, groups, a modal choice sheet
 * and a back arrow. They are free functions that return managed widgets, which belong to the
 * container they are added to. The sheet instead puts itself into an overlay, and its ways of
 * closing all go through one shared close function.
 */
#include "app/features/settings/presentation/settings_controls.h"

#include <atkmm.h>

#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/ui/shell/zr_window_commands.h"
#include "app/ui/widgets/max_width_bin.h"
#include "app/ui/account/accounts_environment.h"
#include "app/ui/account/account_text.h"
#include "sorvani/router/router.h"
#include "sorvani/router/router_view.h"

namespace sorvani::app {

Gtk::Widget* settingsSectionHeader(const std::string& title) {
  auto* l = Gtk::make_managed<Gtk::Label>(toUpperText(title));
  l->set_xalign(0);
  l->get_style_context()->add_class("settings-section-header");
  l->set_margin_start(16);
  l->set_margin_end(16);
  l->set_margin_top(16);
  l->set_margin_bottom(8);
  return l;
}

Gtk::Widget* settingsGroup(const std::vector<Gtk::Widget*>& entries) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  box->get_style_context()->add_class("settings-group");
  box->set_margin_start(16);
  box->set_margin_end(16);
  // The separator goes before each entry except the first, so five entries get four lines and an
  // empty list gives an empty box.
  bool first = true;
  for (auto* e : entries) {
    if (!first) box->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    first = false;
    box->pack_start(*e, Gtk::PACK_SHRINK);
  }
  return box;
}

void showSettingsChoiceSheet(Gtk::Widget& from, const std::string& name, const std::vector<std::string>& labels,
                             int current, std::function<void(int)> onPick) {
  // A bottom sheet in the root overlay: a scrim over the page that closes it when pressed,
  // and the list of choices anchored at the bottom.
  auto* root = router::RouterView::root();
  Gtk::Overlay* overlay = root;
  // Without a root router view the window itself may serve, if it is an overlay. With neither, no
  // sheet opens and onPick is not called.
  if (!overlay) overlay = dynamic_cast<Gtk::Overlay*>(from.get_toplevel());
  if (!overlay) return;
  auto* scrim = Gtk::make_managed<Gtk::EventBox>();
  scrim->set_name(name);
  scrim->get_style_context()->add_class("settings-sheet-scrim");
  scrim->set_halign(Gtk::ALIGN_FILL);
  scrim->set_valign(Gtk::ALIGN_FILL);
  auto* panel = Gtk::make_managed<MaxWidthBin>(600);
  panel->set_valign(Gtk::ALIGN_END);
  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  list->get_style_context()->add_class("settings-sheet");
  panel->add(*list);
  scrim->add(*panel);

  // Every copy of the close function shares this flag. The first call removes the scrim, and later
  // ones return before they touch a widget that no longer exists.
  auto closed = std::make_shared<bool>(false);
  Gtk::Widget* returnFocus = &from;
  auto fromAlive = std::make_shared<bool>(true);
  from.add_destroy_notify_callback(fromAlive.get(), [](void* p) -> void* {
    *static_cast<bool*>(p) = false;
    return nullptr;
  });
  auto close = [overlay, scrim, closed, returnFocus, fromAlive] {
    if (*closed) return;
    *closed = true;
    static_cast<Gtk::Container*>(overlay)->remove(*scrim);  // managed: destroyed here
    if (*fromAlive) returnFocus->grab_focus();
  };
  std::vector<Gtk::Button*> buttons;
  for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_name(name + "-" + std::to_string(i));
    b->set_relief(Gtk::RELIEF_NONE);
    b->get_style_context()->add_class("settings-tile");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* l = Gtk::make_managed<Gtk::Label>(labels[i]);
    l->set_xalign(0);
    row->pack_start(*l, Gtk::PACK_EXPAND_WIDGET);
    if (i == current) {
      auto* check = Gtk::make_managed<Gtk::Image>();
      check->set_from_icon_name("object-select-symbolic", Gtk::ICON_SIZE_BUTTON);
      row->pack_start(*check, Gtk::PACK_SHRINK);
    }
    b->add(*row);
    if (auto a = b->get_accessible()) a->set_name(labels[i]);
    // The sheet is taken down before onPick runs, so whatever the pick changes starts with the
    // sheet already gone.
    b->signal_clicked().connect([i, onPick, close] {
      close();
      onPick(i);
    });
    list->pack_start(*b, Gtk::PACK_SHRINK);
    buttons.push_back(b);
  }
  // Returning true ends the event here, so the press does not travel on to the widgets around the
  // scrim.
  scrim->signal_button_press_event().connect([close](GdkEventButton*) {
    close();
    return true;
  });
  zrOnCommand(*scrim, ZrCommand::closeSheet, close);
  overlay->add_overlay(*scrim);
  scrim->show_all();
  // A current outside the list falls back to the first choice: with three labels, both -1 and 3
  // give 0. An empty list moves no focus. The sheet has to be in the overlay and shown before a
  // button can take the focus.
  int focusIndex = current >= 0 && current < static_cast<int>(buttons.size()) ? current : 0;
  if (!buttons.empty()) buttons[focusIndex]->grab_focus();
}

Gtk::Button* settingsBackArrow(const std::string& name) {
  auto* b = Gtk::make_managed<Gtk::Button>();
  b->set_name(name);
  b->set_relief(Gtk::RELIEF_NONE);
  b->set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
  if (auto a = b->get_accessible()) a->set_name("Back");
  b->signal_clicked().connect([] {
    if (auto* r = AccountsEnvironment::router()) {
      // When pop() reports that it did not go back, the arrow leads to the settings page instead.
      // Without a router the click does nothing.
      if (!r->pop()) r->goNamed("reglages");
    }
  });
  return b;
}

}  // namespace sorvani::app
