#include "app/features/settings/presentation/settings_controls.h"

#include <atkmm.h>

#include "app/core/constants/responsive_breakpoints.h"
#include "app/core/shell/zr_window_commands.h"
#include "app/shared/account/accounts_environment.h"
#include "app/shared/account/account_text.h"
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

SettingsNavigationTile::SettingsNavigationTile(const std::string& name, const std::string& icon,
                                               const std::string& title, const std::string& subtitle,
                                               const std::string& trailing, std::function<void()> onTap) {
  set_name(name);
  set_relief(Gtk::RELIEF_NONE);
  get_style_context()->add_class("settings-tile");
  icon_.set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  icon_.set_pixel_size(20);
  icon_.set_size_request(24, -1);
  title_.set_text(title);
  title_.set_xalign(0);
  title_.get_style_context()->add_class("settings-tile-title");
  texts_.pack_start(title_, Gtk::PACK_SHRINK);
  subtitle_.set_text(subtitle);
  subtitle_.set_xalign(0);
  subtitle_.set_line_wrap(true);
  subtitle_.set_name(name + "-subtitle");
  subtitle_.get_style_context()->add_class("settings-tile-subtitle");
  if (!subtitle.empty()) texts_.pack_start(subtitle_, Gtk::PACK_SHRINK);
  trailing_.set_text(trailing);
  trailing_.set_name(name + "-trailing");
  trailing_.get_style_context()->add_class("settings-tile-trailing");
  row_.pack_start(icon_, Gtk::PACK_SHRINK);
  row_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
  row_.pack_start(trailing_, Gtk::PACK_SHRINK);
  add(row_);
  if (auto a = get_accessible()) a->set_name(title);
  signal_clicked().connect([onTap] { onTap(); });
  show_all_children();
}

SettingsSwitchTile::SettingsSwitchTile(const std::string& name, const std::string& icon, const std::string& title,
                                       const std::string& subtitle, bool value, std::function<void(bool)> onChange)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12) {
  get_style_context()->add_class("settings-tile");
  icon_.set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  icon_.set_pixel_size(20);
  icon_.set_size_request(24, -1);
  title_.set_text(title);
  title_.set_xalign(0);
  title_.get_style_context()->add_class("settings-tile-title");
  texts_.pack_start(title_, Gtk::PACK_SHRINK);
  if (!subtitle.empty()) {
    subtitle_.set_text(subtitle);
    subtitle_.set_xalign(0);
    subtitle_.set_line_wrap(true);
    subtitle_.get_style_context()->add_class("settings-tile-subtitle");
    texts_.pack_start(subtitle_, Gtk::PACK_SHRINK);
  }
  switch_.set_name(name);
  switch_.set_active(value);
  switch_.set_valign(Gtk::ALIGN_CENTER);
  if (auto a = switch_.get_accessible()) a->set_name(title);
  // state-set: the switch moves when the owner publishes the new value, not before.
  switch_.signal_state_set().connect(
      [onChange](bool state) {
        onChange(state);
        return true;
      },
      false);
  pack_start(icon_, Gtk::PACK_SHRINK);
  pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(switch_, Gtk::PACK_SHRINK);
  show_all_children();
}

Gtk::Widget* settingsGroup(const std::vector<Gtk::Widget*>& entries) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  box->get_style_context()->add_class("settings-group");
  box->set_margin_start(16);
  box->set_margin_end(16);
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
    b->signal_clicked().connect([i, onPick, close] {
      close();
      onPick(i);
    });
    list->pack_start(*b, Gtk::PACK_SHRINK);
    buttons.push_back(b);
  }
  scrim->signal_button_press_event().connect([close](GdkEventButton*) {
    close();
    return true;
  });
  zrOnCommand(*scrim, ZrCommand::closeSheet, close);
  overlay->add_overlay(*scrim);
  scrim->show_all();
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
      if (!r->pop()) r->goNamed("reglages");
    }
  });
  return b;
}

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
  if (wide == wideState_) return;
  wideState_ = wide;
  Glib::signal_idle().connect_once([this, wide, alive = alive_.token()] {
    if (alive) setWide(wide == 1);
  });
}

}  // namespace sorvani::app
