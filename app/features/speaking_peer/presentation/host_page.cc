#include "app/features/speaking_peer/presentation/host_page.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/core/router/app_router.h"
#include "app/core/session/app_container.h"
#include "app/features/speaking_peer/presentation/peer_modals.h"
#include "app/features/speaking_peer/presentation/peer_page_support.h"
#include "app/features/speaking_peer/speaking_peer_feature.h"
#include "app/shared/widgets/zr_buttons.h"
#include "app/shared/widgets/zr_snack_bar.h"
#include "app/shared/widgets/zr_style.h"
#include "app/config/environment.h"

namespace sorvani::app::peer {

using namespace pages;
using namespace std::chrono_literals;

SpeakingPeerHostPage::SpeakingPeerHostPage() {
  body_ = pageColumn(*this, "speaking-peer-host", T("speakingPeerHostTitle"));
  status_ = label(T("speakingPeerHostCreating"), {"zr-muted"});
  status_->set_name("speaking-peer-host-status");
  body_->pack_start(*status_, Gtk::PACK_SHRINK);
  show_all_children();
  SpeakingPeerHostWaitTimers::Hooks hooks;
  hooks.roomStatus = [](std::string room) -> async::Task<SpeakingPeerRoomStatus> {
    co_return co_await services().repo->getRoomStatus(std::move(room));
  };
  hooks.guestSeen = [this] { guestArrived(std::nullopt); };
  hooks.pollStopped = [this] { status_->set_text(T("speakingPeerHostPollStopped")); };
  hooks.expired = [this] { roomExpired(); };
  hooks.offerVessa = [this] { offerVessa(); };
  hooks.countdown = [this](std::optional<long long> left) {
    if (countdown_) countdown_->set_text(left ? L().format("speakingPeerTimeLeft", {{"time", mmss(*left)}}) : "");
  };
  timers_ = std::make_unique<SpeakingPeerHostWaitTimers>(mainLoopSpeakingPeerCallClock(), std::move(hooks));
  ended_ = services().sessionEnded.listen([this](int) {
    roomOver_ = true;
    stopTimers();
  });
  async::spawn(open(), "host room");
}

SpeakingPeerHostPage::~SpeakingPeerHostPage() {
  alive_.kill();
  stopTimers();
}

void SpeakingPeerHostPage::stopTimers() {
  timers_->stop();
  events_.cancel();
}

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
    if (alive) status_->set_text(T("speakingPeerCreateFailed"));
    co_return;
  }
  if (roomOver_) co_return;
  showRoom(roomId, code, expires);
  if (roomOver_) co_return;
  // The guest's arrival opens the call; the room's end closes the page.
  events_ = s.socket->watch(roomId, [this, alive](const SpeakingPeerSocketEvent& e) {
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
      status_->set_text(T("speakingPeerConnectFailed"));
    }
  });
  try {
    auto id = co_await localIdentity();
    if (!alive) co_return;
    std::optional<std::string> token;
    if (s.token) token = co_await s.token();
    if (!alive) co_return;
    co_await s.host->connectAndJoinAsHost(id.displayName, roomId, token.value_or(""));
    if (!alive || roomOver_) co_return;
    status_->set_text(T("speakingPeerHostWaiting"));
    timers_->hostJoined();
  } catch (const std::exception&) {
    if (alive) status_->set_text(T("speakingPeerConnectFailed"));
  }
}

void SpeakingPeerHostPage::roomEnded(const std::string& key) {
  roomOver_ = true;
  stopTimers();
  status_->set_text(T(key));
  async::spawn([](std::string room) -> async::Task<void> { co_await services().repo->leaveSession(room); }(roomId_),
               "room ended");
}

void SpeakingPeerHostPage::guestArrived(const std::optional<std::string>& name) {
  // The socket's report and the poll may both see the guest: the first one opens the call.
  if (guestJoined_ || roomOver_) return;
  guestJoined_ = true;
  stopTimers();
  go(callLocation(roomId_, true, name));
}

void SpeakingPeerHostPage::roomExpired() {
  if (roomOver_) return;
  roomOver_ = true;
  stopTimers();
  if (!services().socket->disposed()) services().socket->leaveRoom();
  async::spawn([](std::string room) -> async::Task<void> { co_await services().repo->leaveSession(room); }(roomId_),
               "room expired");
  ZrSnackBar::showInfo(this, T("speakingPeerSessionExpired"));
  go("/speaking-peer");
}

