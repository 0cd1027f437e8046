#pragma once
// The microphone and voice test: what the recognizer and the voice report, a push-to-talk run
// and its transcript.

#include <memory>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/features/speaking/domain/speaking_speech.h"
#include "sorvani/async/liveness.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class SpeakingSttSandboxPage : public Gtk::Box {
 public:
  explicit SpeakingSttSandboxPage(container::Container& c);
  ~SpeakingSttSandboxPage() override;

 private:
  void render();
  void onUtterance(const std::string& text);

  std::shared_ptr<SpeakingSttService> stt_;
  std::shared_ptr<SpeakingTtsService> tts_ = std::make_shared<SpeakingTtsService>();
  bool ready_ = false;
  bool available_ = false;
  std::optional<SpeakingSttLocaleDiagnostics> locale_;
  std::optional<SpeakingTtsVoiceDiagnostics> voice_;
  std::optional<std::string> last_;
  Gtk::Box* col_ = nullptr;
  async::Liveness alive_;
};

}  // namespace sorvani::app
