#pragma once
// The round microphone button: tap to start a run, tap again to stop it and hand over its text.

#include <functional>
#include <memory>
#include <string>

#include <gtkmm.h>

#include "app/features/speaking/domain/speaking_speech.h"
#include "sorvani/async/liveness.h"

namespace sorvani::app {

class SpeakingPushToTalkButton : public Gtk::Button {
 public:
  SpeakingPushToTalkButton(std::shared_ptr<SpeakingSttService> stt, std::shared_ptr<SpeakingTtsService> tts,
                           std::function<void(const std::string&)> onUtterance, bool enabled);
  bool recording() const;

 private:
  void updateLabel();
  void tap();

  std::shared_ptr<SpeakingSttService> stt_;
  std::shared_ptr<SpeakingTtsService> tts_;
  std::function<void(const std::string&)> onUtterance_;
  bool recording_ = false;
  async::Liveness alive_;
};

}  // namespace sorvani::app
