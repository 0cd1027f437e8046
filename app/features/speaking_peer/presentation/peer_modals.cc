/*
 * Puts modal cards over the whole window and hands the learner's answer back through a callback.
 * The public calls that open a card share openModalLayer, which builds a scrim around an empty
 * card; the caller fills the card, keeps a copy of `close` for its buttons and shows the layer
 * with show_all(). A button closes the layer and then calls `done`, while Escape or an outside
 * press arrives through `onDismiss`. The name prompt first looks at what is already stored and may
 * answer without opening a card.
 */
#include "app/features/speaking_peer/presentation/peer_modals.h"

#include "app/features/speaking_peer/presentation/peer_page_support.h"
#include "app/ui/widgets/max_width_bin.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/router/router_view.h"

namespace sorvani::app::peer {

using namespace pages;

namespace {

// A modal layer in the window's root overlay: a scrim over everything and a card, centred
// or (a sheet) at the bottom. `close` removes it; the scrim takes every click meanwhile, and
// with `pressOutsideCloses` a press on it dismisses the layer.
struct ModalLayer {
  Gtk::Box* card = nullptr;
  Gtk::Widget* root = nullptr;
  std::function<void()> close;
};

// Returns the layer still hidden: the caller fills `card` and then calls show_all() on `root`.
// `sheet` sets placement, width and style class alone; `pressOutsideCloses` is a separate choice,
// so a centred dialog can have either behaviour.
ModalLayer openModalLayer(Gtk::Widget& from, const std::string& name, bool sheet, bool pressOutsideCloses,
                          std::function<void()> onDismiss) {
  ModalLayer layer;
  Gtk::Overlay* overlay = router::RouterView::root();
  if (!overlay) overlay = dynamic_cast<Gtk::Overlay*>(from.get_toplevel());
  // Without an overlay the result has null pointers and an empty `close`, so callers must test
  // `card` before using the rest.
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
  // The event box needs no window of its own on screen; it is there to catch presses, and the
  // card's own styling shows through.
  cardEvents->set_visible_window(false);
  cardEvents->add(*card);
  cardEvents->signal_button_press_event().connect([](GdkEventButton*) { return true; });
  width->add(*cardEvents);
  scrim->add(*width);
  // Copies of `close` sit in the scrim's handlers and in the card's buttons. They share this flag,
  // so a second call returns before touching a scrim that was already removed.
  auto closed = std::make_shared<bool>(false);
  layer.close = [overlay, scrim, closed] {
    if (*closed) return;
    *closed = true;
    // The cast picks Container's remove, which takes the child to drop; Gtk::Bin has a remove() of
    // its own without arguments.
    static_cast<Gtk::Container*>(overlay)->remove(*scrim);
  };
  auto close = layer.close;
  scrim->signal_button_press_event().connect([close, onDismiss, pressOutsideCloses](GdkEventButton*) {
    if (pressOutsideCloses) {
      close();
      if (onDismiss) onDismiss();
    }
    // True ends the event here even when the layer stays open, so the page underneath does not get
    // the press.
    return true;
  });
  // Key events climb from the focused widget through its parents, so this hears Escape while the
  // focus is inside the layer. Other keys return false and go on as usual; the last argument puts
  // the handler ahead of the default one.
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

}  // namespace

// Calls done(true) at once when the known name will do. Otherwise it opens the prompt, where Save
// gives true and Cancel or Escape gives false. With `forLobby` a known name can still lead to the
// prompt, because the lobby rule may refuse it.
void ensureDisplayName(Gtk::Widget& context, std::shared_ptr<SpeakingPeerServices> services, bool forLobby,
                       std::function<void(bool)> done) {
  // The coroutine lambda captures nothing and takes what it needs as parameters: parameters are
  // copied into the coroutine's frame, while captures would go with the temporary lambda.
  async::spawn(
      [](Gtk::Widget* context, std::shared_ptr<SpeakingPeerServices> services, bool forLobby,
         std::function<void(bool)> done) -> async::Task<void> {
        auto user = co_await services->storedUser();
        auto stored = services->names->read();
        bool needs = needsSpeakingPeerDisplayNamePrompt(user, stored);
        if (!needs) {
          // A known name still has to pass the rule of the choice.
          auto id = resolveSpeakingPeerLocalIdentity(user, stored, T("speakingPeerDemoMode"));
          auto problem = forLobby ? validateSpeakingPeerLobbyDisplayName(id.displayName) : std::nullopt;
          if (!problem) {
            done(true);
            co_return;
          }
        }
        // Cancel by Escape, like the button; a press beside the card does not close it.
        auto layer = openModalLayer(*context, "speaking-peer-name-dialog", false, false, [done] { done(false); });
        // No overlay means no way to ask, which counts as a cancel so that the caller still gets
        // an answer.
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
        // Filled in before the changed handler below is connected. A stored name the lobby refused
        // can thus be edited instead of typed again.
        if (stored) entry->set_text(*stored);
        box->pack_start(*entry, Gtk::PACK_SHRINK);
        auto* error = label("", {"zr-error-text"});
        error->set_name("speaking-peer-name-error");
        // Keeps the empty error line hidden when show_all() runs over the whole layer at the end;
        // the save handler shows it when needed.
        error->set_no_show_all(true);
        box->pack_start(*error, Gtk::PACK_SHRINK);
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
        save->signal_clicked().connect([close, entry, error, forLobby, done, services] {
          std::string name = entry->get_text();
          // The rule sees the text as typed, and the trimmed form is what gets saved. A refusal
          // gives a text key, shown under the field, and the prompt stays open.
          auto problem = forLobby ? validateSpeakingPeerLobbyDisplayName(name) : validateSpeakingPeerDisplayName(name);
          if (problem) {
            error->set_text(T(*problem));
            error->show();
            return;
          }
          // The save runs on its own and done(true) does not wait for it. The services are passed
          // by value so that they last until the save has finished.
          async::spawn([](std::shared_ptr<SpeakingPeerServices> s,
                          std::string n) -> async::Task<void> { co_await s->names->save(n); }(services, trimText(name)),
                       "save name");
          close();
          done(true);
        });
        buttons->pack_start(*cancel, Gtk::PACK_SHRINK);
        buttons->pack_start(*save, Gtk::PACK_SHRINK);
        box->pack_start(*buttons, Gtk::PACK_SHRINK);
        layer.root->show_all();
        // Besides being ready for typing, this puts the focus inside the layer, which the Escape
        // handler depends on.
        entry->grab_focus();
      }(&context, std::move(services), forLobby, std::move(done)),
      "display name gate");
}

void ensureSpeakingPeerStyles() {
  static bool done = false;
  if (done) return;
  done = true;
  ensureZrStyles();
  // One step above the application priority, 600 + 1 = 601, so on a conflict these rules win over
  // those installed at application level.
  zrInstallStylesheet("speaking-peer.css", GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

void showSpeakingPeerWaitingVessaPromptSheet(
    Gtk::Widget& context, std::function<void(std::optional<SpeakingPeerWaitingVessaPromptAction>)> done) {
  ensureSpeakingPeerStyles();
  auto layer = openModalLayer(context, "speaking-peer-vessa-prompt", true, true, [done] { done(std::nullopt); });
  // With no overlay the sheet is not shown and `done` is not called.
  if (!layer.card) return;
  auto* box = layer.card;
  box->pack_start(*label(T("speakingPeerVessaPromptTitle"), {"speaking-peer-subtitle"}), Gtk::PACK_SHRINK);
  box->pack_start(*label(T("speakingPeerVessaPromptText"), {"zr-muted"}), Gtk::PACK_SHRINK);
  auto close = layer.close;
  auto* keep = primary("speaking-peer-vessa-keep-waiting", T("speakingPeerVessaPromptKeepWaiting"), [close, done] {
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

// A press outside the card and Escape both count as staying; leaving takes a click on the confirm
// button.
void showSpeakingPeerLeaveDialog(Gtk::Widget& context, std::function<void(bool)> done) {
  ensureSpeakingPeerStyles();
  auto layer = openModalLayer(context, "speaking-peer-leave-dialog", false, true, [done] { done(false); });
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
  // The focus starts on the choice that changes nothing, so pressing Enter right away keeps the
  // learner in the session.
  stay->grab_focus();
}
}  // namespace sorvani::app::peer
