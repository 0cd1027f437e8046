/*
 * Works out one tile's layout from its inputs alone, and makes the upper-case initials; no state
 * is kept between calls.
 */
#include "app/features/speaking_peer/services/call_tiles.h"

#include <glibmm/ustring.h>

namespace sorvani::app::peer {

SpeakingPeerTileLayout speakingPeerTileLayout(const SpeakingPeerTileInputs& in) {
  const bool media = in.stream && !in.stream->tracks.empty();
  const int videos = in.stream ? in.stream->count("video") : 0;
  const int audios = in.stream ? in.stream->count("audio") : 0;
  const bool camera = effectiveVideoEnabled(in.isVideoEnabled, in.stream);
  const bool mic = effectiveMicEnabled(in.isMicEnabled, in.stream);
  // A spinner or the connecting profile stands alone: badges, camera switch and name bar all go
  // while either shows.
  const bool overlays = !in.isLoading && !in.awaitingMessage;
  SpeakingPeerTileLayout out;
  // The first match wins, so loading hides an awaiting message. A stream with one audio track, no
  // video and the microphone on gives soundOnly where playsRemoteAudio is set, otherwise avatar.
  if (in.isLoading) out.content = SpeakingPeerTileContent::loading;
  else if (in.awaitingMessage) out.content = SpeakingPeerTileContent::connecting;
  else if (media && videos > 0 && in.isVideoReady && camera) out.content = SpeakingPeerTileContent::video;
  else if (in.playsRemoteAudio && media && audios > 0 && mic) out.content = SpeakingPeerTileContent::soundOnly;
  else out.content = SpeakingPeerTileContent::avatar;
  out.cameraOffBadge = overlays && in.showStatusBadges && !camera;
  out.micOffBadge = overlays && in.showStatusBadges && !mic;
  out.cameraSwitch = overlays && in.hasCameraSwitch;
  out.cameraSwitchEnabled = out.cameraSwitch && in.isVideoEnabled;
  out.nameBar = overlays;
  return out;
}

std::string speakingPeerAvatarInitials(const std::string& initials) {
  std::string t = trimText(initials);
  if (t.empty()) return "?";
  return Glib::ustring(t).uppercase();
}

std::string speakingPeerPartnerInitial(const std::string& label) {
  if (label.empty()) return "?";
  // Glib counts characters, not bytes, so a label starting with "é" gives a whole "É".
  return Glib::ustring(label).substr(0, 1).uppercase();
}

}  // namespace sorvani::app::peer
