#pragma once
// What every vocabulary screen shares: where the container and the router are, the texts of
// the screen's language, the feature's stylesheet and icons, and the page frame (top bar
// and a body that follows an asynchronous value).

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

// The feature's outline glyphs (tag, bolt, palette, speed, fork, cards, quiz, fire, trophy,
// touch, search, close, chevrons, quote, bulb, check, cross, refresh, arrows).
class VocabIcon : public Gtk::DrawingArea {
 public:
  VocabIcon(std::string name, double size, Color color);
  void setColor(Color c) {
    color_ = c;
    queue_draw();
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string name_;
  double size_;
  Color color_;
};
void vocabPaintIcon(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& name, double size, Color color,
                    double cx, double cy);

// A page: a top bar (back arrow and title) over a body.
class VocabScaffold : public Gtk::Box {
 public:
  VocabScaffold(const std::string& name, const std::string& title, std::function<void()> onBack);
  // Replaces the body (a managed widget).
  void setBody(Gtk::Widget* body);
  Gtk::Widget* body() const { return body_; }
  Gtk::Widget* backButton() const { return back_; }

 private:
  Gtk::Widget* back_ = nullptr;
  Gtk::Widget* body_ = nullptr;
};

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
