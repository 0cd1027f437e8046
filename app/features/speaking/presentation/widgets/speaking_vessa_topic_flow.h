#pragma once
// The topic choice before a conversation with the AI partner: the mode (a random draw or a
// choice), the pick carousel and the draw's spin.

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/speaking/domain/speaking_live.h"
#include "app/features/speaking/domain/speaking_topics.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/timer.h"

namespace sorvani::app {

struct SpeakingVessaTopicFlowProps {
  std::vector<VessaTopic> topics;
  std::optional<std::string> selectedTopicId;
  std::function<bool()> enabled;
  std::function<void(const std::string&)> onSelectTopic;
  std::function<void(const std::string&)> onStartWithTopic;
  std::function<void(SpeakingVessaTopicStep)> onStepChanged;
};

class SpeakingVessaTopicFlow : public Gtk::Stack {
 public:
  SpeakingVessaTopicFlow(SpeakingVessaTopicFlowProps props, SpeakingVessaTopicStep initial,
                         std::optional<VessaTopic> drawn, bool landed);
  ~SpeakingVessaTopicFlow() override;
  SpeakingVessaTopicStep step() const;
  const std::optional<VessaTopic>& drawn() const;
  bool landed() const;
  void setStep(SpeakingVessaTopicStep s);
  void onRandom();
  void goPick();
  // Stops the draw's timers (the session ended); the view stays as it is.
  void halt();
  void goMode();
  // The page's back arrow: from the pick or a running draw to the choice of mode. False where
  // the flow has no step to go back to (the choice of mode, a landed draw).
  bool stepBack();

 private:
  void show(SpeakingVessaTopicStep s, bool landed);
  Gtk::Widget* buildMode();
  Gtk::Widget* buildPick();
  Gtk::Widget* buildSpin(bool landed);
  void showSpinCard();
  void land();
  void stopSpin();

  SpeakingVessaTopicFlowProps props_;
  SpeakingVessaTopicStep step_ = SpeakingVessaTopicStep::mode;
  std::optional<VessaTopic> drawn_;
  std::mt19937 rng_{std::random_device{}()};
  std::unique_ptr<SpeakingTopicSpin> spin_;
  Gtk::Widget* current_ = nullptr;
  int serial_ = 0, cardSerial_ = 0;
  Gtk::Stack* spinCards_ = nullptr;
  Gtk::Label* spinLabel_ = nullptr;
  Gtk::Button* skip_ = nullptr;
  async::Timer highlight_, landing_, done_;
  async::Liveness alive_;
};

}  // namespace sorvani::app
