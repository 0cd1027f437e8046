#pragma once
// The host room: its code and link, waiting for the partner, closing it.

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>

#include "app/features/speaking_peer/services/wait_timers.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"

namespace sorvani::app::peer {

class SpeakingPeerHostPage : public Gtk::Bin {
 public:
  SpeakingPeerHostPage();
  ~SpeakingPeerHostPage() override;

 private:
  async::Task<void> open();
  void showRoom(const std::string& roomId, const std::string& code, std::optional<TimePoint> expiresAt);
  Gtk::Widget* waitingCard();
  void closeRoom();
  void roomEnded(const std::string& key);
  void guestArrived(const std::optional<std::string>& name);
  void roomExpired();
  void offerVessa();
  async::Task<void> rejoin();
  void stopTimers();
  Gtk::Box* body_ = nullptr;
  Gtk::Label* status_ = nullptr;
  Gtk::Label* countdown_ = nullptr;
  std::string roomId_;
  async::Subscription events_, ended_;
  std::unique_ptr<SpeakingPeerHostWaitTimers> timers_;
  int rejoins_ = 0;
  bool guestJoined_ = false;
  bool roomOver_ = false;
  async::Liveness alive_;
};

}  // namespace sorvani::app::peer
