/*
 * Builds the light and dark themes from the brand colours, derives the navy variant from a given
 * theme, blends two themes and prints one as GTK CSS. Construction is layered: the generated
 * scheme comes first, the pinned accents overwrite part of it, and the button colours and
 * gradients are read from the result, so the order matters. The light and dark themes are built
 * once and handed out by reference, while the variant and the blend are fresh copies. The
 * stylesheet reads the theme's colours, brightness and text sizes; the extensions take no part in
 * it.
 */
#include "app/foundation/theme/app_theme.h"

#include <sstream>

namespace sorvani::app {

namespace {

// Brand accents pinned over the generated scheme, per brightness.
void pinBrandColours(ColorScheme& c, Brightness b) {
  const bool light = b == Brightness::light;
  // The dark theme turns the pair round: a light blue becomes the primary and navy the text on it.
  c.primary = light ? brand::navy : Color(0xFF8BB4CC);
  c.onPrimary = light ? Color::white() : brand::navy;
  c.primaryContainer = light ? Color(0xFFD4E0E8) : Color(0xFF1A3F54);
  c.onPrimaryContainer = light ? brand::navy : Color(0xFFD4E0E8);
  // The secondary and tertiary groups ignore brightness, so the dark theme too has pale containers
  // with dark text on them.
  c.secondary = brand::orange;
  c.onSecondary = Color(0xFF2A1400);
  c.secondaryContainer = Color(0xFFFFDCC8);
  c.onSecondaryContainer = Color(0xFF3D1F0A);
  c.tertiary = brand::teal;
  c.onTertiary = Color::white();
  c.tertiaryContainer = Color(0xFFB8E8E0);
  c.onTertiaryContainer = Color(0xFF003730);
  c.outline = light ? Color(0xFFDCE1E6) : Color(0xFF8A9BAB);
  // Must follow the assignment of primary: the generated scheme set the tint to its own primary,
  // which would otherwise stay behind.
  c.surfaceTint = c.primary;
}

// Returns the list with exactly one gradient extension, computed from the given scheme. Old
// gradients are removed first because extension<E>() returns the first match, so a leftover would
// hide the new one. Extensions of other kinds keep their order.
std::vector<std::shared_ptr<const ThemeExtension>> withGradient(std::vector<std::shared_ptr<const ThemeExtension>> base,
                                                                const ColorScheme& scheme) {
  std::erase_if(base, [](const auto& e) { return dynamic_cast<const ZrAppGradients*>(e.get()) != nullptr; });
  base.push_back(std::make_shared<ZrAppGradients>(ZrAppGradients::fromColorScheme(scheme)));
  return base;
}

}  // namespace

AppThemeData AppTheme::build(Brightness brightness) {
  // 1. Generated base theme from the three key colours (light primary for both).
  auto generated = ColorScheme::fromSeeds(brand::navy, brand::orange, brand::teal, brightness);
  AppThemeData t;
  t.brightness = brightness;
  // 2. Brand accents.
  t.colorScheme = generated;
  // Has to run before the primary colour is read below; otherwise the button colours and the
  // gradients would take the generated primary instead of the pinned one.
  pinBrandColours(t.colorScheme, brightness);
  // 3. Brand theme.
  t.primaryColor = t.colorScheme.primary;
  // The light page has a background of its own, apart from the scheme's surface. The dark page
  // uses the generated surface, which the pinning leaves alone.
  t.scaffoldBackgroundColor = brightness == Brightness::light ? brand::lightBackground : generated.surface;
  t.outlinedButtonForeground = t.colorScheme.primary;
  t.textButtonForeground = t.colorScheme.primary;
  t.extensions = withGradient({}, t.colorScheme);
  return t;
}

const AppThemeData& AppTheme::light() {
  // A function-local static is initialised once, even when threads race to the first call, and the
  // reference stays valid until the program's static objects are destroyed.
  static const AppThemeData theme = build(Brightness::light);
  return theme;
}

const AppThemeData& AppTheme::dark() {
  static const AppThemeData theme = build(Brightness::dark);
  return theme;
}

// Recolours a copy, so the shared light and dark themes stay unchanged. What is not assigned here,
// such as primary, the text sizes, the button colours and the gradients, comes from the given
// theme.
AppThemeData AppTheme::demarrage(const AppThemeData& theme) {
  AppThemeData t = theme;
  auto& c = t.colorScheme;
  c.surface = brand::navy;
  c.onSurface = Color::white();
  // Opacity is stored in eight bits: 0.72 becomes 184 of 255, which css() prints as 0.722.
  c.onSurfaceVariant = Color::white().withOpacity(0.72);
  c.secondary = brand::orange;
  c.onSecondary = brand::navy;
  c.secondaryContainer = Color(0xFFFFA765);
  c.onSecondaryContainer = brand::navy;
  c.tertiary = Color(0xFF1FB814);
  c.onTertiary = Color::white();
  c.error = Color(0xFFE5484D);
  c.onError = Color::white();
  c.outline = Color::white().withOpacity(0.14);
  c.outlineVariant = Color::white().withOpacity(0.08);
  t.primaryColor = c.primary;
  // Read after surface was set to navy, so the page takes the navy too.
  t.scaffoldBackgroundColor = c.surface;
  return t;
}

AppThemeData AppThemeData::lerp(const AppThemeData& a, const AppThemeData& b, double t) {
  // Brightness and text sizes cannot be blended field by field here, so they switch as a whole:
  // the result has a's below 0.5 and b's from 0.5 on.
  AppThemeData out = t < 0.5 ? a : b;
  out.colorScheme = ColorScheme::lerp(a.colorScheme, b.colorScheme, t);
  out.primaryColor = Color::lerp(a.primaryColor, b.primaryColor, t);
  // Blended separately from the scheme, because the light theme's page colour is not one of the
  // scheme's colours.
  out.scaffoldBackgroundColor = Color::lerp(a.scaffoldBackgroundColor, b.scaffoldBackgroundColor, t);
  out.outlinedButtonForeground = Color::lerp(a.outlinedButtonForeground, b.outlinedButtonForeground, t);
  out.textButtonForeground = Color::lerp(a.textButtonForeground, b.textButtonForeground, t);
  // The copy above brought the extensions of a or b along. Without clearing, the blended ones
  // would land behind them and extension<E>() would still find the unblended originals.
  out.extensions.clear();
  for (const auto& ext : a.extensions) {
    // Pair each extension with the other theme's one of the same kind.
    const ThemeExtension* match = nullptr;
    // Bound to a reference so that typeid gives the dynamic type of the object. The entries of
    // both lists must not be null, since they are dereferenced here.
    const ThemeExtension& mine = *ext;
    for (const auto& other : b.extensions) {
      const ThemeExtension& theirs = *other;
      // Compares exact types, so a derived extension does not pair with its base, unlike the
      // dynamic_cast in extension<E>(). With several of the same type in b, the last one counts.
      if (typeid(theirs) == typeid(mine)) match = other.get();
    }
    // An extension without a counterpart in b is shared unchanged at every t. The result follows
    // a's list, so an extension found only in b does not appear.
    out.extensions.push_back(match ? ext->lerpWith(match, t) : ext);
  }
  return out;
}

bool AppThemeData::sameLook(const AppThemeData& o) const {
  // The cheap value comparisons come first; the gradients are looked up only when these agree.
  if (!(colorScheme == o.colorScheme && primaryColor == o.primaryColor &&
        scaffoldBackgroundColor == o.scaffoldBackgroundColor && textTheme == o.textTheme))
    return false;
  auto* g1 = extension<ZrAppGradients>();
  auto* g2 = o.extension<ZrAppGradients>();
  // Gradients are compared by value, not by pointer, so two separately built themes can match.
  // Both lacking one counts as equal; only one lacking it counts as different.
  return (!g1 && !g2) || (g1 && g2 && *g1 == *g2);
}

// Writes the colour definitions, then the widget rules, then the text classes. The scope must be a
// single selector: with a comma in it, the part before the comma would stand alone and its rule
// would hit that whole node.
std::string buildThemeCss(const AppThemeData& theme, const std::string& scope) {
  const auto& c = theme.colorScheme;
  const bool light = theme.brightness == Brightness::light;
  // Cards stand out from the page in both themes: in the generated schemes this is tone 100 in
  // light and tone 10 in dark.
  const Color card = light ? c.surfaceContainerLowest : c.surfaceContainerLow;
  // Moves the card 8 percent towards primary. A white card with the navy primary gives #EBEEF0:
  // red goes from 255 to 234.6, rounded to 235.
  const Color hover = Color::lerp(card, c.primary, 0.08);
  std::ostringstream css;
  // Selector helper: "scope sel" for each comma-separated part.
  auto S = [&scope](const std::string& selectors) {
    if (scope.empty()) return selectors;
    std::string out, part;
    std::istringstream in(selectors);
    // Each part needs its own prefix, because a comma in CSS starts a new selector. With the scope
    // ".x", "entry, spinbutton" becomes ".x entry, .x spinbutton". The split knows nothing of
    // brackets, so do not pass a selector such as :not(a, b).
    while (std::getline(in, part, ',')) {
      auto b = part.find_first_not_of(' ');
      // Removes the space after the comma; with it, a "*" later in a list would not be recognised
      // below.
      part = b == std::string::npos ? "" : part.substr(b);
      if (!out.empty()) out += ", ";
      // The scope's own node takes rules written for the page background.
      out += part == "*" ? scope : scope + " " + part;
    }
    return out;
  };

  // A selector cannot limit @define-color, so a scoped sheet defines no names, which would
  // otherwise compete with the app's. The rules below therefore write literal colours and do not
  // depend on these names.
  if (scope.empty()) {
    struct Named {
      const char* name;
      Color color;
    };
    const Named named[] = {
        {"primary", c.primary},
        {"on_primary", c.onPrimary},
        {"primary_container", c.primaryContainerOrPrimary()},
        {"on_primary_container", c.onPrimaryContainer},
        {"secondary", c.secondary},
        {"on_secondary", c.onSecondary},
        {"secondary_container", c.secondaryContainer},
        {"on_secondary_container", c.onSecondaryContainer},
        {"tertiary", c.tertiary},
        {"on_tertiary", c.onTertiary},
        {"tertiary_container", c.tertiaryContainer},
        {"on_tertiary_container", c.onTertiaryContainer},
        {"error", c.error},
        {"on_error", c.onError},
        {"error_container", c.errorContainer},
        {"on_error_container", c.onErrorContainer},
        {"surface", c.surface},
        {"on_surface", c.onSurface},
        {"surface_variant", c.surfaceVariant},
        {"on_surface_variant", c.onSurfaceVariant},
        {"surface_container_lowest", c.surfaceContainerLowest},
        {"surface_container_low", c.surfaceContainerLow},
        {"surface_container", c.surfaceContainer},
        {"surface_container_high", c.surfaceContainerHigh},
        {"surface_container_highest", c.surfaceContainerHighest},
        {"inverse_surface", c.inverseSurface},
        {"on_inverse_surface", c.onInverseSurface},
        {"inverse_primary", c.inversePrimary},
        {"outline", c.outline},
        {"outline_variant", c.outlineVariant},
        {"shadow", c.shadow},
        {"scrim", c.scrim},
        {"page_background", theme.scaffoldBackgroundColor},
        {"card", card},
        {"outlined_button", theme.outlinedButtonForeground},
        {"text_button", theme.textButtonForeground},
    };
    // For the light theme the first line is "@define-color zr_primary #002A42;". Stylesheets that
    // use a name break when its entry is renamed or removed.
    for (const auto& n : named) css << "@define-color zr_" << n.name << " " << n.color.css() << ";\n";
    // Names the stock widgets of the default theme look up.
    css << "@define-color theme_bg_color " << theme.scaffoldBackgroundColor.css() << ";\n"
        << "@define-color theme_fg_color " << c.onSurface.css() << ";\n"
        << "@define-color theme_base_color " << card.css() << ";\n"
        << "@define-color theme_text_color " << c.onSurface.css() << ";\n"
        << "@define-color theme_selected_bg_color " << c.primary.css() << ";\n"
        << "@define-color theme_selected_fg_color " << c.onPrimary.css() << ";\n"
        << "@define-color borders " << c.outline.css() << ";\n";
  }

  // Order matters in this chain: between rules of equal specificity the later one wins, so the
  // general button rules stand before the variants. Without a scope, "*" sets the colour on each
  // node directly, labels included, so a label does not inherit its button's colour; that is why
  // coloured buttons have a second rule for their label. "background-image: none" removes an image
  // that would be painted over the background colour. The page rule does without S, because the
  // scoped node must itself take the background.
  css << S("*") << " { color: " << c.onSurface.css() << "; }\n"
      << (scope.empty() ? "window, .background, .zr-page" : scope + ", " + scope + " .zr-page")
      << " { background-color: " << theme.scaffoldBackgroundColor.css() << "; color: " << c.onSurface.css() << "; }\n"
      << S(".zr-card, .zr-surface") << " { background-color: " << card.css() << "; border: 1px solid "
      << c.outline.css() << "; border-radius: 16px; }\n"
      << S(".zr-muted, .dim-label") << " { color: " << c.onSurfaceVariant.css() << "; }\n"
      << S(".zr-error-text") << " { color: " << c.error.css() << "; }\n"
      << S(".zr-primary-text") << " { color: " << c.primary.css() << "; }\n"
      << S("button") << " { background-image: none; background-color: " << card.css()
      << "; color: " << c.onSurface.css() << "; border: 1px solid " << c.outline.css()
      << "; border-radius: 20px; box-shadow: none; text-shadow: none; -gtk-icon-shadow: none; padding: 6px 18px; }\n"
      << S("button:hover") << " { background-color: " << hover.css() << "; }\n"
      << S("button:disabled") << " { color: " << c.onSurface.withOpacity(0.38).css()
      << "; background-color: " << c.onSurface.withOpacity(0.06).css() << "; }\n"
      << S("button.suggested-action, button.zr-primary-button") << " { background-color: " << c.primary.css()
      << "; color: " << c.onPrimary.css() << "; border-color: " << c.primary.css() << "; }\n"
      << S("button.suggested-action label, button.zr-primary-button label") << " { color: " << c.onPrimary.css()
      << "; }\n"
      << S("button.suggested-action:hover, button.zr-primary-button:hover")
      << " { background-color: " << Color::lerp(c.primary, c.onPrimary, 0.12).css() << "; }\n"
      << S("button.zr-secondary-button") << " { background-color: " << c.secondary.css()
      << "; color: " << c.onSecondary.css() << "; border-color: " << c.secondary.css() << "; }\n"
      << S("button.zr-secondary-button label") << " { color: " << c.onSecondary.css() << "; }\n"
      << S("button.zr-outlined-button")
      << " { background-color: transparent; color: " << theme.outlinedButtonForeground.css()
      << "; border-color: " << theme.outlinedButtonForeground.css() << "; }\n"
      << S("button.zr-outlined-button label") << " { color: " << theme.outlinedButtonForeground.css() << "; }\n"
      << S("button.flat, button.zr-text-button")
      << " { background-color: transparent; border-color: transparent; color: " << theme.textButtonForeground.css()
      << "; }\n"
      << S("button.flat label, button.zr-text-button label") << " { color: " << theme.textButtonForeground.css()
      << "; }\n"
      << S("button.destructive-action") << " { background-color: " << c.error.css() << "; color: " << c.onError.css()
      << "; border-color: " << c.error.css() << "; }\n"
      << S("entry, textview text, spinbutton") << " { background-image: none; background-color: " << card.css()
      << "; color: " << c.onSurface.css() << "; caret-color: " << c.primary.css() << "; }\n"
      << S("entry") << " { border: 1px solid " << c.outline.css()
      << "; border-radius: 12px; padding: 8px 12px; box-shadow: none; }\n"
      << S("entry:focus") << " { border-color: " << c.primary.css() << "; box-shadow: inset 0 0 0 1px "
      << c.primary.css() << "; }\n"
      << S("entry.error, entry.zr-error") << " { border-color: " << c.error.css() << "; }\n"
      << S("entry placeholder, entry image") << " { color: " << c.onSurfaceVariant.css() << "; }\n"
      << S("selection, entry selection, label selection") << " { background-color: " << c.primary.css()
      << "; color: " << c.onPrimary.css() << "; }\n"
      << S("switch") << " { background-image: none; background-color: " << c.surfaceContainerHighest.css()
      << "; border-color: " << c.outline.css() << "; }\n"
      << S("switch:checked") << " { background-color: " << c.primary.css() << "; border-color: " << c.primary.css()
      << "; }\n"
      << S("switch slider") << " { background-image: none; background-color: " << card.css() << "; }\n"
      << S("progressbar progress, levelbar block.filled, scale highlight")
      << " { background-image: none; background-color: " << c.primary.css() << "; border-color: " << c.primary.css()
      << "; }\n"
      << S("progressbar trough, levelbar trough, scale trough")
      << " { background-image: none; background-color: " << c.surfaceContainerHighest.css() << "; }\n"
      << S("checkbutton check:checked, radiobutton radio:checked")
      << " { background-image: none; background-color: " << c.primary.css() << "; color: " << c.onPrimary.css()
      << "; border-color: " << c.primary.css() << "; }\n"
      << S("separator") << " { background-color: " << c.outlineVariant.css() << "; }\n"
      << S("tooltip, tooltip *") << " { background-color: " << c.inverseSurface.css()
      << "; color: " << c.onInverseSurface.css() << "; }\n"
      << S("popover, menu, .menu") << " { background-color: " << card.css() << "; color: " << c.onSurface.css()
      << "; }\n";

  const auto& tt = theme.textTheme;
  struct Named {
    const char* cls;
    // A reference into the theme, which outlives the loop, so no style is copied.
    const TextStyle& s;
  };
  for (const auto& n :
       {Named{"display-large", tt.displayLarge}, Named{"display-medium", tt.displayMedium},
        Named{"display-small", tt.displaySmall}, Named{"headline-large", tt.headlineLarge},
        Named{"headline-medium", tt.headlineMedium}, Named{"headline-small", tt.headlineSmall},
        Named{"title-large", tt.titleLarge}, Named{"title-medium", tt.titleMedium}, Named{"title-small", tt.titleSmall},
        Named{"body-large", tt.bodyLarge}, Named{"body-medium", tt.bodyMedium}, Named{"body-small", tt.bodySmall},
        Named{"label-large", tt.labelLarge}, Named{"label-medium", tt.labelMedium},
        Named{"label-small", tt.labelSmall}}) {
    // Title-medium, for example, gives ".zr-title-medium { font-size: 16px; font-weight: 600;
    // letter-spacing: 0.15px; }" with the default sizes.
    css << S(std::string(".zr-") + n.cls) << " { font-size: " << n.s.size << "px; font-weight: " << n.s.weight
        << "; letter-spacing: " << n.s.letterSpacing << "px; }\n";
  }
  return css.str();
}

}  // namespace sorvani::app
