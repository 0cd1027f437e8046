#include "app/features/speaking_peer/services/call_tiles.h"

#include <glibmm/ustring.h>

#include <sstream>
#include <vector>

namespace sorvani::app::peer {

SpeakingPeerTileLayout speakingPeerTileLayout(const SpeakingPeerTileInputs& in) {
  const bool media = in.stream && !in.stream->tracks.empty();
  const int videos = in.stream ? in.stream->count("video") : 0;
  const int audios = in.stream ? in.stream->count("audio") : 0;
  const bool camera = effectiveVideoEnabled(in.isVideoEnabled, in.stream);
  const bool mic = effectiveMicEnabled(in.isMicEnabled, in.stream);
  const bool overlays = !in.isLoading && !in.awaitingMessage;
  SpeakingPeerTileLayout out;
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

std::string speakingPeerInitialsOf(const std::string& displayName) {
  std::istringstream words(trimText(displayName));
  std::vector<Glib::ustring> parts;
  for (std::string w; words >> w;) parts.emplace_back(w);
  if (parts.empty()) return "";
  Glib::ustring out = parts.front().substr(0, 1);
  if (parts.size() > 1) out += parts.back().substr(0, 1);
  return out.uppercase();
}

}  // namespace sorvani::app::peer
