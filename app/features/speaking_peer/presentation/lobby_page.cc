/*
 * Searches for a random partner once the page is open, takes a room id as an alternative and moves
 * to the call when a match is reported. Search, cancel, join and session end go through the one
 * notifier in lobby_; its listener redraws the widgets from the new state and then lets react
 * decide on navigation. The notifier is created after the widgets, because that redraw uses them
 * unchecked. leave and offerVessa wait for the search to be cancelled before they navigate. The
 * waiting indicator built here also appears on the join page.
 */
#include "app/features/speaking_peer/presentation/lobby_page.h"

#include <cmath>
#include <map>

#include "app/ui/router/app_router.h"
#include "app/ui/shell/zr_window_commands.h"
#include "app/features/speaking_peer/presentation/peer_modals.h"
#include "app/features/speaking_peer/presentation/peer_page_support.h"
#include "app/features/speaking_peer/speaking_peer_feature.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_icon_glyph.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app::peer {

using namespace pages;

Gtk::Widget* speakingPeerWaitingIndicator(const std::string& text) {
  ensureSpeakingPeerStyles();
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  box->set_name("speaking-peer-waiting-indicator");
  box->set_halign(Gtk::ALIGN_CENTER);
  box->set_valign(Gtk::ALIGN_CENTER);
  auto* circle = Gtk::make_managed<Gtk::Box>();
  circle->get_style_context()->add_class("speaking-peer-indicator-circle");
  circle->set_size_request(120, 120);
  circle->set_halign(Gtk::ALIGN_CENTER);
  auto* glyph = Gtk::make_managed<ZrIconGlyph>("system-search-symbolic", 60);
  // In the primary colour of the theme the indicator is shown in.
  glyph->signal_realize().connect([glyph] { glyph->setColor(zrColorsOf(*glyph).primary); });
  glyph->set_halign(Gtk::ALIGN_CENTER);
  glyph->set_valign(Gtk::ALIGN_CENTER);
  glyph->set_hexpand(true);
  circle->pack_start(*glyph, Gtk::PACK_EXPAND_WIDGET);
  // Fades between 35 % and full, easing in and out, 1400 ms each way; on the circle's own
  // frame clock, so it ends with the indicator.
  auto settings = Gtk::Settings::get_default();
  // With animations switched off in the GTK settings no callback is added and the circle stays
  // fully opaque. A missing settings object counts as animations on.
  if (!settings || settings->property_gtk_enable_animations().get_value()) {
    circle->add_tick_callback([circle](const Glib::RefPtr<Gdk::FrameClock>& frames) {
      // Frame time is in microseconds, so t runs from 0 to 2 over 2.8 s and x folds it into a rise
      // and a fall. At 700 ms into a cycle t and x are 0.5, eased is 0.25 * 2.0 = 0.5 and the
      // opacity 0.675; at 2100 ms t is 1.5 and x is 0.5 again, giving the same opacity on the way
      // down.
      const double t = static_cast<double>(frames->get_frame_time() % 2'800'000) / 1'400'000.0;
      const double x = t <= 1.0 ? t : 2.0 - t;
      // Smoothstep: the slope is zero at x = 0 and x = 1, so the fade turns without a jerk at both
      // ends.
      const double eased = x * x * (3.0 - 2.0 * x);
      circle->set_opacity(0.35 + 0.65 * eased);
      return true;
    });
  }
  box->pack_start(*circle, Gtk::PACK_SHRINK);
  auto* caption = label(text, {"speaking-peer-indicator-label"});
  caption->set_xalign(0.5);
  caption->set_justify(Gtk::JUSTIFY_CENTER);
  box->pack_start(*caption, Gtk::PACK_SHRINK);
  return box;
}

