/*
 * Declares the widget that shows a running call and the route values it is opened with. Both the
 * drawing and the reacting method receive the previous state beside the new one, so a change can
 * be told from a value that merely stayed the same. The call notifier and the countdown belong to
 * the page through unique_ptr, while the widgets are plain pointers that own nothing.
 */
#pragma once
// The call between two learners.

#include <gtkmm.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/features/speaking_peer/services/call_state.h"
#include "app/features/speaking_peer/services/peer_services.h"
#include "app/features/speaking_peer/services/session_countdown.h"
#include "sorvani/async/liveness.h"
#include "sorvani/container/container.h"

namespace sorvani::app::peer {

class SpeakingPeerCallMediaPanel;

// The ids and names are optional and the role starts as guest, so a host has to be named as one.
// The host's waiting page puts its room code in roomId and adds partnerName only when it has a
// non-empty name.
struct SpeakingPeerCallRoute {
  std::optional<std::string> sessionId;
  std::optional<std::string> roomId;
  std::optional<std::string> partnerNameKey;
  std::optional<std::string> partnerName;
  SpeakingPeerSignalingRole role = SpeakingPeerSignalingRole::guest;
  bool fromLobby = false;
};

// A thin view over the call's state holder: it renders the state, forwards the controls and
// turns the holder's one-shot intents into notices and the way back to the hub.
class SpeakingPeerCallPage : public Gtk::Bin {
 public:
  static constexpr std::chrono::milliseconds kTopicRevealTime{2200};
  SpeakingPeerCallPage(container::Container& c, SpeakingPeerCallRoute route);
  ~SpeakingPeerCallPage() override;

 private:
  void render(const SpeakingPeerCallState& previous, const SpeakingPeerCallState& now);
  void react(const SpeakingPeerCallState& previous, const SpeakingPeerCallState& now);
  void attachLocalVideo();
  void attachRemoteVideo();
  void layoutFor(int width);
  void revealTopic(const SpeakingPeerTopic& topic);
  void showTopic(const SpeakingPeerTopic& topic);
  void finishReveal();
  void report();
  // Members are destroyed in reverse order, so the services declared first are released after the
  // notifier and the countdown, and alive_, declared last, goes first.
  std::shared_ptr<SpeakingPeerServices> svc_;
  SpeakingPeerCallRoute route_;
  std::unique_ptr<SpeakingPeerCallNotifier> call_;
  std::unique_ptr<SpeakingPeerSessionCountdown> countdownClock_;
  std::string partnerLabelText_;
  std::optional<std::string> revealedTopicKey_;
  std::optional<std::string> revealingTopicKey_;
  int attachedRemoteRevision_ = -1;
  Gtk::Stack* pageStack_ = nullptr;
  Gtk::Label* countdown_ = nullptr;
  Gtk::Label* expiryBanner_ = nullptr;
  Gtk::Label* hostBanner_ = nullptr;
  Gtk::Label* guestBanner_ = nullptr;
  Gtk::Box* main_ = nullptr;
  Gtk::ScrolledWindow* topicScroll_ = nullptr;
  Gtk::Box* topicPanel_ = nullptr;
  Gtk::Label* topicTitle_ = nullptr;
  Gtk::Label* topicDescription_ = nullptr;
  Gtk::Box* topicPoints_ = nullptr;
  Gtk::ScrolledWindow* topicPointsScroll_ = nullptr;
  std::optional<SpeakingPeerTopic> shownTopic_;
  Gtk::Box* revealHolder_ = nullptr;
  SpeakingPeerCallMediaPanel* partnerTile_ = nullptr;
  SpeakingPeerCallMediaPanel* selfTile_ = nullptr;
  Gtk::Button* camButton_ = nullptr;
  Gtk::Button* micButton_ = nullptr;
  Gtk::Button* speakerButton_ = nullptr;
  bool wide_ = false;
  int panelWidth_ = -2;
  async::Subscription sessionEnded_;
  async::Liveness alive_;
};

}  // namespace sorvani::app::peer
