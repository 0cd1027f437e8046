/*
 * Lays out one row of icon, texts and switch, and reports toggles through onChange without
 * applying them to the switch state itself. The owner holds the value and can write it back
 * through toggle().
 */
#include "app/features/settings/presentation/settings_switch_tile.h"

#include <atkmm.h>

#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/ui/shell/zr_window_commands.h"
#include "app/ui/account/account_text.h"
#include "app/ui/account/accounts_environment.h"
#include "sorvani/router/router.h"
#include "sorvani/router/router_view.h"

namespace sorvani::app {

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
  // Without a subtitle the label is never packed, so the text column keeps no gap for it.
  if (!subtitle.empty()) {
    subtitle_.set_text(subtitle);
    subtitle_.set_xalign(0);
    subtitle_.set_line_wrap(true);
    subtitle_.get_style_context()->add_class("settings-tile-subtitle");
    texts_.pack_start(subtitle_, Gtk::PACK_SHRINK);
  }
  switch_.set_name(name);
  // Set before the handler is connected, so the initial value doesn't call onChange.
  switch_.set_active(value);
  switch_.set_valign(Gtk::ALIGN_CENTER);
  if (auto a = switch_.get_accessible()) a->set_name(title);
  // state-set: the switch moves when the owner publishes the new value, not before.
  switch_.signal_state_set().connect(
      [onChange](bool state) {
        onChange(state);
        // True stops GTK's default handler, which would set the state to match at once; passing
        // false for "after" makes this handler run ahead of it.
        return true;
      },
      false);
  pack_start(icon_, Gtk::PACK_SHRINK);
  pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(switch_, Gtk::PACK_SHRINK);
  show_all_children();
}

}  // namespace sorvani::app
