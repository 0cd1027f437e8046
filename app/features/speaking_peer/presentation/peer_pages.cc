/*
 * Runs the speaking rooms from the choice of a partner to the end of a call. The hub resumes a
 * room still active or, after a sign-in and name check, opens the host, join or lobby page; these
 * three lead to the call by an address from callLocation(). The call page shows what its notifier
 * reports and passes button presses back to it. The pages share one set of services from the app
 * container. Work that waits carries a token of the page's `alive_`, ended in the destructor, and
 * must test it after a wait before touching the page.
 */
#include "app/features/speaking_peer/presentation/peer_pages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/core/constants/responsive_breakpoints.h"
#include "app/core/extensions/context_ext.h"
#include "app/core/logging/log.h"
#include "app/core/router/app_router.h"
#include "app/core/session/app_container.h"
#include "app/config/environment.h"
#include "app/features/speaking_peer/speaking_peer_feature.h"
#include "app/shared/widgets/max_width_bin.h"
#include "app/shared/widgets/speaking_topic_reveal.h"
#include "app/shared/widgets/zr_buttons.h"
#include "app/shared/widgets/zr_snack_bar.h"
#include "app/shared/widgets/zr_style.h"
#include "sorvani/channels/channels.h"
#include "sorvani/channels/textures.h"
#include "sorvani/engine/texture_registry.h"
#include "sorvani/json/bounded.h"
#include "sorvani/router/router_view.h"

