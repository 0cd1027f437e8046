#pragma once
// The live speaking hub: the four ways into a room, and the resume of a stored one.

#include <gtkmm.h>

#include <memory>
#include <string>

#include "app/features/speaking_peer/services/peer_services.h"
#include "sorvani/async/liveness.h"
#include "sorvani/container/container.h"

namespace sorvani::app::peer {

class SpeakingPeerHubPage : public Gtk::Bin {
 public:
  explicit SpeakingPeerHubPage(container::Container& c);
  ~SpeakingPeerHubPage() override;

 private:
  void resume();
  void choose(const std::string& choice);
  std::shared_ptr<SpeakingPeerServices> svc_;
  bool resumeChecked_ = false;
  async::Liveness alive_;
};

}  // namespace sorvani::app::peer