void SpeakingPeerHostPage::offerVessa() {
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
  ++rejoins_;
  auto alive = alive_.token();
  auto& s = services();
  try {
    if (!s.socket->disposed()) s.socket->leaveRoom();
    auto id = co_await localIdentity();
    if (!alive) co_return;
    std::optional<std::string> token;
    if (s.token) token = co_await s.token();
    if (!alive || !token || token->empty()) co_return;
    co_await s.host->connectAndJoinAsHost(id.displayName, roomId_, *token);
  } catch (const std::exception&) {
    if (alive) status_->set_text(T("speakingPeerConnectFailed"));
  }
}

// Waiting for the partner, with the AI partner in the meantime: the room stays open under
// the partner's page.
Gtk::Widget* SpeakingPeerHostPage::waitingCard() {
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
  if (!settings || settings->property_gtk_enable_animations().get_value()) {
    dots->add_tick_callback([pulsing](const Glib::RefPtr<Gdk::FrameClock>& frames) {
      const double t = static_cast<double>(frames->get_frame_time() % 1'400'000) / 1'400'000.0;
      for (std::size_t i = 0; i < pulsing.size(); ++i) {
        const double phase = std::fmod(t + 0.22 * static_cast<double>(i), 1.0);
        pulsing[i]->set_opacity(std::clamp(phase * 0.65 + 0.35, 0.35, 1.0));
      }
      return true;
    });
  }
  row->pack_start(*dots, Gtk::PACK_SHRINK);
  // The status line moves into the card: it says "waiting" or why the room cannot wait.
  status_->reference();
  body_->remove(*status_);
  row->pack_start(*status_, Gtk::PACK_EXPAND_WIDGET);
  status_->unreference();
  card->pack_start(*row, Gtk::PACK_SHRINK);
  // As wide as its caption, which wraps rather than widen the narrowest window.
  ZrSecondaryButtonProps props{T("speakingPeerHostTalkWithVessa"), [this] {
                                 if (!roomOver_) push("speakingVessaLive");
                               }};
  props.shrinkWrap = true;
  auto* vessa = Gtk::make_managed<ZrSecondaryButton>(props);
  vessa->set_name("speaking-peer-host-vessa");
  vessa->button().set_name("speaking-peer-host-vessa");
  zrAccessible(&vessa->button(), props.label);
  vessa->set_halign(Gtk::ALIGN_START);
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

void SpeakingPeerHostPage::showRoom(const std::string& roomId, const std::string& code,
                                    std::optional<TimePoint> expiresAt) {
  roomId_ = roomId;
  body_->pack_start(*label(T("speakingPeerHostLead"), {"zr-muted"}), Gtk::PACK_SHRINK);
  auto* tiles = Gtk::make_managed<Gtk::FlowBox>();
  tiles->set_name("speaking-peer-host-code");
  tiles->set_selection_mode(Gtk::SELECTION_NONE);
  tiles->set_min_children_per_line(std::max<guint>(1, std::min<guint>(8, code.size())));
  tiles->set_max_children_per_line(8);
  tiles->set_halign(Gtk::ALIGN_START);
  if (code.size() <= 8) {
    for (char ch : code) addCell(*tiles, *label(std::string(1, ch), {"speaking-peer-code"}, false));
  } else {
    addCell(*tiles, *label(code, {"zr-muted"}));
  }
  zrAccessible(tiles, code);
  body_->pack_start(*tiles, Gtk::PACK_SHRINK);
  std::string link = buildInviteLink(Environment::webAppUrl(), roomId);
  auto* linkLabel = label(link, {"zr-muted"});
  linkLabel->set_name("speaking-peer-host-link");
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
  show_all_children();
  timers_->roomShown(roomId, expiresAt);
}

void SpeakingPeerHostPage::closeRoom() {
  auto& s = services();
  roomOver_ = true;
  stopTimers();
  if (!s.socket->disposed()) s.socket->leaveRoom();
  async::spawn([](std::string room) -> async::Task<void> { co_await services().repo->leaveSession(room); }(roomId_),
               "close room");
  go("/speaking-peer");
}

}  // namespace sorvani::app::peer