namespace sorvani::app::peer {

namespace {

using namespace std::chrono_literals;

const AppLocalizations& L() { return AppScope::instance().l10n(); }
std::string T(const std::string& key) { return L().text(key); }
// The reference is good for as long as the container holds the services. Pages that need them
// while being destroyed keep a shared pointer of their own, `svc_`.
SpeakingPeerServices& services() { return *appContainer().read(speakingPeerServicesProvider); }

// Later on the loop: the page that asks may be the one that goes away.
void go(const std::string& location) {
  // The callback holds its own copy of the address and finds the router when it runs; without a
  // router it does nothing.
  Glib::signal_idle().connect_once([location] {
    if (auto* r = rootRouter()) r->go(location);
  });
}

// Starts the navigation immediately, so it suits callers whose page stays in place beneath the new
// one. The value the pushed page returns is awaited and dropped.
void push(const std::string& name, router::Params query = {}) {
  auto* r = rootRouter();
  if (!r) return;
  async::spawn([](async::Task<router::PopResult> t) -> async::Task<void> { co_await std::move(t); }(
                                                        r->pushNamed(name, {}, std::move(query))),
               "open room page");
}

std::string escaped(const std::string& v) {
  // Passing no list of extra characters means that even "/" and "&" are encoded, so a value can't
  // end its own query parameter: "x&role=host" becomes "x%26role%3Dhost".
  g_autofree char* e = g_uri_escape_string(v.c_str(), nullptr, FALSE);
  return e ? e : "";
}

// The call's query in its order: sessionId, roomId, role, then partnerName when given, then
// fromLobby for a partner found by the search.
std::string callLocation(const std::string& roomId, bool host, const std::optional<std::string>& partner,
                         bool fromLobby = false) {
  // A guest in room "ab-12" without a partner name gets
  // "/speaking-peer/call?sessionId=ab-12&roomId=ab-12&role=guest". An empty partner name is left
  // out like a missing one.
  std::string loc = "/speaking-peer/call?sessionId=" + escaped(roomId) + "&roomId=" + escaped(roomId) +
                    "&role=" + (host ? "host" : "guest");
  if (partner && !partner->empty()) loc += "&partnerName=" + escaped(*partner);
  if (fromLobby) loc += "&fromLobby=true";
  return loc;
}

async::Task<std::optional<SpeakingPeerUserNames>> storedUser() { co_return co_await services().storedUser(); }

// Combines the signed-in user's names, the name stored on the device and the translated demo text
// into the identity shown to a partner.
async::Task<SpeakingPeerDisplayIdentity> localIdentity() {
  auto user = co_await storedUser();
  co_return resolveSpeakingPeerLocalIdentity(user, services().names->read(), T("speakingPeerDemoMode"));
}

// A flow box cell that is not a stop of its own in the Tab chain (its content may be).
void addCell(Gtk::FlowBox& flow, Gtk::Widget& widget) {
  auto* cell = Gtk::make_managed<Gtk::FlowBoxChild>();
  // Without this the Tab key would stop twice at a button in a flow box, once on the cell and once
  // on the button.
  cell->set_can_focus(false);
  cell->add(widget);
  flow.add(*cell);
}

Gtk::Label* label(const std::string& text, std::initializer_list<const char*> classes = {}, bool wrap = true) {
  auto* l = zrLabel(text, classes);
  // Wrapping is on unless the caller turns it off, since the pages don't scroll sideways and long
  // lines would widen the window.
  l->set_line_wrap(wrap);
  l->set_xalign(0);
  return l;
}

Gtk::Widget* primary(const std::string& name, const std::string& text, std::function<void()> fn) {
  auto* b = Gtk::make_managed<ZrPrimaryButton>(ZrPrimaryButtonProps{text, std::move(fn)});
  b->set_name(name);
  // Wrapper and inner button share the name, so either can be found by it; the accessible name
  // belongs to the inner button, which receives the press.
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
Gtk::Box* pageColumn(Gtk::Bin& page, const std::string& name, const std::string& title, bool back = true) {
  // Comes before the widgets are built, so that the style classes given below already have their
  // rules.
  ensureSpeakingPeerStyles();
  page.set_name(name);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  // Scrolls downwards when needed but not sideways, so the widest unbreakable child sets the
  // page's least width.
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
    // Goes back one page when there is one, otherwise to the hub, for instance when the page was
    // opened directly by its address.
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

// A modal layer in the window's root overlay: a scrim over everything and a card, centred
// or (a sheet) at the bottom. `close` removes it; the scrim takes every click meanwhile.
struct ModalLayer {
  Gtk::Box* card = nullptr;
  Gtk::Widget* root = nullptr;
  std::function<void()> close;
};

// `sheet` decides both the look and the handling of outside presses. The layer is returned hidden;
// the caller fills `card` and calls show_all() on `root`.
ModalLayer openModalLayer(Gtk::Widget& from, const std::string& name, bool sheet, std::function<void()> onDismiss) {
  ModalLayer layer;
  Gtk::Overlay* overlay = router::RouterView::root();
  if (!overlay) overlay = dynamic_cast<Gtk::Overlay*>(from.get_toplevel());
  // An empty layer tells the caller that there was nowhere to put it: `card` is null and `close`
  // holds no function.
  if (!overlay) return layer;
  auto* scrim = Gtk::make_managed<Gtk::EventBox>();
  scrim->set_name(name);
  scrim->get_style_context()->add_class("speaking-peer-scrim");
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  card->get_style_context()->add_class(sheet ? "speaking-peer-sheet" : "speaking-peer-modal");
  card->set_halign(sheet ? Gtk::ALIGN_FILL : Gtk::ALIGN_CENTER);
  card->set_valign(sheet ? Gtk::ALIGN_END : Gtk::ALIGN_CENTER);
  card->set_margin_start(sheet ? 0 : 16);
  card->set_margin_end(sheet ? 0 : 16);
  auto* width = Gtk::make_managed<MaxWidthBin>(sheet ? 600 : 440);
  width->set_valign(sheet ? Gtk::ALIGN_END : Gtk::ALIGN_CENTER);
  // Presses on the card stay on the card.
  auto* cardEvents = Gtk::make_managed<Gtk::EventBox>();
  cardEvents->set_visible_window(false);
  cardEvents->add(*card);
  // Handling the press here stops it from climbing to the scrim, which would otherwise close a
  // sheet pressed on its own card.
  cardEvents->signal_button_press_event().connect([](GdkEventButton*) { return true; });
  width->add(*cardEvents);
  scrim->add(*width);
  // Shared by the copies of `close` held by buttons and scrim handlers, so the scrim is removed
  // once even if two of them run.
  auto closed = std::make_shared<bool>(false);
  layer.close = [overlay, scrim, closed] {
    if (*closed) return;
    *closed = true;
    static_cast<Gtk::Container*>(overlay)->remove(*scrim);
  };
  auto close = layer.close;
  scrim->signal_button_press_event().connect([close, onDismiss, sheet](GdkEventButton*) {
    // A sheet goes when the page around it is pressed; a dialog stays.
    if (sheet) {
      close();
      if (onDismiss) onDismiss();
    }
    // The scrim swallows the press whether or not the layer closed, so nothing below it is
    // activated.
    return true;
  });
  // Connected ahead of the default handler. It hears keys while the focus is inside the layer, and
  // leaves those other than Escape to go on.
  scrim->signal_key_press_event().connect(
      [close, onDismiss](GdkEventKey* e) {
        if (e->keyval != GDK_KEY_Escape) return false;
        close();
        if (onDismiss) onDismiss();
        return true;
      },
      false);
  overlay->add_overlay(*scrim);
  layer.card = card;
  layer.root = scrim;
  return layer;
}

// Minutes are not folded into hours: 65 gives "01:05" and 3725 gives "62:05". Expects zero or more
// seconds.
std::string mmss(long long seconds) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld", seconds / 60, seconds % 60);
  return buf;
}

// The name asked for when nothing names the learner; false when cancelled.
void ensureDisplayName(Gtk::Widget& context, bool forLobby, std::function<void(bool)> done) {
  // The lambda has no captures on purpose: a coroutine keeps its parameters in its frame, while
  // captured values would disappear with the temporary lambda at its first wait.
  async::spawn(
      [](Gtk::Widget* context, bool forLobby, std::function<void(bool)> done) -> async::Task<void> {
        auto user = co_await storedUser();
        auto stored = services().names->read();
        bool needs = needsSpeakingPeerDisplayNamePrompt(user, stored);
        if (!needs) {
          // A known name still has to pass the rule of the choice.
          auto id = resolveSpeakingPeerLocalIdentity(user, stored, T("speakingPeerDemoMode"));
          // Someone who needs no prompt is checked against the lobby rule when `forLobby` is set.
          // If the name is refused, the code falls through to the dialog instead of answering
          // false.
          auto problem = forLobby ? validateSpeakingPeerLobbyDisplayName(id.displayName) : std::nullopt;
          if (!problem) {
            done(true);
            co_return;
          }
        }
        // Cancel by Escape, like the button; a press beside the card does not close it.
        auto layer = openModalLayer(*context, "speaking-peer-name-dialog", false, [done] { done(false); });
        // Nowhere to show the dialog is treated as a cancel, so the caller isn't left waiting.
        if (!layer.card) {
          done(false);
          co_return;
        }
        auto* box = layer.card;
        box->pack_start(*label(T("speakingPeerNamePromptTitle"), {"speaking-peer-subtitle"}), Gtk::PACK_SHRINK);
        auto* lead = label(T("speakingPeerNamePromptText"), {"zr-muted"});
        lead->set_max_width_chars(40);
        box->pack_start(*lead, Gtk::PACK_SHRINK);
        auto* fieldLabel = label(T("speakingPeerNamePromptLabel"), {"speaking-peer-field-label"}, false);
        fieldLabel->set_margin_top(8);
        box->pack_start(*fieldLabel, Gtk::PACK_SHRINK);
        auto* entry = Gtk::make_managed<Gtk::Entry>();
        entry->set_name("speaking-peer-name-entry");
        entry->set_placeholder_text(T("speakingPeerNamePromptHint"));
        zrAccessible(entry, T("speakingPeerNamePromptLabel"));
        // Starts from the stored name, which matters when the dialog opened because the lobby
        // refused it.
        if (stored) entry->set_text(*stored);
        box->pack_start(*entry, Gtk::PACK_SHRINK);
        auto* error = label("", {"zr-error-text"});
        error->set_name("speaking-peer-name-error");
        // show_all() on the layer would otherwise reveal this empty line.
        error->set_no_show_all(true);
        box->pack_start(*error, Gtk::PACK_SHRINK);
        // The message belongs to the text that was refused, so the first edit clears it.
        entry->signal_changed().connect([error] {
          error->set_text("");
          error->hide();
        });
        auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        buttons->set_halign(Gtk::ALIGN_END);
        buttons->set_margin_top(8);
        auto close = layer.close;
        auto* cancel = Gtk::make_managed<Gtk::Button>(T("speakingPeerNamePromptCancel"));
        cancel->set_name("speaking-peer-name-cancel");
        cancel->set_relief(Gtk::RELIEF_NONE);
        cancel->signal_clicked().connect([close, done] {
          close();
          done(false);
        });
        auto* save = Gtk::make_managed<Gtk::Button>(T("speakingPeerNamePromptSave"));
        save->set_name("speaking-peer-name-save");
        save->set_relief(Gtk::RELIEF_NONE);
        save->get_style_context()->add_class("speaking-peer-text-action");
        // The keyboard's done action submits nothing: only "Continue" does.
        save->signal_clicked().connect([close, entry, error, forLobby, done] {
          std::string name = entry->get_text();
          // A problem comes back as a text key and keeps the dialog open. The name is judged as
          // typed and saved trimmed.
          auto problem = forLobby ? validateSpeakingPeerLobbyDisplayName(name) : validateSpeakingPeerDisplayName(name);
          if (problem) {
            error->set_text(T(*problem));
            error->show();
            return;
          }
          // The name is a parameter, so the coroutine owns its copy after the dialog and its entry
          // are gone. The flow goes on to done(true) without waiting for the save.
          async::spawn([](std::string n) -> async::Task<void> { co_await services().names->save(n); }(trimText(name)),
                       "save name");
          close();
          done(true);
        });
        buttons->pack_start(*cancel, Gtk::PACK_SHRINK);
        buttons->pack_start(*save, Gtk::PACK_SHRINK);
        box->pack_start(*buttons, Gtk::PACK_SHRINK);
        // Runs after the card is complete, since widgets start hidden in GTK 3; the focus can go
        // to the entry once it is shown.
        layer.root->show_all();
        entry->grab_focus();
      }(&context, forLobby, std::move(done)),
      "display name gate");
}

}  // namespace

void ensureSpeakingPeerStyles() {
  static bool done = false;
  // The flag is set before the work, so later pages return here and the stylesheet is added a
  // single time.
  if (done) return;
  done = true;
  ensureZrStyles();
  zrInstallStylesheet("speaking-peer.css", GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

// Keep waiting and try Vessa report their action; Escape or a press beside the sheet reports
// nothing. Callers act on tryVessa and treat the other answers alike, so waiting goes on by
// itself.
void showSpeakingPeerWaitingVessaPromptSheet(
    Gtk::Widget& context, std::function<void(std::optional<SpeakingPeerWaitingVessaPromptAction>)> done) {
  ensureSpeakingPeerStyles();
  auto layer = openModalLayer(context, "speaking-peer-vessa-prompt", true, [done] { done(std::nullopt); });
  if (!layer.card) return;
  auto* box = layer.card;
  box->pack_start(*label(T("speakingPeerVessaPromptTitle"), {"speaking-peer-subtitle"}), Gtk::PACK_SHRINK);
  box->pack_start(*label(T("speakingPeerVessaPromptText"), {"zr-muted"}), Gtk::PACK_SHRINK);
  auto close = layer.close;
  auto* keep = primary("speaking-peer-vessa-keep-waiting", T("speakingPeerVessaPromptKeepWaiting"), [close, done] {
    // The layer goes first, so whatever `done` opens does not come up under the scrim.
    close();
    done(SpeakingPeerWaitingVessaPromptAction::keepWaiting);
  });
  keep->set_margin_top(16);
  box->pack_start(*keep, Gtk::PACK_SHRINK);
  box->pack_start(*secondary("speaking-peer-vessa-try", T("speakingPeerVessaPromptTryVessa"),
                             [close, done] {
                               close();
                               done(SpeakingPeerWaitingVessaPromptAction::tryVessa);
                             }),
                  Gtk::PACK_SHRINK);
  layer.root->show_all();
}

void showSpeakingPeerLeaveDialog(Gtk::Widget& context, std::function<void(bool)> done) {
  ensureSpeakingPeerStyles();
  // As a centred dialog it ignores presses outside the card; Escape answers false, the same as the
  // stay button.
  auto layer = openModalLayer(context, "speaking-peer-leave-dialog", false, [done] { done(false); });
  if (!layer.card) return;
  auto* box = layer.card;
  box->pack_start(*label(T("speakingPeerLeaveTitle"), {"speaking-peer-subtitle"}), Gtk::PACK_SHRINK);
  auto* text = label(T("speakingPeerLeaveText"), {"zr-muted"});
  text->set_max_width_chars(40);
  box->pack_start(*text, Gtk::PACK_SHRINK);
  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  buttons->set_halign(Gtk::ALIGN_END);
  buttons->set_margin_top(8);
  auto close = layer.close;
  auto* stay = Gtk::make_managed<Gtk::Button>(T("speakingPeerLeaveStay"));
  stay->set_name("speaking-peer-leave-stay");
  stay->set_relief(Gtk::RELIEF_NONE);
  stay->signal_clicked().connect([close, done] {
    close();
    done(false);
  });
  auto* leave = Gtk::make_managed<Gtk::Button>(T("speakingPeerLeaveConfirm"));
  leave->set_name("speaking-peer-leave-confirm");
  leave->set_relief(Gtk::RELIEF_NONE);
  leave->get_style_context()->add_class("speaking-peer-text-action");
  leave->signal_clicked().connect([close, done] {
    close();
    done(true);
  });
  buttons->pack_start(*stay, Gtk::PACK_SHRINK);
  buttons->pack_start(*leave, Gtk::PACK_SHRINK);
  box->pack_start(*buttons, Gtk::PACK_SHRINK);
  layer.root->show_all();
  // Enter pressed by reflex then stays in the session, and keys reach the scrim's Escape handler.
  stay->grab_focus();
}

// ---- hub ----

SpeakingPeerHubPage::SpeakingPeerHubPage() {
  // The hub is where the other pages' back links lead, so it has no back link of its own.
  auto* column = pageColumn(*this, "speaking-peer-hub", T("speakingPeerHubTitle"), false);
  auto* overline = label(T("speakingPeerHubOverline"), {"speaking-peer-overline"});
  column->pack_start(*overline, Gtk::PACK_SHRINK);
  // pageColumn() has already packed the title, so the overline is added after it and then moved to
  // the top. Index 0 is right because no back link was made.
  column->reorder_child(*overline, 0);
  column->pack_start(*label(T("speakingPeerHubLead"), {"zr-muted"}), Gtk::PACK_SHRINK);
  auto* flow = Gtk::make_managed<Gtk::FlowBox>();
  flow->set_selection_mode(Gtk::SELECTION_NONE);
  flow->set_min_children_per_line(1);
  flow->set_max_children_per_line(4);
  flow->set_row_spacing(12);
  flow->set_column_spacing(12);
  // Gives the cells one common size, so cards with shorter texts line up with the longer ones.
  flow->set_homogeneous(true);
  struct Choice {
    const char* id;
    const char* title;
    const char* text;
    const char* badge;
  };
  // The entries hold text keys, translated as the cards are built. The `id` also goes into the
  // widget name and is what choose() receives, so its spelling has to match the tests there.
  for (const auto& c :
       {Choice{"vessa", "speakingPeerChoiceVessaTitle", "speakingPeerChoiceVessaText", "speakingPeerChoiceVessaBadge"},
        Choice{"find", "speakingPeerChoiceFindTitle", "speakingPeerChoiceFindText", "speakingPeerChoiceFindBadge"},
        Choice{"create", "speakingPeerChoiceCreateTitle", "speakingPeerChoiceCreateText",
               "speakingPeerChoiceCreateBadge"},
        Choice{"join", "speakingPeerChoiceJoinTitle", "speakingPeerChoiceJoinText", "speakingPeerChoiceJoinBadge"}}) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(std::string("speaking-peer-choice-") + c.id);
    button->set_relief(Gtk::RELIEF_NONE);
    button->get_style_context()->add_class("speaking-peer-choice");
    zrAccessible(button, T(c.title));
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    inner->pack_start(*label(T(c.title), {"speaking-peer-choice-title"}), Gtk::PACK_SHRINK);
    auto* description = label(T(c.text), {"zr-muted"});
    // Short lines let the cards sit side by side on wide windows.
    description->set_max_width_chars(26);
    inner->pack_start(*description, Gtk::PACK_SHRINK);
    inner->pack_start(*label(T(c.badge), {"speaking-peer-badge"}), Gtk::PACK_SHRINK);
    button->add(*inner);
    // Copied into a string for the click handler, which runs long after the loop variable has
    // gone.
    std::string id = c.id;
    button->signal_clicked().connect([this, id] { choose(id); });
    addCell(*flow, *button);
  }
  column->pack_start(*flow, Gtk::PACK_SHRINK);
  column->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
  column->pack_start(*label(T("speakingPeerHubNote"), {"zr-muted"}), Gtk::PACK_SHRINK);
  show_all_children();
  // Waits for the page to be mapped before looking for a room to resume. Mapping can happen
  // repeatedly; resume() itself lets one check through.
  signal_map().connect([this] { resume(); });
}

SpeakingPeerHubPage::~SpeakingPeerHubPage() { alive_.kill(); }

// Takes the learner back to a room still active. It asks for a hosted room first and for a joined
// one if there is none. The flag is set before the address is tested, so an early return also uses
// up this page's single check.
void SpeakingPeerHubPage::resume() {
  if (resumeChecked_) return;
  resumeChecked_ = true;
  auto* r = rootRouter();
  // The hub can be mapped while another address is current; it must not lead away from that page.
  if (!r || r->currentState().path != "/speaking-peer") return;
  async::spawn(
      [](SpeakingPeerHubPage* self, async::LivenessToken alive) -> async::Task<void> {
        auto& s = services();
        std::optional<std::string> token;
        // The token source is optional. With no source, or a missing or blank token, nothing is
        // asked about earlier rooms.
        if (s.token) token = co_await s.token();
        if (!alive || !token || trimText(*token).empty()) co_return;
        auto now = std::chrono::system_clock::now();
        auto host = co_await s.sessions->tryResumeActiveHostSession(now);
        if (!alive) co_return;
        if (host) {
          // With a guest present the call can go on directly. Without one the host page opens, and
          // its open() resumes the same room to wait again.
          if (host->hasGuest) go(callLocation(host->roomId, true, std::nullopt));
          else go("/speaking-peer/host");
          co_return;
        }
        auto guest = co_await s.sessions->tryResumeActiveGuestSession(std::nullopt, now);
        if (!alive) co_return;
        if (guest) go(callLocation(guest->roomId, false, std::nullopt));
        (void)self;
      }(this, alive_.token()),
      "room resume");
}

// The Vessa choice opens at once. The others need a token and then a display name, and open their
// page from the callback of ensureDisplayName().
void SpeakingPeerHubPage::choose(const std::string& choice) {
  if (choice == "vessa") {
    go("/vessa");
    return;
  }
  async::spawn(
      [](SpeakingPeerHubPage* self, std::string choice, async::LivenessToken alive) -> async::Task<void> {
        auto& s = services();
        std::optional<std::string> token;
        if (s.token) token = co_await s.token();
        if (!alive) co_return;
        if (!token || trimText(*token).empty()) {
          ZrSnackBar::showInfo(self, T("speakingPeerSignInRequired"));
          // %2F is an encoded slash, so returnTo carries the path "/speaking-peer" as one value.
          go("/?returnTo=%2Fspeaking-peer");
          co_return;
        }
        // Joining by id uses the lobby's name rule as well as searching. "find" and "join" give
        // true here; "create" gives false, so any known name will do.
        bool lobby = choice != "create";
        ensureDisplayName(*self, lobby, [choice, alive](bool ok) {
          // The dialog may be answered after the hub has gone, so the token is tested again here.
          if (!ok || !alive) return;
          push(choice == "find" ? "speakingPeerLobby" : choice == "create" ? "speakingPeerHost" : "speakingPeerJoin");
        });
      }(this, choice, alive_.token()),
      "hub choice");
}

// ---- host room ----

SpeakingPeerHostPage::SpeakingPeerHostPage() {
  body_ = pageColumn(*this, "speaking-peer-host", T("speakingPeerHostTitle"));
  status_ = label(T("speakingPeerHostCreating"), {"zr-muted"});
  status_->set_name("speaking-peer-host-status");
  body_->pack_start(*status_, Gtk::PACK_SHRINK);
  show_all_children();
  // The timers know nothing of the page; these hooks are how they reach it. They capture `this`,
  // so the timers have to be stopped before the page goes, which the destructor does.
  SpeakingPeerHostWaitTimers::Hooks hooks;
  hooks.roomStatus = [](std::string room) -> async::Task<SpeakingPeerRoomStatus> {
    co_return co_await services().repo->getRoomStatus(std::move(room));
  };
  // The poll can tell that someone came but not who, so the call opens without a partner name. The
  // socket's event passes the name it carries.
  hooks.guestSeen = [this] { guestArrived(std::nullopt); };
  hooks.pollStopped = [this] { status_->set_text(T("speakingPeerHostPollStopped")); };
  hooks.expired = [this] { roomExpired(); };
  hooks.offerVessa = [this] { offerVessa(); };
  hooks.countdown = [this](std::optional<long long> left) {
    // The label is made in showRoom(), so it is null until the room is known. No remaining time
    // empties it.
    if (countdown_) countdown_->set_text(left ? L().format("speakingPeerTimeLeft", {{"time", mmss(*left)}}) : "");
  };
  timers_ = std::make_unique<SpeakingPeerHostWaitTimers>(mainLoopSpeakingPeerCallClock(), std::move(hooks));
  // A sign-out ends the waiting here without a message or navigation; `roomOver_` makes the later
  // steps of open() stop too.
  ended_ = services().sessionEnded.listen([this](int) {
    roomOver_ = true;
    stopTimers();
  });
  // Started last, because open() reads the clock of `timers_` and writes to `status_`.
  async::spawn(open(), "host room");
}

SpeakingPeerHostPage::~SpeakingPeerHostPage() {
  // Ending the token first makes a pending coroutine stop at its next test. The room isn't left
  // here, since the page also goes away when the call opens and the call needs the room.
  alive_.kill();
  stopTimers();
}

// Ends both sources of news, the timers with their poll and the socket events. It can run more
// than once, for example from closeRoom() and again from the destructor.
void SpeakingPeerHostPage::stopTimers() {
  timers_->stop();
  events_.cancel();
}

// Resumes a room of this device or creates one, shows it, listens for its events and then joins it
// as host. After the waits it tests whether the page still exists, and at several steps whether
// the room is already over.
async::Task<void> SpeakingPeerHostPage::open() {
  auto alive = alive_.token();
  auto& s = services();
  std::string roomId, code;
  std::optional<TimePoint> expires;
  try {
    auto resumed = co_await s.sessions->tryResumeActiveHostSession(timers_->now());
    if (!alive) co_return;
    if (resumed) {
      roomId = resumed->roomId;
      // A resumed session offers no separate code here, so its room id stands in for one; a
      // created room has both.
      code = resumed->roomId;
      expires = resumed->expiresAt;
    } else {
      auto created = co_await s.repo->createSession();
      if (!alive) co_return;
      roomId = created.sessionId;
      code = created.code;
      expires = created.expiresAt;
    }
  } catch (const std::exception&) {
    // The page stays open with the message. No timers have been started and no room is shown at
    // this point.
    if (alive) status_->set_text(T("speakingPeerCreateFailed"));
    co_return;
  }
  // The session may have ended during the request; a room that is over must not be shown.
  if (roomOver_) co_return;
  showRoom(roomId, code, expires);
  // Tested again because showRoom() starts the timers, and one of their hooks may have ended the
  // room already.
  if (roomOver_) co_return;
  // The guest's arrival opens the call; the room's end closes the page.
  events_ = s.socket->watch(roomId, [this, alive](const SpeakingPeerSocketEvent& e) {
    // The socket can carry news of other rooms, so events are matched against `roomId_`, which
    // showRoom() has set by now.
    if (!alive || roomOver_ || !e.concernsRoom(roomId_)) return;
    if (e.kind == SpeakingPeerEventKind::participantJoined) {
      guestArrived(e.displayName);
    } else if (e.kind == SpeakingPeerEventKind::alreadyInRoom) {
      ZrSnackBar::showInfo(this, T("speakingPeerAlreadyInRoom"));
      async::spawn(rejoin(), "host rejoin");
    } else if (e.kind == SpeakingPeerEventKind::serverShuttingDown) {
      roomEnded("speakingPeerServerShuttingDown");
    } else if (e.kind == SpeakingPeerEventKind::roomEnded || e.kind == SpeakingPeerEventKind::roomNotFound) {
      roomEnded(e.kind == SpeakingPeerEventKind::roomEnded ? "speakingPeerRoomEnded" : "speakingPeerRoomNotFound");
    } else if (e.kind == SpeakingPeerEventKind::signalingError) {
      // Changes the text alone: the room stays open, and the timers can still see a guest or an
      // expiry.
      status_->set_text(T("speakingPeerConnectFailed"));
    }
  });
  try {
    auto id = co_await localIdentity();
    if (!alive) co_return;
    std::optional<std::string> token;
    if (s.token) token = co_await s.token();
    if (!alive) co_return;
    // Comes after the subscription above, so events caused by the join itself are not missed. A
    // missing token is sent as an empty string.
    co_await s.host->connectAndJoinAsHost(id.displayName, roomId, token.value_or(""));
    if (!alive || roomOver_) co_return;
    status_->set_text(T("speakingPeerHostWaiting"));
    // Tells the timers that the host is in the room, which is the start of the actual waiting.
    timers_->hostJoined();
  } catch (const std::exception&) {
    if (alive) status_->set_text(T("speakingPeerConnectFailed"));
  }
}

// Used when the server reports the end. Unlike roomExpired() and closeRoom(), it leaves the page
// open, so that the reason stays readable in the status line.
void SpeakingPeerHostPage::roomEnded(const std::string& key) {
  roomOver_ = true;
  stopTimers();
  status_->set_text(T(key));
  // The room id is copied into the coroutine, so the request can outlive the page.
  async::spawn([](std::string room) -> async::Task<void> { co_await services().repo->leaveSession(room); }(roomId_),
               "room ended");
}

void SpeakingPeerHostPage::guestArrived(const std::optional<std::string>& name) {
  // The socket's report and the poll may both see the guest: the first one opens the call.
  if (guestJoined_ || roomOver_) return;
  // Set before anything else, so a second report in the meantime returns at the top.
  guestJoined_ = true;
  stopTimers();
  go(callLocation(roomId_, true, name));
}

void SpeakingPeerHostPage::roomExpired() {
  // Does nothing when the room has already ended in another way, so the learner gets one message
  // and one navigation.
  if (roomOver_) return;
  roomOver_ = true;
  stopTimers();
  // The socket may have been shut down already, for example by a sign-out, and then there is no
  // room to leave on it.
  if (!services().socket->disposed()) services().socket->leaveRoom();
  async::spawn([](std::string room) -> async::Task<void> { co_await services().repo->leaveSession(room); }(roomId_),
               "room expired");
  ZrSnackBar::showInfo(this, T("speakingPeerSessionExpired"));
  // go() waits for the loop to be idle, so the notice above is requested while the page still
  // exists.
  go("/speaking-peer");
}

void SpeakingPeerHostPage::offerVessa() {
  // With a guest there or the room over there is nothing left to wait for, so the sheet would come
  // too late.
  if (guestJoined_ || roomOver_) return;
  showSpeakingPeerWaitingVessaPromptSheet(
      *this, [alive = alive_.token()](std::optional<SpeakingPeerWaitingVessaPromptAction> a) {
        // The room stays open underneath the partner page.
        if (alive && a == SpeakingPeerWaitingVessaPromptAction::tryVessa) push("speakingVessaLive");
      });
}

async::Task<void> SpeakingPeerHostPage::rejoin() {
  // The server still holds an older join of this device: join again, once.
  if (rejoins_ >= 1 || roomId_.empty()) co_return;
  // Counted before the first wait, so a second "already in room" event arriving during the attempt
  // doesn't start another.
  ++rejoins_;
  auto alive = alive_.token();
  auto& s = services();
  try {
    // Drops this device's hold on the room before joining again; the join below uses the same room
    // id.
    if (!s.socket->disposed()) s.socket->leaveRoom();
    auto id = co_await localIdentity();
    if (!alive) co_return;
    std::optional<std::string> token;
    if (s.token) token = co_await s.token();
    // Ends quietly without a token, whereas open() goes on with an empty one.
    if (!alive || !token || token->empty()) co_return;
    co_await s.host->connectAndJoinAsHost(id.displayName, roomId_, *token);
  } catch (const std::exception&) {
    if (alive) status_->set_text(T("speakingPeerConnectFailed"));
  }
}

// Waiting for the partner, with the AI partner in the meantime: the room stays open under
// the partner's page.
Gtk::Widget* SpeakingPeerHostPage::waitingCard() {
  // Builds the card and moves the page's status line into it, so it works once per page and needs
  // `status_` to be still in `body_`.
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  card->set_name("speaking-peer-host-waiting");
  card->get_style_context()->add_class("speaking-peer-waiting-card");
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  auto* dots = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  dots->set_valign(Gtk::ALIGN_CENTER);
  std::vector<Gtk::Widget*> pulsing;
  for (int i = 0; i < 3; ++i) {
    auto* dot = Gtk::make_managed<Gtk::Box>();
    dot->set_size_request(10, 10);
    dot->set_valign(Gtk::ALIGN_CENTER);
    dot->get_style_context()->add_class("speaking-peer-dot");
    dots->pack_start(*dot, Gtk::PACK_SHRINK);
    pulsing.push_back(dot);
  }
  // The dots pulse one after the other, each 0.22 of the 1400 ms cycle ahead of the one
  // before; on the card's own frame clock, so the pulse ends with the card.
  auto settings = Gtk::Settings::get_default();
  // Follows the desktop's animation setting; when it is off the dots stay still at full strength.
  // If no settings object is available, they pulse.
  if (!settings || settings->property_gtk_enable_animations().get_value()) {
    dots->add_tick_callback([pulsing](const Glib::RefPtr<Gdk::FrameClock>& frames) {
      // Frame time is in microseconds, so the remainder by 1,400,000 is the place in the cycle:
      // 700,000 gives t = 0.5.
      const double t = static_cast<double>(frames->get_frame_time() % 1'400'000) / 1'400'000.0;
      for (std::size_t i = 0; i < pulsing.size(); ++i) {
        // Wraps round at 1. At t = 0.5 the three phases are 0.5, 0.72 and 0.94; at t = 0.9 the
        // second is 1.12, which becomes 0.12.
        const double phase = std::fmod(t + 0.22 * static_cast<double>(i), 1.0);
        // Maps phase 0 to opacity 0.35 and phase 1 to 1.0, so 0.5 gives 0.675. A dot brightens
        // steadily, then drops back to 0.35. The clamp keeps rounding inside the range.
        pulsing[i]->set_opacity(std::clamp(phase * 0.65 + 0.35, 0.35, 1.0));
      }
      // Returning true keeps the callback for the next frame. It holds bare pointers to the dots,
      // which are children of the box it is attached to.
      return true;
    });
  }
  row->pack_start(*dots, Gtk::PACK_SHRINK);
  // The status line moves into the card: it says "waiting" or why the room cannot wait.
  status_->reference();
  // The extra reference taken above keeps the managed label alive between the two containers;
  // without it, leaving `body_` could destroy it. It is given back once the row holds the label.
  body_->remove(*status_);
  row->pack_start(*status_, Gtk::PACK_EXPAND_WIDGET);
  status_->unreference();
  card->pack_start(*row, Gtk::PACK_SHRINK);
  // As wide as its caption, which wraps rather than widen the narrowest window.
  ZrSecondaryButtonProps props{T("speakingPeerHostTalkWithVessa"), [this] {
                                 // The card stays visible after the room has ended, so the button
                                 // tests the flag when it is pressed.
                                 if (!roomOver_) push("speakingVessaLive");
                               }};
  props.shrinkWrap = true;
  auto* vessa = Gtk::make_managed<ZrSecondaryButton>(props);
  vessa->set_name("speaking-peer-host-vessa");
  vessa->button().set_name("speaking-peer-host-vessa");
  zrAccessible(&vessa->button(), props.label);
  vessa->set_halign(Gtk::ALIGN_START);
  // Walks down to the caption's label, wherever the button keeps it. The function refers to itself
  // by reference, which works because it is called here and not kept.
  std::function<void(Gtk::Widget&)> wrap = [&wrap](Gtk::Widget& w) {
    if (auto* l = dynamic_cast<Gtk::Label*>(&w)) {
      l->set_line_wrap(true);
      // Breaks inside a word when the word alone is wider than the line.
      l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
      l->set_justify(Gtk::JUSTIFY_CENTER);
    } else if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
      for (auto* child : c->get_children()) wrap(*child);
    }
  };
  wrap(*vessa);
  card->pack_start(*vessa, Gtk::PACK_SHRINK);
  return card;
}

void SpeakingPeerHostPage::showRoom(const std::string& roomId, const std::string& code,
                                    std::optional<TimePoint> expiresAt) {
  // Set first, because the event handler, the buttons and the requests to leave the room all work
  // with it.
  roomId_ = roomId;
  body_->pack_start(*label(T("speakingPeerHostLead"), {"zr-muted"}), Gtk::PACK_SHRINK);
  auto* tiles = Gtk::make_managed<Gtk::FlowBox>();
  tiles->set_name("speaking-peer-host-code");
  tiles->set_selection_mode(Gtk::SELECTION_NONE);
  // Keeps the value between 1 and 8, as a flow box line needs at least one child: 6 characters
  // give 6, an empty code gives 1, and 12 give 8.
  tiles->set_min_children_per_line(std::max<guint>(1, std::min<guint>(8, code.size())));
  tiles->set_max_children_per_line(8);
  tiles->set_halign(Gtk::ALIGN_START);
  // Short codes get one tile per character. Longer ones, such as a room id standing in for the
  // code, are shown as one line of text: "AB12CD" becomes six tiles, a 36-character id a single
  // label.
  if (code.size() <= 8) {
    for (char ch : code) addCell(*tiles, *label(std::string(1, ch), {"speaking-peer-code"}, false));
  } else {
    addCell(*tiles, *label(code, {"zr-muted"}));
  }
  // Gives the whole code as the accessible name, so it can be read in one piece and not as
  // separate letters.
  zrAccessible(tiles, code);
  body_->pack_start(*tiles, Gtk::PACK_SHRINK);
  // The link is built from the room id, not from the code shown above, which may differ for a
  // newly created room.
  std::string link = buildInviteLink(Environment::webAppUrl(), roomId);
  auto* linkLabel = label(link, {"zr-muted"});
  linkLabel->set_name("speaking-peer-host-link");
  // Lets the learner mark and copy part of the address by hand as well as with the button below.
  linkLabel->set_selectable(true);
  // An address has no spaces: it breaks anywhere rather than widen the narrowest window.
  linkLabel->set_line_wrap_mode(Pango::WRAP_CHAR);
  body_->pack_start(*linkLabel, Gtk::PACK_SHRINK);
  countdown_ = label("", {"speaking-peer-subtitle"});
  countdown_->set_name("speaking-peer-host-countdown");
  body_->pack_start(*countdown_, Gtk::PACK_SHRINK);
  auto* row = Gtk::make_managed<Gtk::FlowBox>();
  row->set_selection_mode(Gtk::SELECTION_NONE);
  row->set_max_children_per_line(2);
  row->set_halign(Gtk::ALIGN_FILL);
  // The text is captured by value, since `code` refers to a string of open() that is gone when the
  // button is pressed.
  addCell(*row, *secondary("speaking-peer-copy-code", T("speakingPeerCopyCode"), [this, code] {
    Gtk::Clipboard::get()->set_text(code);
    ZrSnackBar::showInfo(this, T("speakingPeerCopied"));
  }));
  addCell(*row, *secondary("speaking-peer-copy-link", T("speakingPeerCopyLink"), [this, link] {
    Gtk::Clipboard::get()->set_text(link);
    ZrSnackBar::showInfo(this, T("speakingPeerCopied"));
  }));
  body_->pack_start(*row, Gtk::PACK_SHRINK);
  body_->pack_start(*waitingCard(), Gtk::PACK_SHRINK);
  // Closing ends the room for good: drawn in the error colour.
  const auto scheme = zrColorsOf(*this);
  ZrSecondaryButtonProps closeProps{T("speakingPeerCloseRoom"), [this] { closeRoom(); }};
  closeProps.foregroundColor = scheme.error;
  closeProps.borderColor = scheme.error;
  auto* close = Gtk::make_managed<ZrSecondaryButton>(closeProps);
  close->set_name("speaking-peer-close-room");
  close->button().set_name("speaking-peer-close-room");
  zrAccessible(&close->button(), T("speakingPeerCloseRoom"));
  close->set_halign(Gtk::ALIGN_START);
  body_->pack_start(*close, Gtk::PACK_SHRINK);
  // These widgets were added after the constructor's own call, so they need showing as well.
  show_all_children();
  // Comes last, because the hooks may write to the countdown label at once. The end of the room
  // can be unknown, and is then passed on as empty.
  timers_->roomShown(roomId, expiresAt);
}

void SpeakingPeerHostPage::closeRoom() {
  auto& s = services();
  // Set before the timers and the socket are stopped, so a late hook or event finds the room over
  // and does nothing.
  roomOver_ = true;
  stopTimers();
  if (!s.socket->disposed()) s.socket->leaveRoom();
  // Tells the server separately from the socket. The request owns its copy of the id and goes on
  // after the page has been left.
  async::spawn([](std::string room) -> async::Task<void> { co_await services().repo->leaveSession(room); }(roomId_),
               "close room");
  go("/speaking-peer");
}

// ---- join ----

SpeakingPeerJoinPage::SpeakingPeerJoinPage(std::optional<std::string> roomId) {
  auto* column = pageColumn(*this, "speaking-peer-join", T("speakingPeerJoinTitle"));
  column->pack_start(*label(T("speakingPeerJoinLead"), {"zr-muted"}), Gtk::PACK_SHRINK);
  entry_ = Gtk::make_managed<Gtk::Entry>();
  entry_->set_name("speaking-peer-join-code");
  entry_->set_placeholder_text(T("speakingPeerJoinHint"));
  zrAccessible(entry_, T("speakingPeerJoinHint"));
  // A link fills the room in; the learner confirms.
  if (roomId && isValidRoomId(*roomId)) entry_->set_text(normalizeRoomId(*roomId));
  // Enter in the field takes the same way as the button, and join() itself keeps the two from
  // overlapping.
  entry_->signal_activate().connect([this] { async::spawn(join(), "join room"); });
  column->pack_start(*entry_, Gtk::PACK_SHRINK);
  error_ = label("", {"zr-error-text"});
  error_->set_name("speaking-peer-join-error");
  column->pack_start(*error_, Gtk::PACK_SHRINK);
  auto* submit =
      primary("speaking-peer-join-submit", T("speakingPeerJoinSubmit"), [this] { async::spawn(join(), "join room"); });
  submit->set_halign(Gtk::ALIGN_START);
  column->pack_start(*submit, Gtk::PACK_SHRINK);
  show_all_children();
}

SpeakingPeerJoinPage::~SpeakingPeerJoinPage() { alive_.kill(); }

// Asks the server to let the learner into the typed room and opens the call as guest. Failures end
// in one line under the field, and the page is ready for another try.
async::Task<void> SpeakingPeerJoinPage::join() {
  // A second press or Enter during a request is ignored. The paths that stay on the page clear the
  // flag again.
  if (busy_) co_return;
  busy_ = true;
  auto alive = alive_.token();
  // Read before the wait, so later typing does not change what was asked for.
  std::string input = entry_->get_text();
  error_->set_text("");
  try {
    auto session = co_await services().repo->joinSession(input);
    // Has to come before `busy_` is cleared, because that is a member of a page that may be gone.
    if (!alive) co_return;
    busy_ = false;
    // Uses the session id from the answer and not the typed text, which could have been a code.
    go(callLocation(session.sessionId, false, std::nullopt));
  } catch (const SpeakingPeerException& e) {
    if (!alive) co_return;
    busy_ = false;
    // The general "not found" key is swapped for the one about a code, as the learner has just
    // typed it. Other keys are looked up as they are.
    error_->set_text(T(e.key == "speakingPeerRoomNotFound" ? "speakingPeerRoomNotFoundCode" : e.key));
  } catch (const http::HttpError& e) {
    if (!alive) co_return;
    busy_ = false;
    // Status 404 counts as an unknown room. Another status such as 500, or no response at all, is
    // shown as a failed connection.
    bool gone = e.response && e.response->status == 404;
    error_->set_text(T(gone ? "speakingPeerRoomNotFoundCode" : "speakingPeerConnectFailed"));
  } catch (const std::exception&) {
    if (!alive) co_return;
    busy_ = false;
    error_->set_text(T("speakingPeerConnectFailed"));
  }
}

// ---- lobby ----

SpeakingPeerLobbyPage::SpeakingPeerLobbyPage() : svc_(appContainer().read(speakingPeerServicesProvider)) {
  auto* column = pageColumn(*this, "speaking-peer-lobby", T("speakingPeerLobbyTitle"));
  column->pack_start(*label(T("speakingPeerLobbyLead"), {"zr-muted"}), Gtk::PACK_SHRINK);
  status_ = label("", {"speaking-peer-subtitle"});
  status_->set_name("speaking-peer-lobby-status");
  column->pack_start(*status_, Gtk::PACK_SHRINK);
  // The button starts a new coroutine per press; search() returns at once when a search is already
  // running.
  start_ = primary("speaking-peer-lobby-start", T("speakingPeerLobbyStart"),
                   [this] { async::spawn(search(), "partner search"); });
  start_->set_halign(Gtk::ALIGN_START);
  column->pack_start(*start_, Gtk::PACK_SHRINK);
  cancel_ = secondary("speaking-peer-lobby-cancel", T("speakingPeerLobbyCancel"), [this] {
    // stopSearch() leaves the status text alone, so the callers decide what the line says
    // afterwards: nothing here, the reason after a timeout.
    stopSearch(true);
    status_->set_text("");
  });
  cancel_->set_halign(Gtk::ALIGN_START);
  column->pack_start(*cancel_, Gtk::PACK_SHRINK);
  show_all_children();
  // There is nothing to cancel yet. From here on search() and stopSearch() switch the two buttons
  // in opposite directions.
  cancel_->set_sensitive(false);
  SpeakingPeerLobbyWaitTimers::Hooks hooks;
  hooks.timedOut = [this] {
    stopSearch(true);
    status_->set_text(T("speakingPeerLobbyTimeout"));
  };
  hooks.offerVessa = [this] { offerVessa(); };
  timers_ = std::make_unique<SpeakingPeerLobbyWaitTimers>(mainLoopSpeakingPeerCallClock(), std::move(hooks));
  // The session is over, so no cancel is sent for it; the search just ends on the page.
  ended_ = services().sessionEnded.listen([this](int) { stopSearch(false); });
}

SpeakingPeerLobbyPage::~SpeakingPeerLobbyPage() {
  // The token ends first, then the search is withdrawn, so that the server does not match a
  // learner who has left. After a partner was found `searching_` is false, and no cancel is sent.
  alive_.kill();
  stopSearch(true);
}

// Ends the search on the page, and on the server when `tellServer` is set. Can be called when
// nothing runs: timers and events are stopped again, but no cancel goes out.
void SpeakingPeerLobbyPage::stopSearch(bool tellServer) {
  timers_->searchStopped();
  events_.cancel();
  // Reads `searching_` before the next line clears it; in the other order the server would not be
  // told.
  if (searching_ && tellServer && !svc_->socket->disposed()) svc_->socket->emitCancelSearch();
  searching_ = false;
  if (start_) start_->set_sensitive(true);
  if (cancel_) cancel_->set_sensitive(false);
}

// Checks the name, connects, listens and then asks for a partner. The outcome comes later through
// the events or the timers.
async::Task<void> SpeakingPeerLobbyPage::search() {
  if (searching_) co_return;
  auto alive = alive_.token();
  auto& s = services();
  auto id = co_await localIdentity();
  if (!alive) co_return;
  if (auto problem = validateSpeakingPeerLobbyDisplayName(id.displayName)) {
    // The search does not start with a name the lobby refuses; the reason goes into the status
    // line and the start button stays usable.
    status_->set_text(T(*problem));
    co_return;
  }
  std::optional<std::string> token;
  if (s.token) token = co_await s.token();
  if (!alive) co_return;
  // Set before connecting, so that the cancel button and a sign-out can already end the search
  // while the connection is being made.
  searching_ = true;
  start_->set_sensitive(false);
  cancel_->set_sensitive(true);
  status_->set_text(T("speakingPeerLobbySearching"));
  try {
    co_await s.socket->connect(token.value_or(""));
  } catch (const std::exception&) {
    if (!alive) co_return;
    // Nothing was asked of the server yet, so there is nothing to withdraw.
    stopSearch(false);
    status_->set_text(T("speakingPeerConnectFailed"));
    co_return;
  }
  // A cancel during the connection cleared the flag; going on would start a search the learner has
  // given up.
  if (!alive || !searching_) co_return;
  // There is no room yet, so the subscription uses a name of its own in place of a room id.
  events_ = s.socket->watch("__lobby__", [this, alive](const SpeakingPeerSocketEvent& e) {
    if (!alive || !searching_) return;
    using K = SpeakingPeerEventKind;
    // The line changes only when the event carries a place in the queue; without one the plain
    // searching text stays.
    if (e.kind == K::lobbyWaiting && e.queuePosition) {
      status_->set_text(T("speakingPeerLobbySearching") + "  " +
                        L().format("speakingPeerLobbyQueue", {{"count", *e.queuePosition}}));
    } else if (e.kind == K::lobbyAlreadySearching) {
      // Only the text changes; the search on this page goes on.
      status_->set_text(T("speakingPeerLobbyAlreadySearching"));
    } else if (e.kind == K::lobbyFull) {
      // The server has already turned the request down, so no cancel is sent back. The text is set
      // afterwards.
      stopSearch(false);
      status_->set_text(T("speakingPeerLobbyFull"));
    } else if (e.kind == K::lobbySearchCancelled) {
      stopSearch(false);
    } else if (e.kind == K::lobbyPartnerFound && isValidRoomId(e.roomId)) {
      // An event with a malformed room id does not get this far and leaves the search running.
      std::string room = normalizeRoomId(e.roomId);
      auto partner = e.partnerDisplayName;
      auto hostToken = e.hostToken;
      // Clears the flag directly instead of calling stopSearch(), so the start button stays
      // disabled while the call is being opened.
      searching_ = false;
      timers_->searchStopped();
      events_.cancel();
      async::spawn(
          [](std::string room, std::optional<std::string> hostToken, std::optional<std::string> partner,
             async::LivenessToken alive) -> async::Task<void> {
            // The side with the host token hosts: its token is kept like a created room's.
            if (hostToken) co_await services().tokens->save(*hostToken, room);
            // The token is saved before this test, so it is kept even if the page went away in the
            // meantime; only the navigation is dropped.
            if (!alive) co_return;
            // Holding a host token means the role "host", otherwise "guest". The last argument
            // marks the partner as found by the search, which gives the call page its report
            // button.
            go(callLocation(room, hostToken.has_value(), partner, true));
          }(room, hostToken, partner, alive),
          "partner found");
    }
  });
  // Timers and request come after the subscription, so that a quick answer finds someone
  // listening.
  timers_->searchStarted();
  s.socket->emitFindPartner(trimText(id.displayName));
}

void SpeakingPeerLobbyPage::offerVessa() {
  // The offer makes sense while a search runs; a partner may have been found just before the timer
  // fired.
  if (!searching_) return;
  showSpeakingPeerWaitingVessaPromptSheet(
      *this, [this, alive = alive_.token()](std::optional<SpeakingPeerWaitingVessaPromptAction> a) {
        if (!alive || a != SpeakingPeerWaitingVessaPromptAction::tryVessa) return;
        // Going to Vessa gives up the search, unlike on the host page, where the room stays open.
        // Dismissing the sheet lets the search go on.
        stopSearch(true);
        push("speakingVessaLive");
      });
}

// ---- call ----

namespace {

// Identifies a topic by its trimmed id, or by its title when the id is blank: " t7 " gives "t7",
// while a blank id with the title "Food" gives "Food".
std::string topicKey(const SpeakingPeerTopic& t) {
  auto id = trimText(t.id);
  return id.empty() ? t.title : id;
}

Gtk::Button* roundButton(const std::string& name, const std::string& icon, const std::string& tooltip) {
  auto* b = Gtk::make_managed<Gtk::Button>();
  b->set_name(name);
  b->set_image_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  // GTK can be set to hide images in buttons, and these have no text to fall back on.
  b->set_always_show_image(true);
  b->get_style_context()->add_class("speaking-peer-control");
  b->set_tooltip_text(tooltip);
  // The tooltip doubles as the accessible name, since the button shows nothing but an icon.
  zrAccessible(b, tooltip);
  return b;
}

void setButton(Gtk::Button* b, const std::string& icon, const std::string& tooltip) {
  b->set_image_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  b->set_tooltip_text(tooltip);
  // The accessible name has to follow the tooltip, or a screen reader would go on announcing the
  // earlier state.
  zrAccessible(b, tooltip);
}

Gtk::Label* banner(const std::string& name, const std::string& text, bool error) {
  auto* l = label(text, {"speaking-peer-banner"});
  l->set_name(name);
  if (error) l->get_style_context()->add_class("speaking-peer-banner-error");
  // Banners start hidden and survive the page's show_all_children(); render() shows them by their
  // flags.
  l->set_no_show_all(true);
  return l;
}

}  // namespace

SpeakingPeerCallPage::SpeakingPeerCallPage(SpeakingPeerCallRoute route)
    : svc_(appContainer().read(speakingPeerServicesProvider)), route_(std::move(route)) {
  ensureSpeakingPeerStyles();
  set_name("speaking-peer-call");
  bool host = route_.role == SpeakingPeerSignalingRole::host;
  // A missing or blank name in the address gives the demo partner's text, and a real one is
  // trimmed: " A " is shown as "A".
  partnerLabelText_ = route_.partnerName && !trimText(*route_.partnerName).empty() ? trimText(*route_.partnerName)
                                                                                   : T("speakingPeerCallPartnerDemo");
  pageStack_ = Gtk::make_managed<Gtk::Stack>();
  auto* root = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  root->get_style_context()->add_class("speaking-peer-call-body");
  root->get_style_context()->add_class("zr-page");
  // Title bar: the partner above the room's remaining time; report and topic on the right.
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  auto* partnerTitle = label(partnerLabelText_, {"speaking-peer-subtitle"}, false);
  partnerTitle->set_name("speaking-peer-partner-name");
  partnerTitle->set_halign(Gtk::ALIGN_CENTER);
  partnerTitle->set_ellipsize(Pango::ELLIPSIZE_END);
  titles->pack_start(*partnerTitle, Gtk::PACK_SHRINK);
  countdown_ = label("", {"zr-muted"}, false);
  countdown_->set_name("speaking-peer-call-countdown");
  countdown_->set_halign(Gtk::ALIGN_CENTER);
  titles->pack_start(*countdown_, Gtk::PACK_SHRINK);
  // As the centre widget the titles stay in the middle of the bar, however many buttons stand on
  // the right.
  bar->set_center_widget(*titles);
  auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  // Reporting is offered for partners found by the search, not for someone invited by a code or
  // link.
  if (route_.fromLobby) {
    auto* reportButton =
        roundButton("speaking-peer-report", "mail-mark-important-symbolic", T("speakingPeerReportPartner"));
    // roundButton() gives the look of the call controls; in the title bar the button is flat
    // instead.
    reportButton->get_style_context()->remove_class("speaking-peer-control");
    reportButton->set_relief(Gtk::RELIEF_NONE);
    reportButton->signal_clicked().connect([this] { report(); });
    actions->pack_start(*reportButton, Gtk::PACK_SHRINK);
  }
  // The host picks the topic, so a guest gets neither this button nor the one in the topic panel.
  if (host) {
    auto* shuffle =
        roundButton("speaking-peer-shuffle", "media-playlist-shuffle-symbolic", T("speakingPeerCallShuffle"));
    shuffle->get_style_context()->remove_class("speaking-peer-control");
    shuffle->set_relief(Gtk::RELIEF_NONE);
    // `call_` is made further down in this constructor; the handler reads it when the button is
    // pressed.
    shuffle->signal_clicked().connect([this] { call_->shuffleTopic(); });
    actions->pack_start(*shuffle, Gtk::PACK_SHRINK);
  }
  bar->pack_end(*actions, Gtk::PACK_SHRINK);
  root->pack_start(*bar, Gtk::PACK_SHRINK);
  // Banners, each only while its flag is set, in this order.
  expiryBanner_ = banner("speaking-peer-expiry-banner", T("speakingPeerExpiryWarning"), false);
  hostBanner_ = banner("speaking-peer-host-banner", T("speakingPeerHostDisconnectedBanner"), true);
  guestBanner_ = banner("speaking-peer-guest-banner", T("speakingPeerGuestDisconnectedBanner"), false);
  for (auto* b : {expiryBanner_, hostBanner_, guestBanner_}) root->pack_start(*b, Gtk::PACK_SHRINK);
  // Main area: topic panel and stage, side by side on a desktop width, stacked below it.
  main_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  topicPanel_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  topicPanel_->set_name("speaking-peer-topic");
  topicPanel_->get_style_context()->add_class("speaking-peer-topic-content");
  // Always in place, so that the stage never moves when the first topic comes.
  topicScroll_ = Gtk::make_managed<Gtk::ScrolledWindow>();
  topicScroll_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  topicScroll_->set_shadow_type(Gtk::SHADOW_NONE);
  topicScroll_->get_style_context()->add_class("speaking-peer-topic");
  // Equal least and greatest heights fix the panel at 150, and a longer topic scrolls inside it.
  topicScroll_->set_min_content_height(150);
  topicScroll_->set_max_content_height(150);
  topicScroll_->add(*topicPanel_);
  // Glib's ustring knows Unicode, so letters beyond ASCII are put in capitals too.
  auto* heading = label(Glib::ustring(T("speakingPeerLiveTopic")).uppercase(), {"speaking-peer-overline"});
  topicTitle_ = label(T("speakingPeerTopicWaiting"), {"speaking-peer-subtitle"});
  topicTitle_->set_name("speaking-peer-topic-title");
  topicDescription_ = label("", {"zr-muted"});
  topicDescription_->set_lines(6);
  topicDescription_->set_ellipsize(Pango::ELLIPSIZE_END);
  topicPoints_ = label("", {});
  for (auto* w : std::initializer_list<Gtk::Widget*>{heading, topicTitle_, topicDescription_, topicPoints_}) {
    topicPanel_->pack_start(*w, Gtk::PACK_SHRINK);
  }
  // Both lines stay hidden until render() has a revealed topic with something to put in them.
  topicDescription_->set_no_show_all(true);
  topicPoints_->set_no_show_all(true);
  if (host) {
    auto* change = Gtk::make_managed<Gtk::Button>(T("speakingPeerCallShuffle"));
    change->set_name("speaking-peer-topic-change");
    change->set_relief(Gtk::RELIEF_NONE);
    change->set_halign(Gtk::ALIGN_START);
    zrAccessible(change, T("speakingPeerCallShuffle"));
    change->signal_clicked().connect([this] { call_->shuffleTopic(); });
    topicPanel_->pack_start(*change, Gtk::PACK_SHRINK);
  }
  main_->pack_start(*topicScroll_, Gtk::PACK_SHRINK);
  // Stage: the partner fills it, oneself in an inset, the controls along the bottom.
  auto* stage = Gtk::make_managed<Gtk::Overlay>();
  stage->get_style_context()->add_class("speaking-peer-stage");
  partnerTile_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  partnerTile_->set_name("speaking-peer-partner-tile");
  partnerTile_->get_style_context()->add_class("speaking-peer-tile");
  partnerTile_->set_size_request(-1, 200);
  partnerMessage_ = label(T("speakingPeerCallEstablishing"), {}, true);
  partnerMessage_->set_name("speaking-peer-partner-message");
  partnerMessage_->set_halign(Gtk::ALIGN_CENTER);
  partnerMessage_->set_valign(Gtk::ALIGN_CENTER);
  partnerMessage_->set_justify(Gtk::JUSTIFY_CENTER);
  partnerMessage_->set_vexpand(true);
  // Keeps the centred message clear of the controls, which lie over the bottom of the same stage.
  partnerMessage_->set_margin_bottom(72);
  partnerTile_->pack_start(*partnerMessage_, Gtk::PACK_EXPAND_WIDGET);
  stage->add(*partnerTile_);
  // Own inset: the video (or the initials) with the camera switch and the tag over it.
  auto* selfInset = Gtk::make_managed<Gtk::Overlay>();
  selfInset->set_name("speaking-peer-self-inset");
  selfInset->set_size_request(96, 128);
  selfInset->set_halign(Gtk::ALIGN_END);
  selfInset->set_valign(Gtk::ALIGN_END);
  selfInset->set_margin_end(16);
  // Lifts the inset above the controls at the bottom of the stage.
  selfInset->set_margin_bottom(96);
  selfTile_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  selfTile_->set_name("speaking-peer-self-tile");
  selfTile_->get_style_context()->add_class("speaking-peer-tile");
  selfTile_->get_style_context()->add_class("speaking-peer-self");
  selfInitials_ = label("?", {"speaking-peer-initials"}, false);
  selfInitials_->set_halign(Gtk::ALIGN_CENTER);
  selfInitials_->set_vexpand(true);
  selfTile_->pack_start(*selfInitials_, Gtk::PACK_EXPAND_WIDGET);
  selfInset->add(*selfTile_);
  switchCamera_ = roundButton("speaking-peer-switch-camera", "camera-switch-symbolic", T("speakingPeerSwitchCamera"));
  switchCamera_->get_style_context()->remove_class("speaking-peer-control");
  switchCamera_->get_style_context()->add_class("speaking-peer-tile-action");
  // Replaces the large icon set by roundButton() with a smaller one that suits the inset.
  switchCamera_->set_image_from_icon_name("camera-switch-symbolic", Gtk::ICON_SIZE_BUTTON);
  switchCamera_->set_halign(Gtk::ALIGN_END);
  switchCamera_->set_valign(Gtk::ALIGN_START);
  switchCamera_->signal_clicked().connect([this] { call_->flipCamera(); });
  selfInset->add_overlay(*switchCamera_);
  auto* you = label(T("speakingPeerCallYou"), {"speaking-peer-tag"}, false);
  you->set_halign(Gtk::ALIGN_START);
  you->set_valign(Gtk::ALIGN_END);
  you->set_margin_start(4);
  you->set_margin_bottom(4);
  selfInset->add_overlay(*you);
  stage->add_overlay(*selfInset);
  auto* controls = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
  controls->set_name("speaking-peer-controls");
  controls->get_style_context()->add_class("speaking-peer-controls");
  controls->set_halign(Gtk::ALIGN_FILL);
  controls->set_valign(Gtk::ALIGN_END);
  auto* centred = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
  centred->set_halign(Gtk::ALIGN_CENTER);
  centred->set_hexpand(true);
  // The icons and texts given here are placeholders until the first render() sets them from the
  // call's state.
  camButton_ = roundButton("speaking-peer-camera", "camera-web-symbolic", T("speakingPeerCallCamOn"));
  camButton_->signal_clicked().connect([this] { call_->toggleVideo(); });
  micButton_ = roundButton("speaking-peer-mic", "audio-input-microphone-symbolic", T("speakingPeerCallMicOn"));
  micButton_->signal_clicked().connect([this] { call_->toggleMic(); });
  speakerButton_ = roundButton("speaking-peer-speaker", "audio-speakers-symbolic", T("speakingPeerCallUseEarpiece"));
  speakerButton_->signal_clicked().connect([this] { call_->toggleSpeaker(); });
  auto* leave = roundButton("speaking-peer-leave", "call-stop-symbolic", T("speakingPeerCallLeave"));
  leave->get_style_context()->add_class("speaking-peer-control-leave");
  leave->signal_clicked().connect([this] {
    showSpeakingPeerLeaveDialog(*this, [this, alive = alive_.token()](bool leave) {
      // The dialog lies in the window's overlay and not in this page, so it can be answered after
      // the page has gone.
      if (alive && leave) async::spawn(call_->leaveSession(), "leave call");
    });
  });
  for (auto* b : {camButton_, micButton_, speakerButton_, leave}) centred->pack_start(*b, Gtk::PACK_SHRINK);
  controls->pack_start(*centred, Gtk::PACK_EXPAND_WIDGET);
  stage->add_overlay(*controls);
  main_->pack_start(*stage, Gtk::PACK_EXPAND_WIDGET);
  root->pack_start(*main_, Gtk::PACK_EXPAND_WIDGET);
  // The names "call" and "reveal" are the ones later passed to set_visible_child(), so they must
  // stay the same.
  pageStack_->add(*root, "call");
  // The topic reveal covers the page until it completes.
  revealHolder_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  revealHolder_->set_name("speaking-peer-topic-reveal");
  pageStack_->add(*revealHolder_, "reveal");
  add(*pageStack_);
  show_all_children();
  pageStack_->set_visible_child("call");
  // Sets the arrangement for the current width before the first allocation reports one.
  layoutFor(zrWindowWidth(*this));
  // Side by side from a desktop-wide window on, whatever the sidebar leaves the page.
  signal_size_allocate().connect([this](Gtk::Allocation&) { layoutFor(zrWindowWidth(*this)); }, false);

  // Made after the widgets, because its listener draws into them.
  call_ = std::make_unique<SpeakingPeerCallNotifier>(servicesCallPorts(svc_), mainLoopSpeakingPeerCallClock());
  // Draws the new state first, then deals with what changed, so messages and navigation come on
  // top of an up-to-date page.
  call_->setListener([this](const SpeakingPeerCallState& previous, const SpeakingPeerCallState& now) {
    render(previous, now);
    react(previous, now);
  });
  // The same state is passed twice, so the first drawing does not look like a change.
  render(call_->state(), call_->state());
  sessionEnded_ = svc_->sessionEnded.listen([this](int) {
    // The reveal's timers go with it.
    for (auto* child : revealHolder_->get_children()) revealHolder_->remove(*child);
    call_->sessionEnded();
  });
  // The holder is configured once the page is on screen.
  Glib::signal_idle().connect_once([this, alive = alive_.token()] {
    if (!alive) return;
    std::optional<std::string> sessionId;
    // A session id of the wrong form is dropped and configure() gets none, while the room id is
    // passed on as the address gave it.
    if (route_.sessionId && isValidRoomId(*route_.sessionId)) sessionId = normalizeRoomId(*route_.sessionId);
    async::spawn(
        call_->configure(T("speakingPeerDemoMode"), route_.partnerNameKey, route_.role, route_.roomId, sessionId),
        "call start");
  });
}

SpeakingPeerCallPage::~SpeakingPeerCallPage() {
  // The order matters: pending callbacks are switched off, then the sign-out listener, and then
  // the notifier goes, while the widgets its listener draws into are still there.
  alive_.kill();
  sessionEnded_.cancel();
  call_.reset();
}

// Runs on each size change, so it returns early when the arrangement already fits. The box's
// orientation is compared too: it starts vertical, and `wide_` alone does not show whether a
// change was carried out.
void SpeakingPeerCallPage::layoutFor(int width) {
  bool wide = isDesktopWidth(width);
  if (wide == wide_ && main_->get_orientation() == (wide ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL))
    return;
  wide_ = wide;
  // Later on the loop: not while GTK allocates this page.
  Glib::signal_idle().connect_once([this, wide, alive = alive_.token()] {
    if (!alive) return;
    main_->set_orientation(wide ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL);
    main_->set_spacing(wide ? 12 : 8);
    // Wide, the topic is a column 300 across with no set height; narrow, it takes the full width
    // at a height of 150. A value of -1 lifts the limit.
    topicScroll_->set_size_request(wide ? 300 : -1, -1);
    topicScroll_->set_min_content_height(wide ? -1 : 150);
    topicScroll_->set_max_content_height(wide ? -1 : 150);
    topicDescription_->set_lines(wide ? 16 : 6);
  });
}

// Redraws the page from `s`; `previous` serves just to notice the moment the own stream becomes
// ready. It can therefore be called with one state twice, as finishReveal() does.
void SpeakingPeerCallPage::render(const SpeakingPeerCallState& previous, const SpeakingPeerCallState& s) {
  // Countdown: nothing while the room's end is unknown.
  if (s.expiresAt) {
    // Counted from the clock at drawing time, so the text is as fresh as the latest call to
    // render().
    auto left = remainingSeconds(*s.expiresAt, std::chrono::system_clock::now());
    countdown_->set_text(L().format("speakingPeerTimeLeft", {{"time", mmss(left)}}));
  } else {
    countdown_->set_text("");
  }
  expiryBanner_->set_visible(s.showExpiryWarning);
  hostBanner_->set_visible(s.isWaitingForHostReconnect);
  guestBanner_->set_visible(s.isWaitingForGuestReconnect);
  // Partner tile.
  std::string waiting;
  // A media failure comes before the other reasons. Without a partner stream the text tells whose
  // return is awaited, the guest's before the host's, or that the call is being set up. With a
  // stream it stays empty and the label is hidden.
  if (s.mediaFailed) waiting = T("speakingPeerMediaFailed");
  else if (!s.isRemoteStreamReady)
    waiting = T(s.isWaitingForGuestReconnect  ? "speakingPeerCallWaitingGuest"
                : s.isWaitingForHostReconnect ? "speakingPeerCallWaitingHost"
                                              : "speakingPeerCallEstablishing");
  partnerMessage_->set_text(waiting);
  partnerMessage_->set_visible(!waiting.empty());
  // The revision tells a new stream from one already shown. attachRemoteVideo() records it once it
  // has found a widget, so a video not ready yet is tried again at the next drawing.
  if (s.isRemoteStreamReady && s.remoteMediaRevision != attachedRemoteRevision_) attachRemoteVideo();
  // Forgets the revision while the stream is away, so that even an unchanged number is attached
  // again on its return.
  if (!s.isRemoteStreamReady) attachedRemoteRevision_ = -1;
  // Own tile.
  selfInitials_->set_text(s.localInitials.value_or("?"));
  // The preview is attached at the change to ready, not at each drawing.
  if (s.isLocalStreamReady && !previous.isLocalStreamReady) attachLocalVideo();
  bool ownVideo = false;
  for (auto* child : selfTile_->get_children()) {
    // The preview is recognised by the name attachLocalVideo() gives it, so the two spellings must
    // match.
    if (child->get_name() != "speaking-peer-local-video") continue;
    child->set_visible(s.isVideoEnabled && s.isLocalStreamReady);
    ownVideo = child->get_visible();
  }
  // The initials and the video take turns: with the camera off, or before there is a preview, the
  // initials are shown.
  selfInitials_->set_visible(!ownVideo);
  switchCamera_->set_sensitive(s.isVideoEnabled);
  // Controls.
  setButton(camButton_, s.isVideoEnabled ? "camera-web-symbolic" : "camera-disabled-symbolic",
            T(s.isVideoEnabled ? "speakingPeerCallCamOn" : "speakingPeerCallCamOff"));
  setButton(micButton_, s.isMicEnabled ? "audio-input-microphone-symbolic" : "microphone-disabled-symbolic",
            T(s.isMicEnabled ? "speakingPeerCallMicOn" : "speakingPeerCallMicOff"));
  // The tooltip here offers the other output: with the speaker on it is the text for the earpiece,
  // and the other way round.
  setButton(speakerButton_, s.isSpeakerOn ? "audio-speakers-symbolic" : "audio-headphones-symbolic",
            T(s.isSpeakerOn ? "speakingPeerCallUseEarpiece" : "speakingPeerCallUseSpeaker"));
  // Topic: a new one is revealed first, then it shows in the panel.
  if (s.topic) {
    auto key = topicKey(*s.topic);
    // The reveal waits for the partner's stream. A topic being revealed or already revealed is not
    // started again, although this runs on each state change.
    if (s.isRemoteStreamReady && key != revealedTopicKey_ && key != revealingTopicKey_) revealTopic(*s.topic);
    // The panel keeps its earlier text during a reveal; finishReveal() draws again, and then the
    // keys match.
    if (key == revealedTopicKey_) {
      topicTitle_->set_text(s.topic->title);
      topicDescription_->set_text(s.topic->description);
      topicDescription_->set_visible(!s.topic->description.empty());
      std::string points;
      for (const auto& p : s.topic->talkingPoints) points += "•  " + p + "\n";
      // Takes off the last line break, so that no empty line follows: "a" and "b" give two lines.
      if (!points.empty()) points.pop_back();
      topicPoints_->set_text(points);
      topicPoints_->set_visible(!points.empty());
    }
  }
}

void SpeakingPeerCallPage::revealTopic(const SpeakingPeerTopic& topic) {
  // Set before the reveal is shown, so that drawings in the meantime recognise the topic and leave
  // the reveal running.
  revealingTopicKey_ = topicKey(topic);
  // A newer topic replaces a reveal that is still on screen.
  for (auto* child : revealHolder_->get_children()) revealHolder_->remove(*child);
  SpeakingTopicRevealProps props;
  props.title = topic.title;
  props.topicId = topic.id;
  props.subtitle = topic.description;
  props.bulletPoints = topic.talkingPoints;
  props.spinningCaption = T("speakingPeerTopicDrawing");
  props.skipLabel = T("speakingPeerTopicSkip");
  props.revealDelay = kTopicRevealTime;
  props.maxWait = std::chrono::seconds(4);
  // Later on the loop: the reveal calls this from its own timer or button.
  props.onComplete = [this, alive = alive_.token()] {
    Glib::signal_idle().connect_once([this, alive] {
      if (alive) finishReveal();
    });
  };
  auto* reveal = Gtk::make_managed<SpeakingTopicReveal>(std::move(props));
  reveal->set_vexpand(true);
  revealHolder_->pack_start(*reveal, Gtk::PACK_EXPAND_WIDGET);
  // Added after the constructor showed its children, so it has to be shown here.
  reveal->show_all();
  pageStack_->set_visible_child("reveal");
}

void SpeakingPeerCallPage::finishReveal() {
  // Without a reveal under way, for instance when completion is reported twice, there is nothing
  // to finish.
  if (!revealingTopicKey_) return;
  // Moves the key from "revealing" to "revealed" in one step: with "t7" being revealed, the first
  // becomes empty and the second "t7".
  revealedTopicKey_ = std::exchange(revealingTopicKey_, std::nullopt);
  pageStack_->set_visible_child("call");
  // Fills the topic panel, which the drawings during the reveal left alone.
  render(call_->state(), call_->state());
}

// Acts on changes between two states rather than on the state itself, so a message is not repeated
// at each update. The "is back" messages are left out when the page is about to be left anyway.
void SpeakingPeerCallPage::react(const SpeakingPeerCallState& previous, const SpeakingPeerCallState& now) {
  if (previous.isWaitingForGuestReconnect && !now.isWaitingForGuestReconnect && !now.shouldNavigateToEntry)
    ZrSnackBar::showSuccess(this, T("speakingPeerPartnerBack"));
  if (previous.isWaitingForHostReconnect && !now.isWaitingForHostReconnect && !now.shouldNavigateToEntry)
    ZrSnackBar::showSuccess(this, T("speakingPeerHostReconnected"));
  if (now.infoMessageKey && now.infoMessageKey != previous.infoMessageKey) {
    // A key without a translation shows nothing, yet the intent is cleared all the same.
    auto text = L().has(*now.infoMessageKey) ? T(*now.infoMessageKey) : "";
    if (!text.empty()) ZrSnackBar::showInfo(this, text);
    call_->clearNavigationIntent();
  }
  if (!previous.shouldNavigateToEntry && now.shouldNavigateToEntry) {
    std::string text;
    // A missing sign-in and unknown keys lead to the hub without a message.
    if (now.feedbackMessageKey && *now.feedbackMessageKey != "speakingPeerAuthRequired" &&
        L().has(*now.feedbackMessageKey))
      text = T(*now.feedbackMessageKey);
    // The text has been worked out by now, so it does not depend on what clearing does to the
    // state.
    call_->clearNavigationIntent();
    if (!text.empty()) ZrSnackBar::showInfo(this, text);
    go("/speaking-peer");
  }
}

void SpeakingPeerCallPage::attachLocalVideo() {
  auto* registry = channels::defaultTextureRegistry();
  auto id = svc_->webrtc->localVideoTextureId();
  if (!registry || !id) return;
  GtkWidget* w = registry->widget(*id);
  // A widget that already has a parent is in use; GTK allows one parent, so it is left where it
  // is.
  if (!w || gtk_widget_get_parent(w)) return;
  // The preview of an earlier start goes.
  for (auto* child : selfTile_->get_children()) {
    if (child->get_name() == "speaking-peer-local-video") selfTile_->remove(*child);
  }
  // render() looks for this name to show or hide the preview.
  gtk_widget_set_name(w, "speaking-peer-local-video");
  // The registry hands out a plain GtkWidget, so it is packed with the C functions.
  gtk_box_pack_start(GTK_BOX(selfTile_->gobj()), w, TRUE, TRUE, 0);
  gtk_widget_show(w);
}

void SpeakingPeerCallPage::attachRemoteVideo() {
  auto remote = svc_->webrtc->remoteStream();
  if (!remote || !remote->videoTextureId) return;
  auto* registry = channels::defaultTextureRegistry();
  GtkWidget* w = registry ? registry->widget(*remote->videoTextureId) : nullptr;
  if (!w) return;
  // Recorded before the parent tests: a video already in place counts as attached and is not tried
  // at each drawing.
  attachedRemoteRevision_ = call_->state().remoteMediaRevision;
  // The new revision may use the same widget; then nothing has to be moved.
  if (gtk_widget_get_parent(w) == GTK_WIDGET(partnerTile_->gobj())) return;
  if (gtk_widget_get_parent(w)) return;
  // The video of an earlier stream (before the partner came back) goes.
  for (auto* child : partnerTile_->get_children()) {
    // The message label stays, as render() goes on using it when the stream drops out.
    if (child != partnerMessage_) partnerTile_->remove(*child);
  }
  gtk_widget_set_name(w, "speaking-peer-remote-video");
  gtk_box_pack_start(GTK_BOX(partnerTile_->gobj()), w, TRUE, TRUE, 0);
  gtk_widget_show(w);
}

void SpeakingPeerCallPage::report() {
  const auto& s = call_->state();
  // Prefers the session the call is really in and falls back on the room from the address. If both
  // are blank there is nothing to report against.
  std::string id = s.sessionId.value_or(route_.roomId.value_or(""));
  if (trimText(id).empty()) return;
  try {
    // Thrown so that a closed channel takes the same way as a failed send: logged, and shown to
    // the learner as an error.
    if (svc_->socket->disposed()) throw std::runtime_error("the room channel is closed");
    svc_->socket->emitReportPartner("inappropriate", id);
    // Shown once the report has been handed to the socket; no answer from the server is awaited.
    ZrSnackBar::showSuccess(this, T("speakingPeerReported"));
  } catch (const std::exception&) {
    log::swallowed("speaking rooms", "reporting the partner");
    ZrSnackBar::showError(this, T("speakingPeerSomethingWrong"));
  }
}

}  // namespace sorvani::app::peer
