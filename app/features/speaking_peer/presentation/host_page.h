#pragma once
// The host room: the room's code and invite link, waiting for the partner (with the AI partner
// offered meanwhile), the warning before the room expires, and closing the room. The room's
// logic is the host room holder's; the page renders its state, shows its keys as texts and
// goes where the state asks.

#include <memory>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/features/speaking_peer/services/host_waiting.h"
#include "app/features/speaking_peer/services/peer_services.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"
#include "sorvani/container/container.h"

namespace sorvani::app {
class ZrPrimaryButton;
class ZrSecondaryButton;
}  // namespace sorvani::app

namespace sorvani::app::peer {

class SpeakingPeerHostPage : public Gtk::Bin {
 public:
  explicit SpeakingPeerHostPage(container::Container& c);
  ~SpeakingPeerHostPage() override;

  // The text of a host room key; empty for a key without one.
  static std::string messageForKey(const std::string& key);

 private:
  void open();
  void render(const SpeakingPeerHostWaitingState& s);
  void react(const SpeakingPeerHostWaitingState& previous, const SpeakingPeerHostWaitingState& now);
  void showCode(const std::string& code);
  void leaveFlow();
  std::shared_ptr<SpeakingPeerServices> svc_;
  std::unique_ptr<SpeakingPeerHostWaitingNotifier> holder_;
  Gtk::Stack* stack_ = nullptr;
  Gtk::Label* errorText_ = nullptr;
  ZrPrimaryButton* retry_ = nullptr;
  Gtk::Widget* expiryBanner_ = nullptr;
  Gtk::FlowBox* codeTiles_ = nullptr;
  ZrPrimaryButton* copyLink_ = nullptr;
  ZrSecondaryButton* copyCode_ = nullptr;
  std::string shownCode_;
  bool leaving_ = false;
  async::Subscription ended_;
  async::Liveness alive_;
};

}  // namespace sorvani::app::peer
