#pragma once
// What a screen reads from where it sits: its texts, its text styles and the size of the
// app window, plus the width classes built on that size. The language is the app
// container's localeProvider; widgets that show texts or theme colours re-render through
// bindAppearance when either changes.

#include <functional>
#include <string>

#include <gtkmm.h>

#include "app/l10n/app_localizations.h"
#include "app/foundation/theme/app_theme.h"
#include "sorvani/async/stream.h"

namespace sorvani::app {

struct ScreenSize {
  double width = 0, height = 0;
  bool operator==(const ScreenSize&) const = default;
};

// The language and theme in effect for the app's screens (one per process).
class AppScope {
 public:
  static AppScope& instance();

  // The app container's localeProvider, resolved ("de" for a code the app does not offer).
  std::string languageCode() const;
  const AppLocalizations& l10n() const;
  // Fires the language listeners when the language differs from the one they last saw;
  // the root calls it after each build that read the locale.
  void languageMayHaveChanged();

  // The widget the app is built in; its window gives the screen size of widgets that are
  // not (yet) inside a window.
  void setRootWidget(Gtk::Widget* root) { root_ = root; }
  Gtk::Widget* rootWidget() const { return root_; }

  // Fired after the language changed, and after each restyle of the theme.
  [[nodiscard]] async::Subscription onLanguageChanged(std::function<void()> fn);
  [[nodiscard]] async::Subscription onThemeChanged(std::function<void()> fn);

 private:
  AppScope() = default;
  std::string notified_ = "de";
  Gtk::Widget* root_ = nullptr;
  async::StreamController<int> languageChanged_;
};

// The texts of the language in effect.
inline const AppLocalizations& currentL10n() { return AppScope::instance().l10n(); }

struct ContextExt {
  static const AppLocalizations& l10n(const Gtk::Widget& widget);
  static const TextTheme& textTheme(const Gtk::Widget& widget);
  static const AppThemeData& theme(const Gtk::Widget& widget);
  // The logical size of the app window (0 x 0 before it has one).
  static ScreenSize screenSize(const Gtk::Widget& widget);
  static double screenWidth(const Gtk::Widget& widget) { return screenSize(widget).width; }
};

struct WindowResponsiveExt {
  static bool isMobile(const Gtk::Widget& widget);
  static bool isTablet(const Gtk::Widget& widget);
  static bool isDesktop(const Gtk::Widget& widget);
  static double responsiveHorizontalPadding(const Gtk::Widget& widget);
};

// A page that follows a change of language by itself, keeping what it shows (the router
// view builds every other page again, anew, in the new language).
void markFollowsLanguageItself(Gtk::Widget& page);
bool followsLanguageItself(Gtk::Widget& page);

// Runs `render` now and again after every change of language or theme until `widget` is
// destroyed: how a page re-texts and re-styles itself without being rebuilt.
void bindAppearance(Gtk::Widget& widget, std::function<void()> render);

}  // namespace sorvani::app
