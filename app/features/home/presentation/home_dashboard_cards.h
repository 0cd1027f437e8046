#pragma once
// What the four cards of the home dashboard share: the stylesheet, their props, and the
// small parts they are built of. Each card is a view over one HomeData in one language; the
// page decides their layout, whether they are expanded and what their buttons do.

#include <functional>
#include <string>

#include <gtkmm.h>

#include "app/l10n/app_localizations.h"
#include "app/models/home_data.h"

namespace sorvani::app {

// Installs the dashboard's stylesheet once.
void ensureHomeStyles();

// A label in the small upper-case style of eyebrows and figure captions.
Gtk::Label* homeSmallCaps(const std::string& text, std::initializer_list<const char*> classes = {});

struct HomeSessionCardProps {
  std::string language = "de";
  bool details = true;
  bool secondButton = true;
  std::function<void()> onStart;
  std::function<void()> onSecond;
};

// The header of a collapsible card: title, optional trailing part, chevron; a button only
// when collapsible.
struct HomeCollapsibleProps {
  std::string language = "de";
  bool expanded = true;
  bool collapsible = false;
  std::function<void()> onToggle;
};

namespace home_cards {

const AppLocalizations& texts(const std::string& language);
Gtk::Widget* divider();
// A wrapped label, aligned to the start.
Gtk::Label* textLabel(const std::string& text, std::initializer_list<const char*> classes);
// A small upper-case caption over its value.
Gtk::Widget* figure(const std::string& caption, const std::string& value, const char* name);
Gtk::Image* chevron(const char* icon);
// The collapsible header: title and trailing part; a flat button when collapsible.
Gtk::Widget* cardHeader(const std::string& title, Gtk::Widget* trailing, const HomeCollapsibleProps& p,
                        const std::string& name);
// The expandable body. It grows with its rows: the page scrolls (a scroller of its own inside
// a card is measured without its width by GTK and cuts wrapped rows).
Gtk::Revealer* cardBody(Gtk::Widget& content, bool expanded);
void asCard(Gtk::Box& card, bool filled, const char* name);

}  // namespace home_cards

}  // namespace sorvani::app
