#pragma once
// Joining someone else's room by its id, its code or its invite link. The page also reopens a
// call the learner was part of, sends a signed-out learner to sign in and back, and, opened
// without a room id, searches for a random partner meanwhile (through the partner search's
// holder). Opened with a room id it waits for the learner's "Join session": a call with camera
// and microphone never starts from a link alone.

#include <memory>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/features/speaking_peer/services/join_room.h"
#include "app/features/speaking_peer/services/lobby_search.h"
#include "app/features/speaking_peer/services/peer_services.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/task.h"
#include "sorvani/container/container.h"

namespace sorvani::app {
class ZrPrimaryButton;
}

namespace sorvani::app::peer {

class SpeakingPeerJoinPage : public Gtk::Bin {
 public:
  SpeakingPeerJoinPage(container::Container& c, std::optional<std::string> roomId);
  ~SpeakingPeerJoinPage() override;

  // The text of a join key; empty for a key without one.
  static std::string joinMessageForKey(const std::string& key);

 private:
  async::Task<void> bootstrap();
  async::Task<bool> ensureAccess();
  async::Task<bool> askDisplayName();
  void startLobbySearch();
  async::Task<void> joinWithCode();
  void leave();
  void render();
  void onJoin(const SpeakingPeerJoinState& previous, const SpeakingPeerJoinState& now);
  void onLobby(const SpeakingPeerLobbyState& previous, const SpeakingPeerLobbyState& now);
  std::shared_ptr<SpeakingPeerServices> svc_;
  std::string roomId_;
  std::unique_ptr<SpeakingPeerJoinNotifier> join_;
  std::unique_ptr<SpeakingPeerLobbyNotifier> lobby_;
  Gtk::Entry* entry_ = nullptr;
  Gtk::Label* error_ = nullptr;
  ZrPrimaryButton* submit_ = nullptr;
  bool started_ = false;
  bool offerShown_ = false;
  bool busy_ = false;
  bool searchStarted_ = false;
  bool leaving_ = false;
  async::Subscription ended_;
  async::Liveness alive_;
};

}  // namespace sorvani::app::peer
