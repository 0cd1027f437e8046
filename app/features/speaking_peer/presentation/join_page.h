#pragma once
// Joining someone else's room by its id.

#include <gtkmm.h>

#include <optional>
#include <string>

#include "sorvani/async/liveness.h"
#include "sorvani/async/task.h"

namespace sorvani::app::peer {

class SpeakingPeerJoinPage : public Gtk::Bin {
 public:
  explicit SpeakingPeerJoinPage(std::optional<std::string> roomId);
  ~SpeakingPeerJoinPage() override;

 private:
  async::Task<void> join();
  Gtk::Entry* entry_ = nullptr;
  Gtk::Label* error_ = nullptr;
  bool busy_ = false;
  async::Liveness alive_;
};

}  // namespace sorvani::app::peer