// An unlisted key falls back to a general message, so an unknown error still gets a text. The join
// page uses this for search errors too.
std::string SpeakingPeerLobbyPage::errorText(const std::string& key) {
  static const std::map<std::string, std::string> keys = {
      {"speakingPeerAuthRequired", "speakingPeerSignInRequired"},
      {"speakingPeerLobbyDisabled", "speakingPeerLobbyDisabled"},
      {"speakingPeerLobbyFull", "speakingPeerLobbyFull"},
      {"speakingPeerLobbySearchExpired", "speakingPeerLobbySearchExpired"},
      {"speakingPeerLobbyConnectionFailed", "speakingPeerLobbyConnectionFailed"},
      {"speakingPeerDisplayNameRequired", "speakingPeerDisplayNameRequired"},
      {"speakingPeerLobbyDisplayNameTooLong", "speakingPeerLobbyDisplayNameTooLong"},
      {"speakingPeerLobbyDisplayNameNoDigits", "speakingPeerLobbyDisplayNameNoDigits"},
      {"speakingPeerCodeRequired", "speakingPeerCodeRequired"},
      {"speakingPeerInvalidCode", "speakingPeerInvalidCode"},
  };
  auto it = keys.find(key);
  return T(it == keys.end() ? "speakingPeerSomethingWrong" : it->second);
}

SpeakingPeerLobbyPage::SpeakingPeerLobbyPage(container::Container& c) : svc_(c.read(speakingPeerServicesProvider)) {
  ensureSpeakingPeerStyles();
  set_name("speaking-peer-lobby");
  auto* column = titledColumn("speaking-peer-lobby-back", T("speakingPeerLobbyTitle"), [this] { leave(); });
  column->pack_start(*label(T("speakingPeerGotACode"), {"zr-muted"}), Gtk::PACK_SHRINK);
  // The room id field.
  auto* fieldBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  field_ = roomIdField(*fieldBox, "speaking-peer-lobby-room-id");
  field_->signal_activate().connect([this] { joinWithCode(); });
  fieldBox->pack_start(*field_, Gtk::PACK_SHRINK);
  error_ = label("", {"zr-error-text"});
  error_->set_name("speaking-peer-lobby-error");
  error_->set_no_show_all(true);
  fieldBox->pack_start(*error_, Gtk::PACK_SHRINK);
  column->pack_start(*fieldBox, Gtk::PACK_SHRINK);
  ZrPrimaryButtonProps joinProps{T("speakingPeerJoinSession"), [this] { joinWithCode(); }};
  joinProps.shrinkWrap = true;
  join_ = Gtk::make_managed<ZrPrimaryButton>(joinProps);
  join_->set_name("speaking-peer-lobby-join");
  join_->button().set_name("speaking-peer-lobby-join");
  zrAccessible(&join_->button(), joinProps.label);
  join_->set_halign(Gtk::ALIGN_CENTER);
  column->pack_start(*join_, Gtk::PACK_SHRINK);
  // The rest of the height: the indicator while searching, else "Search again".
  area_ = Gtk::make_managed<Gtk::Stack>();
  area_->set_margin_top(8);
  area_->set_vexpand(true);
  // The names given to the two children are the ones render passes to set_visible_child, so both
  // places must agree.
  area_->add(*speakingPeerWaitingIndicator(T("speakingPeerLookingForPartner")), "searching");
  auto* again = secondary("speaking-peer-lobby-again", T("speakingPeerSearchAgain"),
                          [this] { async::spawn(lobby_->startSearch(T("speakingPeerDemoMode")), "partner search"); });
  again->set_halign(Gtk::ALIGN_CENTER);
  again->set_valign(Gtk::ALIGN_CENTER);
  area_->add(*again, "stopped");
  column->pack_start(*area_, Gtk::PACK_EXPAND_WIDGET);
  cancel_ = secondary("speaking-peer-lobby-cancel", T("speakingPeerCancelSearch"), [this] { leave(); });
  cancel_->set_no_show_all(true);
  column->pack_start(*cancel_, Gtk::PACK_SHRINK);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->add(*column);
  add(*scroll);
  show_all_children();

  lobby_ = std::make_unique<SpeakingPeerLobbyNotifier>(servicesLobbyPorts(svc_), mainLoopSpeakingPeerCallClock());
  lobby_->setListener([this](const SpeakingPeerLobbyState& previous, const SpeakingPeerLobbyState& now) {
    render(now);
    react(previous, now);
  });
  lobby_->setOnOfferVessa([this] { offerVessa(); });
  render(lobby_->state());
  ended_ = svc_->sessionEnded.listen([this](int) { lobby_->sessionEnded(); });
  zrOnCommand(*this, ZrCommand::back, [this] { leave(); });
  // The search starts as the page opens.
  Glib::signal_idle().connect_once([this, alive = alive_.token()] {
    if (alive) async::spawn(lobby_->startSearch(T("speakingPeerDemoMode")), "partner search");
  });
}

