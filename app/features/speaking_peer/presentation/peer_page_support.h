#pragma once
// What the room pages share: texts, the way to other pages and the building blocks of a page
// column. The room services come from the container each page is built with.

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/foundation/extensions/context_ext.h"
#include "app/features/speaking_peer/services/peer_services.h"
#include "sorvani/async/task.h"
#include "sorvani/router/router.h"

namespace sorvani::app::peer::pages {

const AppLocalizations& L();
std::string T(const std::string& key);

// Later on the loop: the page that asks may be the one that goes away.
void go(const std::string& location);
void push(const std::string& name, router::Params query = {});
std::string escaped(const std::string& v);
// The call's query in its order: sessionId, roomId, role, then partnerName when given, then
// fromLobby for a partner found by the search.
std::string callLocation(const std::string& roomId, bool host, const std::optional<std::string>& partner,
                         bool fromLobby = false);

// A flow box cell that is not a stop of its own in the Tab chain (its content may be).
void addCell(Gtk::FlowBox& flow, Gtk::Widget& widget);
// The room code in `tiles`, one tile per character, read as one code.
void fillRoomCodeTiles(Gtk::FlowBox& tiles, const std::string& code);
Gtk::Label* label(const std::string& text, std::initializer_list<const char*> classes = {}, bool wrap = true);
Gtk::Widget* primary(const std::string& name, const std::string& text, std::function<void()> fn);
Gtk::Widget* secondary(const std::string& name, const std::string& text, std::function<void()> fn);
// The page's column with its title bar: a back arrow (`backName`, runs `onBack`) and the title.
Gtk::Box* titledColumn(const std::string& backName, const std::string& title, std::function<void()> onBack);
// The labelled room id field of the join and lobby pages, packed into `box`.
Gtk::Entry* roomIdField(Gtk::Box& box, const std::string& name);
// A page: scrolling column with a back link, an overline and a title.
Gtk::Box* pageColumn(Gtk::Bin& page, const std::string& name, const std::string& title, bool back = true);

}  // namespace sorvani::app::peer::pages
