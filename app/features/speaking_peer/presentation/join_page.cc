#include "app/features/speaking_peer/presentation/join_page.h"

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

SpeakingPeerJoinPage::SpeakingPeerJoinPage(std::optional<std::string> roomId) {
  auto* column = pageColumn(*this, "speaking-peer-join", T("speakingPeerJoinTitle"));
  column->pack_start(*label(T("speakingPeerJoinLead"), {"zr-muted"}), Gtk::PACK_SHRINK);
  entry_ = Gtk::make_managed<Gtk::Entry>();
  entry_->set_name("speaking-peer-join-code");
  entry_->set_placeholder_text(T("speakingPeerJoinHint"));
  zrAccessible(entry_, T("speakingPeerJoinHint"));
  // A link fills the room in; the learner confirms.
  if (roomId && isValidRoomId(*roomId)) entry_->set_text(normalizeRoomId(*roomId));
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

async::Task<void> SpeakingPeerJoinPage::join() {
  if (busy_) co_return;
  busy_ = true;
  auto alive = alive_.token();
  std::string input = entry_->get_text();
  error_->set_text("");
  try {
    auto session = co_await services().repo->joinSession(input);
    if (!alive) co_return;
    busy_ = false;
    go(callLocation(session.sessionId, false, std::nullopt));
  } catch (const SpeakingPeerException& e) {
    if (!alive) co_return;
    busy_ = false;
    error_->set_text(T(e.key == "speakingPeerRoomNotFound" ? "speakingPeerRoomNotFoundCode" : e.key));
  } catch (const http::HttpError& e) {
    if (!alive) co_return;
    busy_ = false;
    bool gone = e.response && e.response->status == 404;
    error_->set_text(T(gone ? "speakingPeerRoomNotFoundCode" : "speakingPeerConnectFailed"));
  } catch (const std::exception&) {
    if (!alive) co_return;
    busy_ = false;
    error_->set_text(T("speakingPeerConnectFailed"));
  }
}

}  // namespace sorvani::app::peer
