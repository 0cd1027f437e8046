#include "app/features/speaking_peer/presentation/lobby_page.h"

#include "app/core/router/app_router.h"
#include "app/core/session/app_container.h"
#include "app/features/speaking_peer/presentation/peer_modals.h"
#include "app/features/speaking_peer/presentation/peer_page_support.h"
#include "app/features/speaking_peer/speaking_peer_feature.h"
#include "app/shared/widgets/zr_buttons.h"
#include "app/shared/widgets/zr_snack_bar.h"
#include "app/shared/widgets/zr_style.h"

namespace sorvani::app::peer {

using namespace pages;
using namespace std::chrono_literals;

SpeakingPeerLobbyPage::SpeakingPeerLobbyPage() : svc_(appContainer().read(speakingPeerServicesProvider)) {
  auto* column = pageColumn(*this, "speaking-peer-lobby", T("speakingPeerLobbyTitle"));
  column->pack_start(*label(T("speakingPeerLobbyLead"), {"zr-muted"}), Gtk::PACK_SHRINK);
  status_ = label("", {"speaking-peer-subtitle"});
  status_->set_name("speaking-peer-lobby-status");
  column->pack_start(*status_, Gtk::PACK_SHRINK);
  start_ = primary("speaking-peer-lobby-start", T("speakingPeerLobbyStart"),
                   [this] { async::spawn(search(), "partner search"); });
  start_->set_halign(Gtk::ALIGN_START);
  column->pack_start(*start_, Gtk::PACK_SHRINK);
  cancel_ = secondary("speaking-peer-lobby-cancel", T("speakingPeerLobbyCancel"), [this] {
    stopSearch(true);
    status_->set_text("");
  });
  cancel_->set_halign(Gtk::ALIGN_START);
  column->pack_start(*cancel_, Gtk::PACK_SHRINK);
  show_all_children();
  cancel_->set_sensitive(false);
  SpeakingPeerLobbyWaitTimers::Hooks hooks;
  hooks.timedOut = [this] {
    stopSearch(true);
    status_->set_text(T("speakingPeerLobbyTimeout"));
  };
  hooks.offerVessa = [this] { offerVessa(); };
  timers_ = std::make_unique<SpeakingPeerLobbyWaitTimers>(mainLoopSpeakingPeerCallClock(), std::move(hooks));
  ended_ = services().sessionEnded.listen([this](int) { stopSearch(false); });
}

SpeakingPeerLobbyPage::~SpeakingPeerLobbyPage() {
  alive_.kill();
  stopSearch(true);
}

void SpeakingPeerLobbyPage::stopSearch(bool tellServer) {
  timers_->searchStopped();
  events_.cancel();
  if (searching_ && tellServer && !svc_->socket->disposed()) svc_->socket->emitCancelSearch();
  searching_ = false;
  if (start_) start_->set_sensitive(true);
  if (cancel_) cancel_->set_sensitive(false);
}

async::Task<void> SpeakingPeerLobbyPage::search() {
  if (searching_) co_return;
  auto alive = alive_.token();
  auto& s = services();
  auto id = co_await localIdentity();
  if (!alive) co_return;
  if (auto problem = validateSpeakingPeerLobbyDisplayName(id.displayName)) {
    status_->set_text(T(*problem));
    co_return;
  }
  std::optional<std::string> token;
  if (s.token) token = co_await s.token();
  if (!alive) co_return;
  searching_ = true;
  start_->set_sensitive(false);
  cancel_->set_sensitive(true);
  status_->set_text(T("speakingPeerLobbySearching"));
  try {
    co_await s.socket->connect(token.value_or(""));
  } catch (const std::exception&) {
    if (!alive) co_return;
    stopSearch(false);
    status_->set_text(T("speakingPeerConnectFailed"));
    co_return;
  }
  if (!alive || !searching_) co_return;
  events_ = s.socket->watch("__lobby__", [this, alive](const SpeakingPeerSocketEvent& e) {
    if (!alive || !searching_) return;
    using K = SpeakingPeerEventKind;
    if (e.kind == K::lobbyWaiting && e.queuePosition) {
      status_->set_text(T("speakingPeerLobbySearching") + "  " +
                        L().format("speakingPeerLobbyQueue", {{"count", *e.queuePosition}}));
    } else if (e.kind == K::lobbyAlreadySearching) {
      status_->set_text(T("speakingPeerLobbyAlreadySearching"));
    } else if (e.kind == K::lobbyFull) {
      stopSearch(false);
      status_->set_text(T("speakingPeerLobbyFull"));
    } else if (e.kind == K::lobbySearchCancelled) {
      stopSearch(false);
    } else if (e.kind == K::lobbyPartnerFound && isValidRoomId(e.roomId)) {
      std::string room = normalizeRoomId(e.roomId);
      auto partner = e.partnerDisplayName;
      auto hostToken = e.hostToken;
      searching_ = false;
      timers_->searchStopped();
      events_.cancel();
      async::spawn(
          [](std::string room, std::optional<std::string> hostToken, std::optional<std::string> partner,
             async::LivenessToken alive) -> async::Task<void> {
            // The side with the host token hosts: its token is kept like a created room's.
            if (hostToken) co_await services().tokens->save(*hostToken, room);
            if (!alive) co_return;
            go(callLocation(room, hostToken.has_value(), partner, true));
          }(room, hostToken, partner, alive),
          "partner found");
    }
  });
  timers_->searchStarted();
  s.socket->emitFindPartner(trimText(id.displayName));
}

void SpeakingPeerLobbyPage::offerVessa() {
  if (!searching_) return;
  showSpeakingPeerWaitingVessaPromptSheet(
      *this, [this, alive = alive_.token()](std::optional<SpeakingPeerWaitingVessaPromptAction> a) {
        if (!alive || a != SpeakingPeerWaitingVessaPromptAction::tryVessa) return;
        stopSearch(true);
        push("speakingVessaLive");
      });
}

}  // namespace sorvani::app::peer
