/*
 * Builds the page where a host waits for a partner, and connects it to the state holder that runs
 * the room. The constructor stacks a spinner, an error with a retry and the room itself, then
 * creates the holder and leaves the start to an idle callback. That callback runs open(), which
 * settles the display name before it asks the holder for a room. From then on each state the
 * holder reports goes first to render(), which draws it, and then to react(), which handles
 * notices and navigation. Callbacks that can come late check a liveness token before they touch
 * the page.
 */
#include "app/features/speaking_peer/presentation/host_page.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "app/ui/router/app_router.h"
#include "app/features/speaking_peer/presentation/peer_modals.h"
#include "app/features/speaking_peer/presentation/peer_page_support.h"
#include "app/features/speaking_peer/speaking_peer_feature.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_secondary_button.h"
#include "app/ui/widgets/zr_icon_glyph.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_style.h"
#include "app/ui/shell/zr_window_commands.h"

namespace sorvani::app::peer {

using namespace pages;
using namespace std::chrono_literals;

namespace {

// The dots of the waiting card pulse one after the other, each 0.22 of the 1400 ms cycle
// ahead of the one before; on the card's own frame clock, so the pulse ends with the card.
Gtk::Widget* waitingCard(std::function<void()> talkWithVessa) {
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
  auto settings = Gtk::Settings::get_default();
  // Without a settings object the animation counts as enabled. When it is disabled no callback is
  // added, and the dots stay at full opacity.
  if (!settings || settings->property_gtk_enable_animations().get_value()) {
    // The callback belongs to the box that holds the dots, so the raw pointers it captured are not
    // used after that box is gone. Returning true keeps it running for the next frame.
    dots->add_tick_callback([pulsing](const Glib::RefPtr<Gdk::FrameClock>& frames) {
      // The frame clock counts in microseconds, so the remainder divided by 1'400'000 runs from 0
      // up to just under 1 in each cycle.
      const double t = static_cast<double>(frames->get_frame_time() % 1'400'000) / 1'400'000.0;
      for (std::size_t i = 0; i < pulsing.size(); ++i) {
        // With t at 0.9 the dots get the phases 0.9, 0.12 and 0.34, since fmod drops the whole
        // turn from 1.12 and 1.34. Their opacities are then about 0.94, 0.43 and 0.57: each dot
        // brightens steadily and drops back to 0.35 when its phase wraps.
        const double phase = std::fmod(t + 0.22 * static_cast<double>(i), 1.0);
        pulsing[i]->set_opacity(std::clamp(phase * 0.65 + 0.35, 0.35, 1.0));
      }
      return true;
    });
  }
  row->pack_start(*dots, Gtk::PACK_SHRINK);
  auto* status = label(T("speakingPeerHostWaiting"), {});
  status->set_name("speaking-peer-host-status");
  row->pack_start(*status, Gtk::PACK_EXPAND_WIDGET);
  card->pack_start(*row, Gtk::PACK_SHRINK);
  // As wide as its caption, which wraps rather than widen the narrowest window.
  ZrSecondaryButtonProps props{T("speakingPeerHostTalkWithVessa"), std::move(talkWithVessa)};
  props.shrinkWrap = true;
  auto* vessa = Gtk::make_managed<ZrSecondaryButton>(props);
  vessa->set_name("speaking-peer-host-vessa");
  vessa->button().set_name("speaking-peer-host-vessa");
  zrAccessible(&vessa->button(), props.label);
  vessa->set_halign(Gtk::ALIGN_START);
  // The button's caption lies somewhere inside its own widgets, so the function walks down the
  // containers until it meets labels. It captures itself by reference in order to recurse, which
  // holds because it is called only while this local variable exists.
  std::function<void(Gtk::Widget&)> wrap = [&wrap](Gtk::Widget& w) {
    if (auto* l = dynamic_cast<Gtk::Label*>(&w)) {
      l->set_line_wrap(true);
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

}  // namespace

// Translates in two steps: the holder's key selects a text key, and T() looks that up on each
// call, so the static map holds no finished texts. Two keys change name on the way, for example
// errorGeneric becomes speakingPeerSomethingWrong. For an unknown key the result is empty:
// render() then falls back to a general text, while react() shows no notice.
std::string SpeakingPeerHostPage::messageForKey(const std::string& key) {
  static const std::map<std::string, std::string> keys = {
      {"speakingPeerRoomRateLimited", "speakingPeerRoomRateLimited"},
      {"speakingPeerAuthRequired", "speakingPeerSignInRequired"},
      {"speakingPeerRoomNotFound", "speakingPeerRoomNotFound"},
      {"speakingPeerServerShuttingDown", "speakingPeerServerShuttingDown"},
      {"speakingPeerSessionExpired", "speakingPeerSessionExpired"},
      {"speakingPeerAlreadyInRoom", "speakingPeerAlreadyInRoom"},
      {"speakingPeerSignalingUnauthorized", "speakingPeerSignalingUnauthorized"},
      {"speakingPeerInviteLinkCopied", "speakingPeerInviteLinkCopied"},
      {"errorGeneric", "speakingPeerSomethingWrong"},
  };
  auto it = keys.find(key);
  return it == keys.end() ? std::string() : T(it->second);
}

// The widgets come before the holder because the first render() already uses the stack, the banner
// and the copy buttons. The button callbacks read holder_ only when clicked, so they may be
// connected while it is still null.
SpeakingPeerHostPage::SpeakingPeerHostPage(container::Container& c) : svc_(c.read(speakingPeerServicesProvider)) {
  ensureSpeakingPeerStyles();
  set_name("speaking-peer-host");
  stack_ = Gtk::make_managed<Gtk::Stack>();
  // Creating or resuming: a spinner.
  auto* spinner = Gtk::make_managed<Gtk::Spinner>();
  spinner->set_name("speaking-peer-host-spinner");
  spinner->set_halign(Gtk::ALIGN_CENTER);
  spinner->set_valign(Gtk::ALIGN_CENTER);
  spinner->set_size_request(32, 32);
  spinner->start();
  stack_->add(*spinner, "loading");
  // No room: the reason and a retry.
  auto* error = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  error->set_halign(Gtk::ALIGN_CENTER);
  error->set_valign(Gtk::ALIGN_CENTER);
  error->set_margin_start(16);
  error->set_margin_end(16);
  errorText_ = label("", {"zr-error-text"});
  errorText_->set_name("speaking-peer-host-error");
  errorText_->set_justify(Gtk::JUSTIFY_CENTER);
  errorText_->set_xalign(0.5);
  errorText_->set_max_width_chars(40);
  error->pack_start(*errorText_, Gtk::PACK_SHRINK);
  // Retry makes the same request as open() but does not ask for the display name again.
  ZrPrimaryButtonProps retryProps{
      T("speakingPeerRetry"),
      [this] { async::spawn(holder_->resumeOrCreateSession(T("speakingPeerDemoMode")), "host room retry"); }};
  retryProps.shrinkWrap = true;
  retry_ = Gtk::make_managed<ZrPrimaryButton>(retryProps);
  retry_->set_name("speaking-peer-host-retry");
  retry_->button().set_name("speaking-peer-host-retry");
  zrAccessible(&retry_->button(), retryProps.label);
  retry_->set_halign(Gtk::ALIGN_CENTER);
  error->pack_start(*retry_, Gtk::PACK_SHRINK);
  stack_->add(*error, "error");
  // The room.
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->get_style_context()->add_class("zr-page");
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  column->get_style_context()->add_class("speaking-peer-column");
  auto* banner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  banner->set_name("speaking-peer-host-expiry-banner");
  banner->get_style_context()->add_class("speaking-peer-banner");
  banner->pack_start(*Gtk::make_managed<ZrIconGlyph>("zr-timer-symbolic", 18), Gtk::PACK_SHRINK);
  banner->pack_start(*label(T("speakingPeerExpiryWarning"), {}), Gtk::PACK_EXPAND_WIDGET);
  // show_all_children() further down skips a widget marked this way, so the banner is not revealed
  // while the page is being built.
  banner->set_no_show_all(true);
  expiryBanner_ = banner;
  column->pack_start(*banner, Gtk::PACK_SHRINK);
  auto* back = Gtk::make_managed<Gtk::Button>();
  back->set_name("speaking-peer-host-back");
  back->set_relief(Gtk::RELIEF_NONE);
  back->set_halign(Gtk::ALIGN_START);
  auto* backRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  backRow->pack_start(*Gtk::make_managed<ZrIconGlyph>("zr-arrow-back-symbolic", 18), Gtk::PACK_SHRINK);
  backRow->pack_start(*label(T("speakingPeerHostBack"), {}, false), Gtk::PACK_SHRINK);
  back->add(*backRow);
  zrAccessible(back, T("speakingPeerHostBack"));
  back->signal_clicked().connect([this] { leaveFlow(); });
  column->pack_start(*back, Gtk::PACK_SHRINK);
  column->pack_start(*label(T("speakingPeerHostTitle"), {"speaking-peer-title"}), Gtk::PACK_SHRINK);
  column->pack_start(*label(T("speakingPeerHostLead"), {"zr-muted"}), Gtk::PACK_SHRINK);
  // The code panel: "ROOM ID" over one tile per character.
  auto* panel = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  panel->set_name("speaking-peer-host-code-panel");
  panel->get_style_context()->add_class("speaking-peer-code-panel");
  // Glib::ustring changes case by Unicode character, so a translated label with accented or
  // non-Latin letters is capitalised as well.
  auto* panelLabel = label(Glib::ustring(T("speakingPeerRoomIdLabel")).uppercase(), {"speaking-peer-overline"}, false);
  panelLabel->set_xalign(0.5);
  panel->pack_start(*panelLabel, Gtk::PACK_SHRINK);
  codeTiles_ = Gtk::make_managed<Gtk::FlowBox>();
  codeTiles_->set_name("speaking-peer-host-code");
  codeTiles_->set_selection_mode(Gtk::SELECTION_NONE);
  codeTiles_->set_halign(Gtk::ALIGN_CENTER);
  codeTiles_->set_row_spacing(8);
  codeTiles_->set_column_spacing(8);
  codeTiles_->set_min_children_per_line(1);
  codeTiles_->set_max_children_per_line(36);
  // The tiles ask for no width of their own: the panel follows the window, and the tiles wrap
  // to whatever it is given.
  auto* tilesHolder = Gtk::make_managed<Gtk::ScrolledWindow>();
  tilesHolder->set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
  tilesHolder->set_shadow_type(Gtk::SHADOW_NONE);
  tilesHolder->set_propagate_natural_width(true);
  tilesHolder->set_propagate_natural_height(true);
  tilesHolder->get_style_context()->add_class("speaking-peer-code-tiles");
  tilesHolder->add(*codeTiles_);
  panel->pack_start(*tilesHolder, Gtk::PACK_SHRINK);
  // The tiles wrap by the panel's own width: as many 48 wide tiles (with their cells' room) as fit in a line,
  // the lines centred. Set later on the loop, not while GTK allocates the panel.
  panel->signal_size_allocate().connect([this](Gtk::Allocation& a) {
    // A panel 360 wide gives (360 - 34 + 8) / 64 = 5 tiles. A very narrow one, say 20 wide, gives
    // 0, which max() raises to 1 because a line needs at least one tile.
    const guint fit = static_cast<guint>(std::max(1, (a.get_width() - 34 + 8) / 64));
    // A line never asks for more tiles than the code has: at 600 wide 8 would fit, but a code of
    // six characters gets 6. Before there is a code the size is 0, and the inner max() makes it 1.
    const guint perLine = std::min<guint>(fit, std::max<std::size_t>(1, shownCode_.size()));
    // Changing the value causes a new layout and so another allocation. Stopping when nothing
    // differs is what lets that cycle end.
    if (perLine == codeTiles_->get_min_children_per_line()) return;
    // The page may be destroyed before the loop is idle, so the token is tested before codeTiles_
    // is reached through this.
    Glib::signal_idle().connect_once([this, perLine, alive = alive_.token()] {
      if (alive) codeTiles_->set_min_children_per_line(perLine);
    });
  });
  column->pack_start(*panel, Gtk::PACK_SHRINK);
  ZrPrimaryButtonProps linkProps{T("speakingPeerCopyInviteLink"), [this] {
                                   const auto& s = holder_->state();
                                   if (!s.inviteLink) return;
                                   Gtk::Clipboard::get()->set_text(*s.inviteLink);
                                   // No snack bar is shown here, unlike for the code below. The
                                   // holder is told instead, and messageForKey() has a text for
                                   // speakingPeerInviteLinkCopied should the holder report that
                                   // key to react().
                                   holder_->notifyInviteLinkCopied();
                                 }};
  linkProps.leadingIcon = "insert-link-symbolic";
  copyLink_ = Gtk::make_managed<ZrPrimaryButton>(linkProps);
  copyLink_->set_name("speaking-peer-copy-link");
  copyLink_->button().set_name("speaking-peer-copy-link");
  zrAccessible(&copyLink_->button(), linkProps.label);
  column->pack_start(*copyLink_, Gtk::PACK_SHRINK);
  ZrSecondaryButtonProps codeProps{T("speakingPeerCopyCode"), [this] {
                                     const auto& s = holder_->state();
                                     if (!s.sessionCode) return;
                                     Gtk::Clipboard::get()->set_text(*s.sessionCode);
                                     ZrSnackBar::showSuccess(this, T("speakingPeerRoomCodeCopied"));
                                   }};
  codeProps.leadingIcon = "edit-copy-symbolic";
  copyCode_ = Gtk::make_managed<ZrSecondaryButton>(codeProps);
  copyCode_->set_name("speaking-peer-copy-code");
  copyCode_->button().set_name("speaking-peer-copy-code");
  zrAccessible(&copyCode_->button(), codeProps.label);
  column->pack_start(*copyCode_, Gtk::PACK_SHRINK);
  // The AI partner above this page: the room stays open underneath.
  column->pack_start(*waitingCard([this] {
    // The room is shown as soon as there is a code, and the session id is a separate optional
    // value, so the click checks for the id itself and otherwise does nothing.
    if (holder_->state().sessionId) push("speakingVessaLive");
  }),
                     Gtk::PACK_SHRINK);
  // Closing ends the room for good: drawn in the error colour.
  const auto scheme = zrColorsOf(*this);
  ZrSecondaryButtonProps closeProps{T("speakingPeerCloseRoom"), [this] { leaveFlow(); }};
  closeProps.foregroundColor = scheme.error;
  closeProps.borderColor = scheme.error;
  auto* close = Gtk::make_managed<ZrSecondaryButton>(closeProps);
  close->set_name("speaking-peer-close-room");
  close->button().set_name("speaking-peer-close-room");
  zrAccessible(&close->button(), T("speakingPeerCloseRoom"));
  column->pack_start(*close, Gtk::PACK_SHRINK);
  scroll->add(*column);
  stack_->add(*scroll, "room");
  add(*stack_);
  show_all_children();
  stack_->set_visible_child("loading");

  holder_ =
      std::make_unique<SpeakingPeerHostWaitingNotifier>(servicesHostRoomPorts(svc_), mainLoopSpeakingPeerCallClock());
  // Drawing comes before reacting, so the page already matches the new state when a notice appears
  // or the page is left.
  holder_->setListener([this](const SpeakingPeerHostWaitingState& previous, const SpeakingPeerHostWaitingState& now) {
    render(now);
    react(previous, now);
  });
  // Draws the starting state by hand. react() is left out because there is no earlier state to
  // compare with.
  render(holder_->state());
  ended_ = svc_->sessionEnded.listen([this](int) { holder_->sessionEnded(); });
  // The page cannot be left directly: back asks first.
  zrOnCommand(*this, ZrCommand::back, [this] { leaveFlow(); });
  // Once the page is on screen.
  Glib::signal_idle().connect_once([this, alive = alive_.token()] {
    // The holder is not asked for a room until this runs, so a page closed before the idle turn
    // never requests one.
    if (alive) open();
  });
}

SpeakingPeerHostPage::~SpeakingPeerHostPage() {
  // The order matters. Killing the token first makes late callbacks return at their check; the
  // subscription goes next because its callback uses holder_. Only then is the holder destroyed,
  // while the widgets its listener draws on still exist.
  alive_.kill();
  ended_.cancel();
  holder_.reset();
}

void SpeakingPeerHostPage::open() {
  ensureDisplayName(*this, svc_, false, [this, alive = alive_.token()](bool ok) {
    if (!alive) return;
    // Without a name no room has been requested from here, so the page goes back without the
    // dialog of leaveFlow(). If the router has nothing to pop, it goes to the hub instead.
    if (!ok) {
      auto* r = rootRouter();
      if (r && r->canPop()) r->pop();
      else go("/speaking-peer");
      return;
    }
    // The task's outcome is not awaited here; success or failure reaches the page as state through
    // the listener.
    async::spawn(holder_->resumeOrCreateSession(T("speakingPeerDemoMode")), "host room");
  });
}

void SpeakingPeerHostPage::render(const SpeakingPeerHostWaitingState& s) {
  // The room code decides which page shows. Once there is one, neither isCreating nor an error
  // replaces the room. Without one, creating wins over an error, so a retry shows the spinner even
  // if the old error key is still set, and a state with none of the three also shows the spinner.
  if (s.isCreating && !s.sessionCode) {
    stack_->set_visible_child("loading");
  } else if (s.errorMessageKey && !s.sessionCode) {
    auto text = messageForKey(*s.errorMessageKey);
    errorText_->set_text(text.empty() ? T("speakingPeerSomethingWrong") : text);
    stack_->set_visible_child("error");
  } else if (!s.sessionCode) {
    stack_->set_visible_child("loading");
  } else {
    showCode(*s.sessionCode);
    stack_->set_visible_child("room");
  }
  expiryBanner_->set_visible(s.showExpiryWarning);
  if (s.showExpiryWarning) expiryBanner_->show_all();
  // The link and the code are enabled separately, so a room whose link is not there yet can still
  // have its code copied.
  copyLink_->set_sensitive(s.inviteLink.has_value());
  copyCode_->set_sensitive(s.sessionCode.has_value());
}

void SpeakingPeerHostPage::showCode(const std::string& code) {
  // render() runs for each reported state, so an unchanged code must not rebuild the tiles. The
  // stored code also limits the tiles per line in the panel's size handler, which is why it is set
  // before the tiles are filled.
  if (code == shownCode_) return;
  shownCode_ = code;
  fillRoomCodeTiles(*codeTiles_, code);
  codeTiles_->show_all();
}

// Keys and flags count only when they differ from the previous state, so an unrelated change, such
// as the expiry warning, does not repeat a notice or a navigation.
void SpeakingPeerHostPage::react(const SpeakingPeerHostWaitingState& previous,
                                 const SpeakingPeerHostWaitingState& now) {
  if (now.successMessageKey && now.successMessageKey != previous.successMessageKey) {
    auto text = messageForKey(*now.successMessageKey);
    if (!text.empty()) ZrSnackBar::showSuccess(this, text);
    // A key equal to the previous one shows nothing, so the holder is asked to clear its messages
    // once this one is handled; otherwise the same notice could not appear twice in a row.
    holder_->clearTransientMessages();
  }
  if (now.infoMessageKey && now.infoMessageKey != previous.infoMessageKey) {
    auto text = messageForKey(*now.infoMessageKey);
    if (!text.empty()) ZrSnackBar::showInfo(this, text);
    holder_->clearTransientMessages();
  }
  const auto& s = holder_->state();
  // Only an error that also sends the host back to the entry is announced here; render() deals
  // with an error while there is no code. This case is tested before the way to the call, so it
  // wins if a state asks for both.
  if (now.errorMessageKey && now.errorMessageKey != previous.errorMessageKey && now.shouldNavigateToEntry) {
    auto text = messageForKey(*now.errorMessageKey);
    if (!text.empty()) ZrSnackBar::showInfo(this, text);
    holder_->clearTransientMessages();
    holder_->clearNavigationIntent();
    go("/speaking-peer");
    return;
  }
  // Needs the flag to have just turned on and both ids to be present, since the call's location is
  // built from them.
  if (now.shouldNavigateToCall && !previous.shouldNavigateToCall && s.sessionId && s.sessionCode) {
    const auto& name = now.joinedParticipantDisplayName;
    // The substitute name is for the notice only. The location below carries a partner name only
    // when a real one was given.
    std::string who = name && !name->empty() ? *name : T("speakingPeerCallPartnerDemo");
    ZrSnackBar::showSuccess(this, who + T("speakingPeerJoinedTheSession"));
    // Session s1 with code ABC123 and partner Ana gives
    // /speaking-peer/call?sessionId=s1&roomId=ABC123&role=host&partnerName=Ana. Note that roomId
    // carries the session code, not the session id.
    std::string location =
        "/speaking-peer/call?sessionId=" + escaped(*s.sessionId) + "&roomId=" + escaped(*s.sessionCode) + "&role=host";
    if (name && !name->empty()) location += "&partnerName=" + escaped(*name);
    // The location is complete before the holder is changed, because name is a reference into the
    // reported state and not a copy.
    holder_->clearNavigationIntent();
    go(location);
    return;
  }
  if (now.showVessaPrompt && !previous.showVessaPrompt) {
    // The sheet opens from the idle loop, after the holder's current notification has returned.
    // The token is checked twice, as the page can go away before the sheet opens or while it waits
    // for an answer.
    Glib::signal_idle().connect_once([this, alive = alive_.token()] {
      if (!alive) return;
      showSpeakingPeerWaitingVessaPromptSheet(*this,
                                              [this, alive](std::optional<SpeakingPeerWaitingVessaPromptAction> a) {
                                                if (!alive) return;
                                                // Runs for each answer, including closing the sheet
                                                // without a choice, so the holder learns that the
                                                // prompt is over. Only tryVessa opens the other
                                                // page.
                                                holder_->dismissVessaPrompt();
                                                if (a == SpeakingPeerWaitingVessaPromptAction::tryVessa)
                                                  push("speakingVessaLive");
                                              });
    });
  }
}

// The back button, the close button and the back command all end here. leaving_ is true only while
// the dialog is open, so a second request does not stack another dialog, and staying in the room
// allows asking again later.
void SpeakingPeerHostPage::leaveFlow() {
  if (leaving_) return;
  leaving_ = true;
  showSpeakingPeerLeaveDialog(*this, [this, alive = alive_.token()](bool leave) {
    if (!alive) return;
    leaving_ = false;
    if (!leave) return;
    // The coroutine takes the page and the token as parameters because these are copied into its
    // frame. Captures would live in the lambda object, a temporary that is gone once the coroutine
    // has suspended and this statement has ended.
    async::spawn(
        [](SpeakingPeerHostPage* self, async::LivenessToken alive) -> async::Task<void> {
          co_await self->holder_->leaveWaitingSession();
          // If the page went away while the room was being closed, popping now would remove
          // whichever page is on top instead.
          if (!alive) co_return;
          auto* r = rootRouter();
          if (r && r->canPop()) r->pop();
          else go("/speaking-peer");
        }(this, alive),
        "close room");
  });
}

}  // namespace sorvani::app::peer
