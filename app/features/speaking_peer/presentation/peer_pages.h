#pragma once
// The room pages. Each holds a liveness guard that it checks after every wait, and owns
// the subscriptions it starts; the waiting clocks of the host room and the partner search
// live in their holders (wait_timers.h), which the pages stop when they go.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/features/speaking_peer/services/call_state.h"
#include "app/features/speaking_peer/services/peer_services.h"
#include "app/features/speaking_peer/services/wait_timers.h"
#include "sorvani/async/liveness.h"

namespace sorvani::app::peer {

// The rooms' own styles, installed once.
void ensureSpeakingPeerStyles();

// "Leave session?": `done` gets true to leave, false to stay (also when dismissed).
void showSpeakingPeerLeaveDialog(Gtk::Widget& context, std::function<void(bool)> done);

enum class SpeakingPeerWaitingVessaPromptAction { keepWaiting, tryVessa };
// The "No partner yet?" sheet; `done` gets nothing when it is dismissed otherwise.
void showSpeakingPeerWaitingVessaPromptSheet(
    Gtk::Widget& context, std::function<void(std::optional<SpeakingPeerWaitingVessaPromptAction>)> done);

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
  explicit SpeakingPeerCallPage(SpeakingPeerCallRoute route);
  ~SpeakingPeerCallPage() override;

 private:
  void render(const SpeakingPeerCallState& previous, const SpeakingPeerCallState& now);
  void react(const SpeakingPeerCallState& previous, const SpeakingPeerCallState& now);
  void attachLocalVideo();
  void attachRemoteVideo();
  void layoutFor(int width);
  void revealTopic(const SpeakingPeerTopic& topic);
  void finishReveal();
  void report();
  std::shared_ptr<SpeakingPeerServices> svc_;
  SpeakingPeerCallRoute route_;
  std::unique_ptr<SpeakingPeerCallNotifier> call_;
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
  Gtk::Label* topicPoints_ = nullptr;
  Gtk::Box* revealHolder_ = nullptr;
  Gtk::Box* partnerTile_ = nullptr;
  Gtk::Label* partnerMessage_ = nullptr;
  Gtk::Box* selfTile_ = nullptr;
  Gtk::Label* selfInitials_ = nullptr;
  Gtk::Button* switchCamera_ = nullptr;
  Gtk::Button* camButton_ = nullptr;
  Gtk::Button* micButton_ = nullptr;
  Gtk::Button* speakerButton_ = nullptr;
  bool wide_ = false;
  async::Subscription sessionEnded_;
  async::Liveness alive_;
};

}  // namespace sorvani::app::peer
