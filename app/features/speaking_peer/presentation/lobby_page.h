#pragma once
// The partner search.

#include <gtkmm.h>

#include <memory>

#include "app/features/speaking_peer/services/peer_services.h"
#include "app/features/speaking_peer/services/wait_timers.h"
#include "sorvani/async/liveness.h"

namespace sorvani::app::peer {

class SpeakingPeerLobbyPage : public Gtk::Bin {
 public:
  SpeakingPeerLobbyPage();
  ~SpeakingPeerLobbyPage() override;

 private:
  async::Task<void> search();
  void stopSearch(bool tellServer);
  void offerVessa();
  std::shared_ptr<SpeakingPeerServices> svc_;
  Gtk::Label* status_ = nullptr;
  Gtk::Widget* start_ = nullptr;
  Gtk::Widget* cancel_ = nullptr;
  bool searching_ = false;
  async::Subscription events_, ended_;
  std::unique_ptr<SpeakingPeerLobbyWaitTimers> timers_;
  async::Liveness alive_;
};

}  // namespace sorvani::app::peer
