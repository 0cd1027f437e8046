#pragma once
// The call shell of a speaking exercise and the panels it shares with the AI partner's page
// (views: they draw what they are given).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/speaking/domain/speaking_live.h"

namespace sorvani::app {

class SpeakingWaveform;

// The learner's camera picture, or a crossed-out camera with the camera-off text.
Gtk::Widget* buildSpeakingLocalCameraPanel(bool cameraReady, const std::string& cameraOffText, int width, int height);

// One chat bubble with its avatar.
Gtk::Widget* buildSpeakingThreadBubble(const std::string& initials, const std::string& text, bool partner);
// The thread's bubbles, or the two placeholders for an empty thread.
Gtk::Widget* buildSpeakingThreadList(const std::vector<SpeakingVessaThreadMessage>& thread);

struct SpeakingStandardCallShellProps {
  std::vector<SpeakingVessaThreadMessage> thread;
  std::string timerLabel;
  bool micOn = false;
  bool cameraOn = false;
  bool liveConnected = false;
  bool controlsEnabled = true;
  std::optional<std::string> topicTitle;
  std::optional<std::string> topicDescription;
  std::function<void()> onBack;
  std::function<void()> onToggleMic;
  std::function<void()> onToggleCamera;
};

class SpeakingStandardCallShell : public Gtk::Box {
 public:
  explicit SpeakingStandardCallShell(SpeakingStandardCallShellProps props);
  const SpeakingStandardCallShellProps& props() const { return props_; }
  void setTimerLabel(const std::string& text);
  // The call's state (thread, clock, microphone, camera, whether the controls answer) set on
  // the widgets already shown; the topic and the handlers stay those it was built with.
  void update(const SpeakingStandardCallShellProps& props);

 private:
  void applyState();

  SpeakingStandardCallShellProps props_;
  Gtk::Button* back_ = nullptr;
  Gtk::Label* clock_ = nullptr;
  Gtk::Box* thread_ = nullptr;
  Gtk::Image* pillMic_ = nullptr;
  Gtk::Button* mic_ = nullptr;
  Gtk::Image* micIcon_ = nullptr;
  Gtk::Button* camera_ = nullptr;
  Gtk::Image* cameraIcon_ = nullptr;
  Gtk::Button* end_ = nullptr;
  Gtk::Image* badge_ = nullptr;
  Gtk::Label* status_ = nullptr;
  SpeakingWaveform* wave_ = nullptr;
};

}  // namespace sorvani::app
