/*
 * Builds the two pages the route table can show without any feature code. The placeholder prints
 * the route name, the location and the values in PageArgs, which makes the table's parsing visible
 * on screen. The back page holds one button that navigates by route name through the root router.
 */
#include "app/ui/router/route_fallback_pages.h"

#include <gtkmm.h>

#include "app/ui/router/app_router.h"
#include "app/ui/router/page_registry.h"
#include "app/ui/widgets/zr_icon.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

Gtk::Widget* buildRoutePlaceholderPage(const std::string& routeName, const PageArgs& args) {
  // The page fills its place and paints the page background: nothing of the window behind
  // shows through under the text.
  auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  page->set_name("route-placeholder-" + routeName);
  zrAddClasses(*page, {"zr-page"});
  page->set_hexpand(true);
  page->set_vexpand(true);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  box->set_name("route-placeholder-content");
  page->pack_start(*box, true, true);
  box->get_style_context()->add_class("zr-route-placeholder");
  box->set_halign(Gtk::ALIGN_CENTER);
  box->set_valign(Gtk::ALIGN_CENTER);
  auto* title = Gtk::make_managed<Gtk::Label>();
  title->set_text(routeName);
  title->get_style_context()->add_class("zr-title-large");
  box->pack_start(*title, Gtk::PACK_SHRINK);
  auto* where = Gtk::make_managed<Gtk::Label>();
  where->set_text(args.state.uri);
  where->set_selectable(true);
  where->get_style_context()->add_class("zr-muted");
  box->pack_start(*where, Gtk::PACK_SHRINK);
  // Lines come out grouped as texts, optionals, flags and numbers, sorted by key within a group
  // because the maps are ordered.
  std::string details;
  for (const auto& [k, v] : args.texts) details += k + ": " + v + "\n";
  // The dash marks an absent value, so it differs from one that is present but empty.
  for (const auto& [k, v] : args.optionals) details += k + ": " + (v ? *v : std::string("\u2014")) + "\n";
  for (const auto& [k, v] : args.flags) details += k + ": " + (v ? "true" : "false") + "\n";
  for (const auto& [k, v] : args.numbers) details += k + ": " + std::to_string(v) + "\n";
  if (!details.empty()) {
    // Drops the newline after the last entry, which would otherwise show as a blank line.
    details.pop_back();
    auto* d = Gtk::make_managed<Gtk::Label>();
    d->set_text(details);  // values come from the location: never markup
    d->set_selectable(true);
    box->pack_start(*d, Gtk::PACK_SHRINK);
  }
  page->get_accessible()->set_name(routeName);
  page->show_all();
  return page;
}

Gtk::Widget* buildRouteBackPage(const std::string& hubRouteName) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  box->set_name("route-back-page");
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_name("route-back-button");
  zrAddClasses(*button, {"zr-flat", "zr-icon-button"});
  button->set_halign(Gtk::ALIGN_CENTER);
  button->set_valign(Gtk::ALIGN_CENTER);
  button->set_vexpand(true);
  ZrIconProps props;
  props.icon = "zr-arrow-back-symbolic";
  props.size = 24;
  auto* icon = Gtk::make_managed<ZrIcon>(props);
  button->add(*icon);
  // The button has only an icon, so this name is what a screen reader can announce.
  button->get_accessible()->set_name(zrText("shellBack"));
  button->signal_clicked().connect([hubRouteName] {
    // The router is looked up at click time, not stored, so the button follows a rebuilt router
    // and does nothing when there is no root view.
    if (auto* r = rootRouter()) r->goNamed(hubRouteName);
  });
  box->pack_start(*button, true, true);
  box->show_all();
  return box;
}

}  // namespace sorvani::app
