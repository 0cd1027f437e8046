#pragma once
// Puts a theme on screen: one GTK stylesheet for the whole app, swapped with a 200 ms blend
// when the theme changes, plus the stylesheet of the onboarding variant (class
// "zr-demarrage" on the widget that should wear it).

#include <functional>

#include <gtkmm.h>

#include "app/foundation/theme/app_theme.h"
#include "sorvani/async/stream.h"

namespace sorvani::app {

class AppThemeController {
 public:
  static constexpr int kAnimationMs = 200;
  static constexpr const char* kDemarrageClass = "zr-demarrage";

  static AppThemeController& instance();

  // Blends from what is shown to `target` over 200 ms when `animate`, else switches at once.
  void apply(const AppThemeData& target, bool animate = true);
  const AppThemeData& current() const { return current_; }  // mid-blend: the blend
  const AppThemeData& target() const { return target_; }
  bool animating() const { return tick_.connected(); }
  // After every restyle (each animation frame included).
  [[nodiscard]] async::Subscription onChanged(std::function<void()> fn) {
    return changed_.listen([fn](const int&) { fn(); });
  }

  // The stylesheet text in effect (tests).
  const std::string& css() const { return css_; }

 private:
  AppThemeController();
  void show(const AppThemeData& theme);
  bool onTick();

  Glib::RefPtr<Gtk::CssProvider> provider_;
  Glib::RefPtr<Gtk::CssProvider> demarrage_;
  AppThemeData current_, from_, target_;
  std::string css_;
  gint64 startUs_ = 0;
  bool installed_ = false;
  sigc::connection tick_;
  async::StreamController<int> changed_;
};

}  // namespace sorvani::app
