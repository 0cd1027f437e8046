/*
 * Installs one stylesheet for the sign-in forms, the welcome and settings pages and the
 * introduction. Its @zr_* colours are not defined here: GTK resolves them across the stylesheets
 * installed on the screen, so the rules follow the theme without being loaded again. The
 * introduction uses fixed colours instead and looks the same in a light and a dark theme. Pages
 * can call the function as often as they like, but it takes effect only once a screen exists.
 */
#include "app/shared/widgets/accounts_styles.h"

#include <iostream>

#include <gtkmm.h>

namespace sorvani::app {

namespace {
// The theme's named colours (@zr_*) come from the app's theme stylesheet.
constexpr const char* kCss = R"CSS(
.auth-form entry {
  border-radius: 12px;
  border: 1px solid alpha(@zr_on_surface, 0.14);
  background-color: alpha(@zr_on_surface, 0.04);
  min-height: 44px;
}
.auth-form entry:focus { border: 2px solid @zr_secondary; }
.auth-form entry.error { border-color: @zr_error; }
.auth-field-label { font-weight: 500; }
.auth-field-error { color: @zr_error; font-size: 12px; }
.auth-prompt-text { margin-right: 4px; }
.auth-form-title { color: @zr_primary; font-weight: 800; font-size: 32px; letter-spacing: -0.5px; }
.auth-form-subtitle { color: @zr_on_surface_variant; font-size: 16px; }
.auth-prompt-text { color: @zr_on_surface_variant; font-size: 16px; font-weight: 500; }
.auth-inbox-icon { color: @zr_secondary; }
button.zr-primary-button { border-radius: 16px; padding: 8px; font-weight: 600; min-height: 32px; }
button.zr-tertiary-button { font-weight: 600; color: @zr_primary; font-size: 16px; }
.welcome-slogan { color: @zr_primary; font-weight: 800; font-size: 32px; letter-spacing: -0.6px; }
.welcome-subtitle { color: @zr_on_surface; font-weight: 600; font-size: 22px; letter-spacing: -0.2px; }
.welcome-description { color: @zr_on_surface_variant; font-size: 14px; }
.welcome-description.wide { font-size: 16px; }
.settings-page { background-color: @zr_surface_container_lowest; }
.settings-upper-label { font-size: 11px; font-weight: 600; color: @zr_on_surface_variant; }
.settings-headline { font-size: 28px; font-weight: 700; }
.settings-section-header { font-size: 11px; font-weight: 500; letter-spacing: 0.88px; color: @zr_on_surface_variant; }
.settings-group { border-radius: 16px; background-color: @zr_surface; border: 1px solid @zr_outline; }
.settings-group separator { background-color: alpha(@zr_outline, 0.6); min-height: 1px; }
.settings-tile { padding: 16px; border-radius: 0; }
.settings-tile-title { font-weight: 500; }
.settings-tile-subtitle, .settings-tile-trailing, .settings-version { font-size: 12px; color: @zr_on_surface_variant; }
button.settings-sign-out { background-image: none; background-color: @zr_error_container; color: @zr_on_error_container; border-radius: 16px; min-height: 32px; padding: 8px 16px; }
.settings-sheet-scrim { background-color: alpha(black, 0.32); }
.settings-sheet { background-color: @zr_surface; border-radius: 16px 16px 0 0; padding: 8px 0 16px 0; }
.settings-subpage-title { font-size: 24px; font-weight: 700; }
.settings-intro { color: @zr_on_surface_variant; font-size: 16px; }
.app-intro-kicker { color: #FF8A3D; font-weight: 700; letter-spacing: 1.1px; font-size: 14px; }
.app-intro-title { color: #FFFFFF; font-weight: 700; letter-spacing: -0.6px; font-size: 28px; }
.app-intro-title.wide { font-size: 32px; }
.app-intro-body { color: alpha(#FFFFFF, 0.72); font-size: 16px; }
.app-intro-logo { color: #FFFFFF; font-weight: 700; font-size: 16px; }
#app-purpose-onboarding-page label { color: #FFFFFF; }
#app-purpose-onboarding-page label.app-intro-kicker { color: #FF8A3D; }
#app-purpose-onboarding-page label.app-intro-body { color: alpha(#FFFFFF, 0.72); }
#app-purpose-onboarding-page button.app-intro-skip { background-image: none; background-color: transparent; border: none; box-shadow: none; }
#app-purpose-onboarding-page button.app-intro-skip label { color: alpha(#FFFFFF, 0.54); font-size: 16px; font-weight: 600; }
#app-purpose-onboarding-page button.app-intro-forward { background-image: none; background-color: #FF8A3D; border: none; box-shadow: none; border-radius: 16px; }
#app-purpose-onboarding-page button.app-intro-forward label { color: #002A42; font-weight: 600; }
#app-purpose-onboarding-page button.app-intro-dot { min-width: 0; min-height: 0; padding: 0; margin: 0; border: none; box-shadow: none;
  background-image: none; background-color: alpha(#FFFFFF, 0.35); border-radius: 4px; }
#app-purpose-onboarding-page button.app-intro-dot.current { background-color: #FF8A3D; }
#app-purpose-onboarding-page button.app-intro-dot:focus { outline: 2px solid #FFFFFF; }
)CSS";
}  // namespace

void ensureAccountsStyles() {
  static bool done = false;
  if (done) return;
  auto screen = Gdk::Screen::get_default();
  // Returns with the flag still unset, so a call made before the display is open does not use up
  // the one installation.
  if (!screen) return;
  // Set before parsing, so a stylesheet that fails to load is reported once and not again for each
  // page that asks.
  done = true;
  auto provider = Gtk::CssProvider::create();
  try {
    // The introduction's label colours are given twice for a reason: "#app-purpose-onboarding-page
    // label" has an id and would beat the plain ".app-intro-kicker" class, turning the kicker
    // white, so the kicker and body colours are repeated with the id in front. In the same way
    // ".app-intro-title.wide" has two classes and beats the single class, which raises the title
    // from 28px to 32px.
    provider->load_from_data(kCss);
  } catch (const Glib::Error& e) {
    std::cerr << "accounts stylesheet: " << e.what() << "\n";
    return;
  }
  // GTK lets the higher priority win before it compares selectors. At 603 these rules therefore
  // override the kit's rules, installed at 602, even where the kit's selector is the more
  // specific. The screen keeps its own reference to the provider after this function returns.
  Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 3);
}

}  // namespace sorvani::app