// The token dies first so waiting coroutines stop at their next test, and the subscription ends
// before lobby_, which its listener dereferences.
SpeakingPeerLobbyPage::~SpeakingPeerLobbyPage() {
  alive_.kill();
  ended_.cancel();
  lobby_.reset();
}

// isJoining_ belongs to the page, not to the notifier's state, so a change of it shows only after
// another call to render.
void SpeakingPeerLobbyPage::render(const SpeakingPeerLobbyState& s) {
  area_->set_visible_child(s.isSearching ? "searching" : "stopped");
  cancel_->set_visible(s.isSearching);
  std::string text = s.errorMessageKey ? errorText(*s.errorMessageKey) : "";
  error_->set_text(text);
  error_->set_visible(!text.empty());
  join_->setLoading(isJoining_);
  join_->set_sensitive(!isJoining_);
  field_->set_sensitive(!isJoining_);
}

// Navigates on the step of shouldNavigateToCall from false to true; a match without a room id, or
// with an empty one, is ignored.
void SpeakingPeerLobbyPage::react(const SpeakingPeerLobbyState& previous, const SpeakingPeerLobbyState& now) {
  if (!now.shouldNavigateToCall || previous.shouldNavigateToCall || !now.matchedRoomId || now.matchedRoomId->empty())
    return;
  // Built before the intent is cleared, so nothing is read from now once the notifier's state
  // changes.
  auto location = callLocation(*now.matchedRoomId, now.matchedIsHost, now.partnerDisplayName, true);
  lobby_->clearNavigationIntent();
  go(location);
}

// The text is read and trimmed now and passed on unparsed; judging it is left to lobby_. The page
// uses no result of the call: a move to the room comes only through react, and errors through
// render.
void SpeakingPeerLobbyPage::joinWithCode() {
  if (isJoining_) return;
  isJoining_ = true;
  render(lobby_->state());
  async::spawn(
      [](SpeakingPeerLobbyPage* self, std::string text, async::LivenessToken alive) -> async::Task<void> {
        co_await self->lobby_->joinWithCode(text);
        if (!alive) co_return;
        self->isJoining_ = false;
        self->render(self->lobby_->state());
      }(this, trimText(std::string(field_->get_text())), alive_.token()),
      "join by room id");
}

// The flag is never reset, so repeated back presses start one exit. cancelSearch is called even
// when no search runs, unlike on the join page, which asks its searchStarted_ flag first.
void SpeakingPeerLobbyPage::leave() {
  if (leaving_) return;
  leaving_ = true;
  async::spawn(
      [](SpeakingPeerLobbyPage* self, async::LivenessToken alive) -> async::Task<void> {
        co_await self->lobby_->cancelSearch();
        if (!alive) co_return;
        auto* r = rootRouter();
        if (r && r->canPop()) r->pop();
        else go("/speaking-peer");
      }(this, alive_.token()),
      "leave partner search");
}

// Shown once per page: promptShown_ stays set, even if the learner searches again.
void SpeakingPeerLobbyPage::offerVessa() {
  if (promptShown_) return;
  promptShown_ = true;
  showSpeakingPeerWaitingVessaPromptSheet(
      *this, [this, alive = alive_.token()](std::optional<SpeakingPeerWaitingVessaPromptAction> a) {
        if (!alive || a != SpeakingPeerWaitingVessaPromptAction::tryVessa) return;
        async::spawn(
            [](SpeakingPeerLobbyPage* self, async::LivenessToken alive) -> async::Task<void> {
              // This page can stay alive beneath the pushed one, so the search ends first or a
              // match could still navigate.
              co_await self->lobby_->cancelSearch();
              if (alive) push("speakingVessaLive");
            }(this, alive),
            "partner search to Vessa");
      });
}

}  // namespace sorvani::app::peer
