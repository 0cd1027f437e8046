/*
 * Lays out a clickable settings row as a button: an icon, a title with an optional subtitle below
 * it, and a trailing text, with a click passed on to onTap.
 */
#include "app/features/settings/presentation/settings_navigation_tile.h"

#include <atkmm.h>

#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/ui/shell/zr_window_commands.h"
#include "app/ui/account/account_text.h"
#include "app/ui/account/accounts_environment.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/router/router.h"
#include "sorvani/router/router_view.h"

namespace sorvani::app {

SettingsNavigationTile::SettingsNavigationTile(const std::string& name, const std::string& icon,
                                               const std::string& title, const std::string& subtitle,
                                               const std::string& trailing, std::function<void()> onTap) {
  set_name(name);
  set_relief(Gtk::RELIEF_NONE);
  get_style_context()->add_class("settings-tile");
  icon_.set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  icon_.set_pixel_size(20);
  // A 20-pixel icon in a slot at least 24 wide keeps the titles of neighbouring tiles aligned; -1
  // leaves the height to the icon.
  icon_.set_size_request(24, -1);
  setShownText(title_, title);
  title_.set_xalign(0);
  title_.get_style_context()->add_class("settings-tile-title");
  texts_.pack_start(title_, Gtk::PACK_SHRINK);
  setShownText(subtitle_, subtitle);
  subtitle_.set_xalign(0);
  subtitle_.set_line_wrap(true);
  subtitle_.set_name(name + "-subtitle");
  subtitle_.get_style_context()->add_class("settings-tile-subtitle");
  // Left out of the box when empty, so a tile without a subtitle has no blank second line.
  if (!subtitle.empty()) texts_.pack_start(subtitle_, Gtk::PACK_SHRINK);
  trailing_.set_text(trailing);
  trailing_.set_name(name + "-trailing");
  trailing_.get_style_context()->add_class("settings-tile-trailing");
  row_.pack_start(icon_, Gtk::PACK_SHRINK);
  row_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
  row_.pack_start(trailing_, Gtk::PACK_SHRINK);
  add(row_);
  if (auto a = get_accessible()) a->set_name(shownText(title));
  // onTap is copied into the handler and has to hold a callable, as an empty std::function throws
  // when called.
  signal_clicked().connect([onTap] { onTap(); });
  show_all_children();
}

}  // namespace sorvani::app
