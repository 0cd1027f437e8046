#pragma once
// The partner search: searching from the moment the page opens, "Search again" once it has
// stopped, and joining a room by the id an invite gave. The search itself is the lobby
// holder's; the page renders its state and opens the call when it asks.

#include <memory>
#include <string>

#include <gtkmm.h>

#include "app/features/speaking_peer/services/lobby_search.h"
#include "app/features/speaking_peer/services/peer_services.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"
#include "sorvani/container/container.h"

namespace sorvani::app {
class ZrPrimaryButton;
}

namespace sorvani::app::peer {

// A faded circle with a search glyph over a label, pulsing while it is shown.
Gtk::Widget* speakingPeerWaitingIndicator(const std::string& label);

class SpeakingPeerLobbyPage : public Gtk::Bin {
 public:
  explicit SpeakingPeerLobbyPage(container::Container& c);
  ~SpeakingPeerLobbyPage() override;

  // The text under the room id field for a lobby key; the generic text for any other key.
  static std::string errorText(const std::string& key);

 private:
  void render(const SpeakingPeerLobbyState& s);
  void react(const SpeakingPeerLobbyState& previous, const SpeakingPeerLobbyState& now);
  void joinWithCode();
  void leave();
  void offerVessa();
  std::shared_ptr<SpeakingPeerServices> svc_;
  std::unique_ptr<SpeakingPeerLobbyNotifier> lobby_;
  Gtk::Entry* field_ = nullptr;
  Gtk::Label* error_ = nullptr;
  ZrPrimaryButton* join_ = nullptr;
  Gtk::Stack* area_ = nullptr;
  Gtk::Widget* cancel_ = nullptr;
  bool isJoining_ = false;
  bool promptShown_ = false;
  bool leaving_ = false;
  async::Subscription ended_;
  async::Liveness alive_;
};

}  // namespace sorvani::app::peer
