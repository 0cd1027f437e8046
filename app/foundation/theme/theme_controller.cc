/*
 * Renders a theme into two stylesheets for the default screen and moves between themes on a timer.
 * apply() records the target, then either shows it at once or starts the ticks; ticks and direct
 * switches both go through show(), so listeners are told in either case.
 */
#include "app/foundation/theme/theme_controller.h"

#include "app/models/logging/log.h"

namespace sorvani::app {

AppThemeController& AppThemeController::instance() {
  static AppThemeController* controller = new AppThemeController();  // lives as long as the screen
  return *controller;
}

AppThemeController::AppThemeController()
    : provider_(Gtk::CssProvider::create()),
      demarrage_(Gtk::CssProvider::create()),
      current_(AppTheme::light()),
      from_(AppTheme::light()),
      target_(AppTheme::light()) {}

void AppThemeController::show(const AppThemeData& theme) {
  current_ = theme;
  css_ = buildThemeCss(theme);
  try {
    provider_->load_from_data(css_);
    demarrage_->load_from_data(buildThemeCss(AppTheme::demarrage(theme), std::string(".") + kDemarrageClass));
  } catch (const Glib::Error& e) {
    log::warning("theme", "stylesheet rejected: " + e.what().raw());
  }
  // The providers are added once; later calls only reload their text. Without a default screen the
  // flag stays false and the next call tries again.
  if (!installed_) {
    if (auto screen = Gdk::Screen::get_default()) {
      Gtk::StyleContext::add_provider_for_screen(screen, provider_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
      // The variant sits above, so a widget marked for it wins over the app's rules.
      Gtk::StyleContext::add_provider_for_screen(screen, demarrage_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
      installed_ = true;
    }
  }
  changed_.add(0);
}

void AppThemeController::apply(const AppThemeData& target, bool animate) {
  // The first call gets past this even for the light default, since nothing is installed yet.
  if (installed_ && target.sameLook(target_) && !animating()) return;
  target_ = target;
  tick_.disconnect();
  if (!animate || !installed_) {
    show(target);
    return;
  }
  // May itself be a half-finished blend, so a change midway continues from the colours on screen.
  from_ = current_;
  startUs_ = g_get_monotonic_time();
  tick_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &AppThemeController::onTick), 16);
}

bool AppThemeController::onTick() {
  // Taken from the clock, not from a tick count, so late ticks do not lengthen the blend. After 50
  // ms t is 0.25 and e is 0.125; after 150 ms they are 0.75 and 0.875.
  double t = (g_get_monotonic_time() - startUs_) / (kAnimationMs * 1000.0);
  if (t >= 1.0) {
    show(target_);
    tick_.disconnect();
    return false;
  }
  // ease-in-out, like the usual theme transition curve
  double e = t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
  show(AppThemeData::lerp(from_, target_, e));
  return true;
}

}  // namespace sorvani::app
