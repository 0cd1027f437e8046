#pragma once
// What one call tile shows: a spinner while the own media load, the connecting profile while
// the partner is not (or no longer) reachable, the video, or the avatar with initials when no
// video shows; over it the camera-off and microphone-off badges, the camera switch and the
// name bar. Pure rules over the stream's tracks and the switches, so a table can test them.

#include <optional>
#include <string>

#include "app/features/speaking_peer/services/room_services.h"

namespace sorvani::app::peer {

struct SpeakingPeerTileInputs {
  std::optional<PeerMediaStream> stream;
  // The caller judges that the stream can carry video.
  bool isVideoReady = false;
  bool isLoading = false;
  bool isMicEnabled = true;
  bool isVideoEnabled = true;
  bool showStatusBadges = false;
  std::optional<std::string> awaitingMessage;
  // The partner's tile: its sound plays while the avatar shows.
  bool playsRemoteAudio = false;
  bool hasCameraSwitch = false;
};

enum class SpeakingPeerTileContent { loading, connecting, video, soundOnly, avatar };

struct SpeakingPeerTileLayout {
  SpeakingPeerTileContent content = SpeakingPeerTileContent::avatar;
  bool cameraOffBadge = false;
  bool micOffBadge = false;
  bool cameraSwitch = false;
  bool cameraSwitchEnabled = false;
  bool nameBar = false;
  bool operator==(const SpeakingPeerTileLayout&) const = default;
};

SpeakingPeerTileLayout speakingPeerTileLayout(const SpeakingPeerTileInputs& in);

// Upper-case initials, "?" when there are none.
std::string speakingPeerAvatarInitials(const std::string& initials);
// The partner's initial: the first character of the partner's label in upper case, "?" for
// an empty label.
std::string speakingPeerPartnerInitial(const std::string& label);

}  // namespace sorvani::app::peer
