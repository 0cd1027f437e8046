#pragma once
// What every vocabulary screen shares: the texts of the screen's language, the feature's
// stylesheet and colours, small building blocks, and navigation by route name.

#include <functional>
#include <map>
#include <string>

#include <gtkmm.h>

#include "app/l10n/app_localizations.h"
#include "app/foundation/theme/color.h"
#include "app/foundation/theme/color_scheme.h"
#include "sorvani/container/container.h"

namespace sorvani::router {
class Router;
}

namespace sorvani::app {

const AppLocalizations& vocabL10n();
// "de", "en" or "fr".
std::string vocabLanguageCode();
std::string vocabFormat(const char* key, const nlohmann::json& args);

void ensureVocabStyles();
// A CSS rule for this widget alone: `css` is the body of a rule ("background-color: red;").
void vocabWidgetCss(Gtk::Widget& w, const std::string& css, const std::string& selectorSuffix = "");
ColorScheme vocabColors(Gtk::Widget& w);
// Pieces of markup and CSS: escaped text, "#RRGGBB", "rgba(r,g,b,a)" (`opacity` times the colour's own).
std::string vocabEscape(const std::string& s);
std::string vocabHex(Color c);
std::string vocabRgba(Color c, double opacity);

Gtk::Widget* vocabSpinner();
// A centred text.
Gtk::Widget* vocabCenteredText(const std::string& text, const std::string& name);
// A button whose whole face is one child (a tap target without the kit's look).
Gtk::Button* vocabPlainButton(Gtk::Widget& child, const std::string& name, const std::string& accessibleName);

}  // namespace sorvani::app

namespace sorvani::app {
// Router helpers of the vocabulary pages (nothing happens without a router).
void vocabPush(const std::string& name, std::map<std::string, std::string> path = {},
               std::map<std::string, std::string> query = {});
void vocabGo(const std::string& name);
void vocabPop();
}  // namespace sorvani::app
