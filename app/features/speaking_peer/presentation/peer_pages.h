#pragma once
// The room pages. Each holds a liveness guard that it checks after every wait, and owns
// the timers and subscriptions it starts.

#include <chrono>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/features/speaking_peer/services/peer_services.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/timer.h"

namespace sorvani::app::peer {

// The rooms' own styles, installed once.
void ensureSpeakingPeerStyles();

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

class SpeakingPeerHostPage : public Gtk::Bin {
 public:
  SpeakingPeerHostPage();
  ~SpeakingPeerHostPage() override;

 private:
  async::Task<void> open();
  void showRoom(const std::string& roomId, const std::string& code, std::optional<TimePoint> expiresAt);
  void closeRoom();
  void tick();
  Gtk::Box* body_ = nullptr;
  Gtk::Label* status_ = nullptr;
  Gtk::Label* countdown_ = nullptr;
  std::string roomId_;
  std::optional<TimePoint> expiresAt_;
  async::Subscription events_, ended_;
  async::Timer ticker_;
  async::Liveness alive_;
};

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

class SpeakingPeerLobbyPage : public Gtk::Bin {
 public:
  static constexpr std::chrono::seconds kSearchTimeout{120};
  SpeakingPeerLobbyPage();
  ~SpeakingPeerLobbyPage() override;

 private:
  async::Task<void> search();
  void stopSearch(bool tellServer);
  std::shared_ptr<SpeakingPeerServices> svc_;
  Gtk::Label* status_ = nullptr;
  Gtk::Widget* start_ = nullptr;
  Gtk::Widget* cancel_ = nullptr;
  bool searching_ = false;
  async::Subscription events_, ended_;
  async::Timer timeout_;
  async::Liveness alive_;
};

class SpeakingPeerCallPage : public Gtk::Bin {
 public:
  SpeakingPeerCallPage(std::string roomId, bool host, std::optional<std::string> partnerName);
  ~SpeakingPeerCallPage() override;

 private:
  async::Task<void> start();
  void onRoomEvent(const SpeakingPeerSocketEvent& e);
  void onRemoteStream(const PeerMediaStream& s);
  void showLocalVideo();
  void setPartnerMessage(const std::string& key);
  void endCall(const std::string& messageKey, bool tellServer);
  void tick();
  void restartCall();
  std::shared_ptr<SpeakingPeerServices> svc_;
  std::string roomId_;
  bool host_;
  std::string displayName_;
  std::optional<std::string> partnerName_;
  Gtk::Box* partnerTile_ = nullptr;
  Gtk::Label* partnerLabel_ = nullptr;
  Gtk::Label* partnerMessage_ = nullptr;
  Gtk::Box* selfTile_ = nullptr;
  Gtk::Label* topicTitle_ = nullptr;
  Gtk::Label* topicPoints_ = nullptr;
  Gtk::Label* countdown_ = nullptr;
  Gtk::Revealer* leaveDialog_ = nullptr;
  Gtk::Button* micButton_ = nullptr;
  Gtk::Button* camButton_ = nullptr;
  bool micOn_ = true, camOn_ = true;
  bool ended_ = false;
  bool remoteReady_ = false;
  std::optional<TimePoint> expiresAt_;
  async::Subscription events_, remote_, sessionEnded_;
  async::Timer ticker_;
  async::Liveness alive_;
};

}  // namespace sorvani::app::peer
