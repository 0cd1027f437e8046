#pragma once
// One tile of the call: the partner's or the learner's own. What it shows is decided by
// `speakingPeerTileLayout` (call_tiles.h); the panel draws it: a spinner, the connecting
// profile with its pulsing rings, the stream's video (mirrored for the own front camera), or
// the avatar with initials, and over it the status badges, the camera switch and the name bar.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/features/speaking_peer/services/call_tiles.h"

namespace sorvani::app::peer {

struct SpeakingPeerCallMediaPanelProps {
  std::string label;
  std::string initials;
  SpeakingPeerTileInputs tile;
  bool mirror = false;
  // The partner's tile draws larger avatars than the own inset.
  bool compact = false;
};

class SpeakingPeerCallMediaPanel : public Gtk::Overlay {
 public:
  // `name` names the panel and prefixes its parts ("<name>-video", "<name>-camera-off", …).
  SpeakingPeerCallMediaPanel(const std::string& name, std::string switchCameraTooltip = {},
                             std::function<void()> onSwitchCamera = {});
  void update(const SpeakingPeerCallMediaPanelProps& props);
  // The video widget of the stream (the texture registry's); null takes the current one out.
  void setVideo(GtkWidget* video);
  bool hasVideo() const { return video_ != nullptr; }
  // Room left below the name bar for what lies over the tile's bottom edge.
  void setNameBarBottomInset(int pixels) { nameBar_->set_margin_bottom(pixels); }
  Gtk::Button* cameraSwitch() { return switch_; }
  const SpeakingPeerTileLayout& layout() const { return layout_; }

 private:
  class Mirror;
  class Avatar;
  class Connecting;
  std::string name_;
  Gtk::Stack* content_ = nullptr;
  Mirror* videoHolder_ = nullptr;
  Avatar* avatar_ = nullptr;
  Connecting* connecting_ = nullptr;
  Gtk::Label* connectingName_ = nullptr;
  Gtk::Label* connectingMessage_ = nullptr;
  Gtk::Widget* cameraOff_ = nullptr;
  Gtk::Widget* micOff_ = nullptr;
  Gtk::Button* switch_ = nullptr;
  Gtk::Box* nameBar_ = nullptr;
  Gtk::Label* nameLabel_ = nullptr;
  GtkWidget* video_ = nullptr;
  SpeakingPeerTileLayout layout_;
  std::string shownContent_;
};

}  // namespace sorvani::app::peer
