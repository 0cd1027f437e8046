/*
 * Lets a learner enter a room by code while a partner search may run alongside, and moves to the
 * call from whichever succeeds. join_ handles the typed room and lobby_ the search; both report to
 * listeners that redraw the page and then decide on navigation. bootstrap tries an earlier session
 * first, then checks sign-in and display name, and starts the search only without a room id.
 * joinWithCode cancels a running search before it joins valid input. The coroutines test a token
 * from alive_ before using the page again after a wait.
 */
#include "app/features/speaking_peer/presentation/join_page.h"

#include <map>

#include "app/ui/router/app_router.h"
#include "app/ui/shell/zr_window_commands.h"
#include "app/features/speaking_peer/presentation/lobby_page.h"
#include "app/features/speaking_peer/presentation/peer_modals.h"
#include "app/features/speaking_peer/presentation/peer_page_support.h"
#include "app/features/speaking_peer/speaking_peer_feature.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/async/completer.h"

namespace sorvani::app::peer {

using namespace pages;

// An unlisted key gives an empty string, which makes render hide the error label. The lobby page's
// errorText differs here, as it falls back to a general message.
std::string SpeakingPeerJoinPage::joinMessageForKey(const std::string& key) {
  static const std::map<std::string, std::string> keys = {
      {"speakingPeerRoomNotFound", "speakingPeerRoomNotFound"},
      {"speakingPeerRoomFull", "speakingPeerRoomFull"},
      {"speakingPeerRoomRateLimited", "speakingPeerRoomRateLimited"},
      {"speakingPeerAuthRequired", "speakingPeerSignInRequired"},
      {"speakingPeerInvalidCode", "speakingPeerInvalidCode"},
      {"speakingPeerCodeRequired", "speakingPeerCodeRequired"},
      // Not in the room yet: said plainly rather than left without a reason.
      {"speakingPeerHostNotPresent", "speakingPeerHostNotPresent"},
      {"errorGeneric", "speakingPeerSomethingWrong"},
  };
  auto it = keys.find(key);
  return it == keys.end() ? std::string() : T(it->second);
}

SpeakingPeerJoinPage::SpeakingPeerJoinPage(container::Container& c, std::optional<std::string> roomId)
    : svc_(c.read(speakingPeerServicesProvider)), roomId_(roomId ? trimText(*roomId) : std::string()) {
  ensureSpeakingPeerStyles();
  set_name("speaking-peer-join");
  auto* column = titledColumn("speaking-peer-join-back", T("speakingPeerJoinTitle"), [this] { leave(); });
  column->pack_start(*label(T("speakingPeerGotACode"), {"zr-muted"}), Gtk::PACK_SHRINK);
  auto* fieldBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  entry_ = roomIdField(*fieldBox, "speaking-peer-join-code");
  // A link fills the room in; the learner confirms with "Join session".
  if (!roomId_.empty()) entry_->set_text(SpeakingPeerJoinNotifier::normalizeJoinInput(roomId_));
  // join_ is created further down, so the handler has to tolerate a null pointer until then. The
  // text present by that time is handed over once after join_ is built.
  entry_->signal_changed().connect([this] {
    if (join_) join_->updateRoomId(entry_->get_text());
  });
  entry_->signal_activate().connect([this] { async::spawn(joinWithCode(), "join room"); });
  fieldBox->pack_start(*entry_, Gtk::PACK_SHRINK);
  error_ = label("", {"zr-error-text"});
  error_->set_name("speaking-peer-join-error");
  error_->set_no_show_all(true);
  fieldBox->pack_start(*error_, Gtk::PACK_SHRINK);
  column->pack_start(*fieldBox, Gtk::PACK_SHRINK);
  ZrPrimaryButtonProps submitProps{T("speakingPeerJoinSession"), [this] { async::spawn(joinWithCode(), "join room"); }};
  submitProps.shrinkWrap = true;
  submit_ = Gtk::make_managed<ZrPrimaryButton>(submitProps);
  submit_->set_name("speaking-peer-join-submit");
  submit_->button().set_name("speaking-peer-join-submit");
  zrAccessible(&submit_->button(), submitProps.label);
  submit_->set_halign(Gtk::ALIGN_CENTER);
  column->pack_start(*submit_, Gtk::PACK_SHRINK);
  auto* indicator = speakingPeerWaitingIndicator(T("speakingPeerLookingForPartner"));
  indicator->set_vexpand(true);
  column->pack_start(*indicator, Gtk::PACK_EXPAND_WIDGET);
  column->pack_start(*secondary("speaking-peer-join-cancel", T("speakingPeerCancelSearch"), [this] { leave(); }),
                     Gtk::PACK_SHRINK);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->add(*column);
  add(*scroll);
  show_all_children();

  auto svc = svc_;
  auto clock = mainLoopSpeakingPeerCallClock();
  join_ = std::make_unique<SpeakingPeerJoinNotifier>(servicesJoinPorts(svc), clock);
  join_->updateRoomId(entry_->get_text());
  join_->setListener([this](const SpeakingPeerJoinState& previous, const SpeakingPeerJoinState& now) {
    render();
    onJoin(previous, now);
  });
  lobby_ = std::make_unique<SpeakingPeerLobbyNotifier>(servicesLobbyPorts(svc), clock);
  lobby_->setListener([this](const SpeakingPeerLobbyState& previous, const SpeakingPeerLobbyState& now) {
    render();
    onLobby(previous, now);
  });
  // The AI partner is offered once, 45 s into a search that still runs.
  lobby_->setOnOfferVessa([this] {
    if (offerShown_) return;
    offerShown_ = true;
    showSpeakingPeerWaitingVessaPromptSheet(
        *this, [this, alive = alive_.token()](std::optional<SpeakingPeerWaitingVessaPromptAction> a) {
          if (!alive || a != SpeakingPeerWaitingVessaPromptAction::tryVessa) return;
          async::spawn(
              [](SpeakingPeerJoinPage* self, async::LivenessToken alive) -> async::Task<void> {
                // Awaited before the push, because this page can stay alive beneath the new one
                // and a match found there would navigate away from it.
                co_await self->lobby_->cancelSearch();
                if (alive) push("speakingVessaLive");
              }(this, alive),
              "partner search to Vessa");
        });
  });
  render();
  ended_ = svc->sessionEnded.listen([this](int) { lobby_->sessionEnded(); });
  zrOnCommand(*this, ZrCommand::back, [this] { leave(); });
  // Runs from the main loop, after the constructor has returned. The page may be destroyed before
  // that, so the token is tested first.
  Glib::signal_idle().connect_once([this, alive = alive_.token()] {
    if (alive) async::spawn(bootstrap(), "join page start");
  });
}

// The token dies first, so waiting coroutines stop at their next test. The subscription must be
// cancelled before lobby_ is reset, because its listener dereferences lobby_.
SpeakingPeerJoinPage::~SpeakingPeerJoinPage() {
  alive_.kill();
  ended_.cancel();
  lobby_.reset();
  join_.reset();
}

// The form is locked in two stages: busy_ covers the checks in joinWithCode, isJoining the join
// itself. A join error takes precedence, so a search error shows only while join_ has none.
void SpeakingPeerJoinPage::render() {
  const auto& j = join_->state();
  const bool busy = j.isJoining || busy_;
  std::string text;
  if (j.errorMessageKey) text = joinMessageForKey(*j.errorMessageKey);
  else if (lobby_->state().errorMessageKey) text = SpeakingPeerLobbyPage::errorText(*lobby_->state().errorMessageKey);
  error_->set_text(text);
  error_->set_visible(!text.empty());
  entry_->set_sensitive(!busy);
  submit_->setLoading(busy);
  submit_->set_sensitive(!busy);
}

async::Task<void> SpeakingPeerJoinPage::bootstrap() {
  auto alive = alive_.token();
  if (started_) co_return;
  std::optional<std::string> preferred;
  if (!roomId_.empty()) preferred = roomId_;
  // A room the learner was part of opens again without a new join.
  if (co_await join_->tryResumeToCall(preferred)) {
    if (alive) started_ = true;
    co_return;
  }
  // alive is tested on both sides of the wait: before it because of the resume attempt, after it
  // because ensureAccess can return true for a page that is gone.
  if (!alive || !co_await ensureAccess() || !alive) co_return;
  started_ = true;
  if (!co_await askDisplayName() || !alive) co_return;
  // With a room id the field is filled in and waits for the learner's "Join session".
  if (roomId_.empty()) startLobbySearch();
}

// True means a non-blank token and says nothing about the page. A missing token provider counts as
// signed out and leads to the sign-in route.
async::Task<bool> SpeakingPeerJoinPage::ensureAccess() {
  auto alive = alive_.token();
  auto svc = svc_;
  auto& s = *svc;
  std::optional<std::string> token;
  if (s.token) token = co_await s.token();
  if (token && !trimText(*token).empty()) co_return true;
  if (!alive) co_return false;
  // Signed out: sign in, then back to this page and room.
  std::string back = "/speaking-peer/join";
  // The room id is escaped here as a query value and again with the whole path below, so undoing
  // the outer layer still leaves a valid inner query.
  if (!roomId_.empty()) back += "?roomId=" + escaped(roomId_);
  go("/?returnTo=" + escaped(back));
  co_return false;
}

async::Task<bool> SpeakingPeerJoinPage::askDisplayName() {
  // Turns the callback into something to await. The completer is shared, so the callback and this
  // coroutine both keep it alive.
  auto answer = std::make_shared<async::Completer<bool>>();
  ensureDisplayName(*this, svc_, false, [answer](bool ok) { answer->complete(ok); });
  co_return co_await answer->wait();
}

void SpeakingPeerJoinPage::startLobbySearch() {
  if (searchStarted_) return;
  searchStarted_ = true;
  async::spawn(lobby_->startSearch(T("speakingPeerDemoMode")), "partner search");
}

// Empty or invalid text goes straight to join_, with no sign-in or name prompt, and a running
// search is left alone. Other text first stops the search, then passes both checks, and only then
// joins.
async::Task<void> SpeakingPeerJoinPage::joinWithCode() {
  auto alive = alive_.token();
  const std::string text = trimText(std::string(entry_->get_text()));
  const auto kind = parseJoinInput(text).kind;
  if (kind == SpeakingPeerJoinInput::Kind::empty || kind == SpeakingPeerJoinInput::Kind::invalid) {
    join_->updateRoomId(text);
    co_await join_->join();
    co_return;
  }
  if (busy_ || join_->state().isJoining) co_return;
  // Set before the first wait on this path, so a second Enter or click returns at the test above.
  busy_ = true;
  render();
  // A match arriving during the join would navigate too, so the search has to be stopped first.
  // Clearing the flag afterwards tells leave there is nothing left to cancel.
  if (searchStarted_) {
    co_await lobby_->cancelSearch();
    if (!alive) co_return;
    searchStarted_ = false;
  }
  bool ok = co_await ensureAccess();
  if (ok && alive) ok = co_await askDisplayName();
  if (!alive) co_return;
  // Released before the join starts, as isJoining takes over the locking from there.
  busy_ = false;
  if (!ok) {
    render();
    co_return;
  }
  join_->updateRoomId(text);
  async::spawn(join_->join(), "join room");
  render();
}

void SpeakingPeerJoinPage::leave() {
  if (leaving_) return;
  leaving_ = true;
  async::spawn(
      [](SpeakingPeerJoinPage* self, async::LivenessToken alive) -> async::Task<void> {
        if (self->searchStarted_) {
          co_await self->lobby_->cancelSearch();
          if (!alive) co_return;
          self->searchStarted_ = false;
        }
        auto* r = rootRouter();
        if (r && r->canPop()) r->pop();
        else go("/speaking-peer");
      }(this, alive_.token()),
      "leave join page");
}

// Reacts only to the change of shouldNavigateToCall from false to true, so further updates with
// the flag still set don't navigate twice. A missing session id or a blank room is ignored.
void SpeakingPeerJoinPage::onJoin(const SpeakingPeerJoinState& previous, const SpeakingPeerJoinState& now) {
  if (!now.shouldNavigateToCall || previous.shouldNavigateToCall || !now.sessionId) return;
  const std::string room = trimText(now.roomId);
  if (room.empty()) return;
  join_->clearNavigationIntent();
  go("/speaking-peer/call?sessionId=" + escaped(*now.sessionId) + "&roomId=" + escaped(room) + "&role=guest");
}

void SpeakingPeerJoinPage::onLobby(const SpeakingPeerLobbyState& previous, const SpeakingPeerLobbyState& now) {
  if (!now.shouldNavigateToCall || previous.shouldNavigateToCall || !now.matchedRoomId || now.matchedRoomId->empty())
    return;
  // A join by code enters the call as guest, but a match can make the learner the host, so the
  // role comes from matchedIsHost.
  auto location = callLocation(*now.matchedRoomId, now.matchedIsHost, now.partnerDisplayName, true);
  lobby_->clearNavigationIntent();
  go(location);
}

}  // namespace sorvani::app::peer
