#pragma once
// The app's themes: light and dark from the brand colours, and the dark navy variant of
// the app-purpose onboarding. A theme is turned into one GTK stylesheet (buildThemeCss).

#include <memory>
#include <string>
#include <vector>

#include "app/foundation/theme/color_scheme.h"
#include "app/foundation/theme/zr_app_gradients.h"

namespace sorvani::app {

struct TextStyle {
  double size = 14;
  int weight = 400;
  double letterSpacing = 0;
  bool operator==(const TextStyle&) const = default;
};

// Type scale of the screens (sizes in px).
struct TextTheme {
  TextStyle displayLarge{57, 400}, displayMedium{45, 400}, displaySmall{36, 400};
  TextStyle headlineLarge{32, 400}, headlineMedium{28, 400}, headlineSmall{24, 400};
  TextStyle titleLarge{22, 500}, titleMedium{16, 600, 0.15}, titleSmall{14, 600, 0.1};
  TextStyle bodyLarge{16, 400, 0.5}, bodyMedium{14, 400, 0.25}, bodySmall{12, 400, 0.4};
  TextStyle labelLarge{14, 600, 0.1}, labelMedium{12, 600, 0.5}, labelSmall{11, 600, 0.5};
  bool operator==(const TextTheme&) const = default;
};

struct AppThemeData {
  Brightness brightness = Brightness::light;
  ColorScheme colorScheme;
  Color primaryColor;
  Color scaffoldBackgroundColor;
  Color outlinedButtonForeground;  // text, icon and border of outlined buttons
  Color textButtonForeground;
  TextTheme textTheme;
  std::vector<std::shared_ptr<const ThemeExtension>> extensions;

  // The extension of that type, or null.
  template <class E>
  const E* extension() const {
    for (const auto& e : extensions)
      if (auto* x = dynamic_cast<const E*>(e.get())) return x;
    return nullptr;
  }

  // Everything blended at t (extensions through their own lerp).
  static AppThemeData lerp(const AppThemeData& a, const AppThemeData& b, double t);
  // Same colours and extensions (what decides whether a restyle is needed).
  bool sameLook(const AppThemeData& o) const;
};

struct AppTheme {
  static const AppThemeData& light();  // built once, on first use
  static const AppThemeData& dark();
  static AppThemeData demarrage(const AppThemeData& theme);
  // Building blocks, exposed for tests.
  static AppThemeData build(Brightness brightness);
};

// The brand colours of the colour table, per brightness.
namespace brand {
inline constexpr Color navy{0xFF002A42};
inline constexpr Color orange{0xFFFF8A3D};
inline constexpr Color teal{0xFF2A9D8F};
inline constexpr Color lightBackground{0xFFEEF0F2};
}  // namespace brand

// The stylesheet of a theme: named colours (@zr_primary, @zr_on_surface, ... for the
// stylesheets of the screens) and the look of the standard widgets and the app's
// classes. `scope` prefixes every selector (used for the onboarding variant, which
// applies below one widget only).
std::string buildThemeCss(const AppThemeData& theme, const std::string& scope = {});

}  // namespace sorvani::app
