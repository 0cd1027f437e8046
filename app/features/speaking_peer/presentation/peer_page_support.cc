/*
 * Gives the room pages their common parts: translated texts, navigation and ready-made widgets.
 * go() and push() lead to other pages, and callLocation() builds the call's address with its
 * values escaped. The widget builders return plain pointers to managed widgets, which belong to
 * the container they are packed into. pageColumn() is the usual start of a page: it installs the
 * styles, names the page and returns the column the caller goes on filling.
 */
#include "app/features/speaking_peer/presentation/peer_page_support.h"

#include "app/ui/router/app_router.h"
#include "app/features/speaking_peer/presentation/peer_modals.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_secondary_button.h"
#include "app/ui/widgets/zr_icon_glyph.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app::peer::pages {

using namespace std::chrono_literals;

const AppLocalizations& L() { return AppScope::instance().l10n(); }
std::string T(const std::string& key) { return L().text(key); }

// Later on the loop: the page that asks may be the one that goes away.
void go(const std::string& location) {
  // The address is copied into the callback, and the router is looked up when the callback runs.
  // If there is none by then, nothing happens.
  Glib::signal_idle().connect_once([location] {
    if (auto* r = rootRouter()) r->go(location);
  });
}

// Opens a named page at once, unlike go(). The pushed route's task yields a result that nobody
// here needs, so a small wrapper awaits it and drops the value.
void push(const std::string& name, router::Params query) {
  auto* r = rootRouter();
  if (!r) return;
  async::spawn([](async::Task<router::PopResult> t) -> async::Task<void> { co_await std::move(t); }(
                                                        r->pushNamed(name, {}, std::move(query))),
               "open room page");
}

std::string escaped(const std::string& v) {
  // Leaves letters, digits and - . _ ~ as they are and percent-encodes the other bytes, non-ASCII
  // ones included: "a b&c" becomes "a%20b%26c". The C string is copied into the result before it
  // is freed.
  g_autofree char* e = g_uri_escape_string(v.c_str(), nullptr, FALSE);
  return e ? e : "";
}

// The call's query in its order: sessionId, roomId, role, then partnerName when given, then
// fromLobby for a partner found by the search.
std::string callLocation(const std::string& roomId, bool host, const std::optional<std::string>& partner,
                         bool fromLobby) {
  // One id fills both sessionId and roomId. Room "ab-12", host, partner "A B", found by the
  // search, gives
  // "/speaking-peer/call?sessionId=ab-12&roomId=ab-12&role=host&partnerName=A%20B&fromLobby=true".
  std::string loc = "/speaking-peer/call?sessionId=" + escaped(roomId) + "&roomId=" + escaped(roomId) +
                    "&role=" + (host ? "host" : "guest");
  if (partner && !partner->empty()) loc += "&partnerName=" + escaped(*partner);
  if (fromLobby) loc += "&fromLobby=true";
  return loc;
}

// A flow box cell that is not a stop of its own in the Tab chain (its content may be).
void addCell(Gtk::FlowBox& flow, Gtk::Widget& widget) {
  auto* cell = Gtk::make_managed<Gtk::FlowBoxChild>();
  cell->set_can_focus(false);
  cell->add(widget);
  flow.add(*cell);
}

// Can be called again with a new code, as the old cells are taken out first. It walks the code
// byte by byte, so the code has to be plain ASCII: "ab-12" gives five tiles.
void fillRoomCodeTiles(Gtk::FlowBox& tiles, const std::string& code) {
  for (auto* child : tiles.get_children()) {
    tiles.remove(*child);
    delete child;
  }
  // One tile per character, hyphens of a room id included. A reader reads the code once, whole,
  // from the panel: the tiles and their cells say nothing of their own.
  for (char ch : code) {
    auto* tile = zrLabel(std::string(1, ch), {"speaking-peer-code"});
    tile->set_size_request(48, 56);
    tile->set_xalign(0.5);
    addCell(tiles, *tile);
    // The tile's parent is the cell that addCell() has just put around it, so this has to come
    // after that call.
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{tile, tile->get_parent()}) {
      w->get_accessible()->set_role(Atk::ROLE_REDUNDANT_OBJECT);
      w->get_accessible()->set_name("");
    }
  }
  tiles.get_accessible()->set_role(Atk::ROLE_LABEL);
  zrAccessible(&tiles, T("speakingPeerRoomIdLabel") + " " + code);
}

