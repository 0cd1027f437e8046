#pragma once
// The live speaking hub: the four ways into a room, and the resume of a stored one.

#include <gtkmm.h>

#include <string>

#include "sorvani/async/liveness.h"

namespace sorvani::app::peer {

class SpeakingPeerHubPage : public Gtk::Bin {
 public:
  SpeakingPeerHubPage();
  ~SpeakingPeerHubPage() override;

 private:
  void resume();
  void choose(const std::string& choice);
  bool resumeChecked_ = false;
  async::Liveness alive_;
};

}  // namespace sorvani::app::peer
