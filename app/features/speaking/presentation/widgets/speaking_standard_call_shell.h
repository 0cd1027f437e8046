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

 private:
  SpeakingStandardCallShellProps props_;
  Gtk::Label* clock_ = nullptr;
};

}  // namespace sorvani::app
