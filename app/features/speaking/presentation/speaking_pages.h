#pragma once
// The speaking screens: hub, configuration, exercise, evaluation result, the AI partner's
// live page with its topic choice, the call shell and the microphone and voice test page.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/speaking/domain/speaking_live.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

void registerSpeakingPages(container::Container& c);

// ---- call shell and panels (views: they draw what they are given) ----

// 24 bars, bottom-aligned in a band 28 high; a fixed pattern while active.
class SpeakingWaveform : public Gtk::DrawingArea {
 public:
  explicit SpeakingWaveform(bool active);
  void setActive(bool active);
  bool active() const { return active_; }
  static double barHeight(int index, bool active) { return active ? 10 + 4 * (index % 5) : 8; }
  static double barOpacity(int index) { return 0.45 + 0.1 * (index % 4); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  bool active_;
};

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

 private:
  SpeakingStandardCallShellProps props_;
};

}  // namespace sorvani::app