Gtk::Label* label(const std::string& text, std::initializer_list<const char*> classes, bool wrap) {
  auto* l = zrLabel(text, classes);
  l->set_line_wrap(wrap);
  l->set_xalign(0);
  // With no x alignment of 0, text in a label wider than itself would be centred.
  return l;
}

Gtk::Widget* primary(const std::string& name, const std::string& text, std::function<void()> fn) {
  auto* b = Gtk::make_managed<ZrPrimaryButton>(ZrPrimaryButtonProps{text, std::move(fn)});
  // The wrapper and the button inside it get the same widget name, so a style rule or lookup by
  // name meets both. The accessible name goes on the inner button, the control that is pressed.
  b->set_name(name);
  b->button().set_name(name);
  zrAccessible(&b->button(), text);
  return b;
}

Gtk::Widget* secondary(const std::string& name, const std::string& text, std::function<void()> fn) {
  auto* b = Gtk::make_managed<ZrSecondaryButton>(ZrSecondaryButtonProps{text, std::move(fn)});
  b->set_name(name);
  b->button().set_name(name);
  zrAccessible(&b->button(), text);
  return b;
}

// A page: scrolling column with a back link, an overline and a title.
Gtk::Box* titledColumn(const std::string& backName, const std::string& title, std::function<void()> onBack) {
  // Unlike pageColumn(), this adds no scroller, does not name the page and does not install the
  // styles; the caller places the column and decides what going back means.
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  column->get_style_context()->add_class("speaking-peer-column");
  column->get_style_context()->add_class("zr-page");
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* back = Gtk::make_managed<Gtk::Button>();
  back->set_name(backName);
  back->set_relief(Gtk::RELIEF_NONE);
  back->add(*Gtk::make_managed<ZrIconGlyph>("zr-arrow-back-symbolic", 20));
  back->set_tooltip_text(T("speakingPeerBack"));
  zrAccessible(back, T("speakingPeerBack"));
  back->signal_clicked().connect(std::move(onBack));
  bar->pack_start(*back, Gtk::PACK_SHRINK);
  bar->pack_start(*label(title, {"speaking-peer-subtitle"}), Gtk::PACK_EXPAND_WIDGET);
  column->pack_start(*bar, Gtk::PACK_SHRINK);
  return column;
}

// Packs the caption alone. The entry is returned unpacked, so the caller has to add it to `box`
// itself.
Gtk::Entry* roomIdField(Gtk::Box& box, const std::string& name) {
  box.pack_start(*label(T("speakingPeerRoomIdLabel"), {"speaking-peer-field-label"}, false), Gtk::PACK_SHRINK);
  auto* entry = Gtk::make_managed<Gtk::Entry>();
  entry->set_name(name);
  entry->set_placeholder_text(T("speakingPeerRoomIdHint"));
  entry->set_icon_from_icon_name("dialog-password-symbolic", Gtk::ENTRY_ICON_PRIMARY);
  entry->set_icon_tooltip_text(T("speakingPeerRoomIdLabel"), Gtk::ENTRY_ICON_PRIMARY);
  // A room id is not prose: spelling marks and emoji suggestions would be in the way.
  entry->set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK | Gtk::INPUT_HINT_NO_EMOJI);
  zrAccessible(entry, T("speakingPeerRoomIdLabel"));
  return entry;
}

Gtk::Box* pageColumn(Gtk::Bin& page, const std::string& name, const std::string& title, bool back) {
  ensureSpeakingPeerStyles();
  page.set_name(name);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  // With no sideways scrolling the page can't become narrower than its content, which is why
  // labels wrap by default.
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->get_style_context()->add_class("zr-page");
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  column->get_style_context()->add_class("speaking-peer-column");
  column->set_halign(Gtk::ALIGN_FILL);
  if (back) {
    auto* b = Gtk::make_managed<Gtk::Button>(std::string("← ") + T("speakingPeerBack"));
    b->set_name(name + "-back");
    b->set_relief(Gtk::RELIEF_NONE);
    b->set_halign(Gtk::ALIGN_START);
    zrAccessible(b, T("speakingPeerBack"));
    // A page opened straight from an address may have nothing beneath it to return to; then the
    // link leads to the hub.
    b->signal_clicked().connect([] {
      auto* r = rootRouter();
      if (r && r->canPop()) r->pop();
      else go("/speaking-peer");
    });
    column->pack_start(*b, Gtk::PACK_SHRINK);
  }
  column->pack_start(*label(title, {"speaking-peer-title"}), Gtk::PACK_SHRINK);
  scroll->add(*column);
  page.add(*scroll);
  return column;
}

}  // namespace sorvani::app::peer::pages
