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

class SpeakingPushToTalkButton;

class SpeakingSttSandboxPage : public Gtk::Box {
 public:
  explicit SpeakingSttSandboxPage(container::Container& c);
  ~SpeakingSttSandboxPage() override;

 private:
  // The page is built once; what the services report and the last transcript are put into it.
  void build();
  void update();
  void addStatus(Gtk::Label* line);
  void onUtterance(const std::string& text);

  std::shared_ptr<SpeakingSttService> stt_;
  std::shared_ptr<SpeakingTtsService> tts_ = std::make_shared<SpeakingTtsService>();
  bool ready_ = false;
  bool available_ = false;
  std::optional<SpeakingSttLocaleDiagnostics> locale_;
  std::optional<SpeakingTtsVoiceDiagnostics> voice_;
  std::optional<std::string> last_;
  Gtk::Box* col_ = nullptr;
  SpeakingPushToTalkButton* ptt_ = nullptr;
  Gtk::Label* transcript_ = nullptr;
  Gtk::Label* unavailable_ = nullptr;
  Gtk::Label* sttStatus_ = nullptr;
  Gtk::Label* ttsStatus_ = nullptr;
  int statusLines_ = 0;
  async::Liveness alive_;
};

}  // namespace sorvani::app
