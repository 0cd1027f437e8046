#pragma once
// The conversation with the AI partner: its introduction, the topic choice, the gate when
// there is no connection and the call itself.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/speaking/domain/speaking_live.h"
#include "app/features/speaking/domain/speaking_topics.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/timer.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class SpeakingVessaTopicFlow;

class SpeakingVessaLivePage : public Gtk::Box {
 public:
  enum class Phase { intro, topicChoice };
  explicit SpeakingVessaLivePage(container::Container& c);
  ~SpeakingVessaLivePage() override;

 private:
  void stopEverything();
  void render();
  std::optional<std::string> errorText() const;
  void renderNow();

  // The topic flow survives a switch between setup and starting; it is detached before the
  // body is cleared and put back by the setup.
  void keepFlow();

  // Without a session: only a back arrow, to the peer-room hub.
  Gtk::Widget* appBar();
  void buildGate();
  Gtk::Widget* errorBlock(const std::optional<std::string>& text);
  void buildSetup();
  void startFromSetup();
  void start(std::optional<std::string> topicId);
  void end();
  std::string elapsedLabel() const;
  void buildCallStage();

  container::Container& c_;
  std::shared_ptr<SpeakingVessaLiveController> controller_;
  Gtk::Box* body_ = nullptr;
  bool renderQueued_ = false;
  bool starting_ = false;
  std::optional<SpeakingLiveSession> session_;
  std::optional<std::string> errorKey_;
  bool cameraReady_ = false;
  std::optional<std::chrono::steady_clock::time_point> startedAt_;
  async::Timer ticker_;
  std::optional<std::string> selectedTopicId_;
  std::vector<VessaTopic> topics_;
  Phase phase_ = Phase::intro;
  SpeakingVessaTopicStep flowStep_ = SpeakingVessaTopicStep::mode;
  std::optional<VessaTopic> drawn_;
  bool landed_ = false;
  SpeakingVessaTopicFlow* flow_ = nullptr;
  Gtk::Widget* refocus_ = nullptr;
  async::Subscription sessionSub_;
  async::Liveness alive_;
};

}  // namespace sorvani::app
