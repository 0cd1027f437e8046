// The speaking rooms' readers of outside input: every room channel event (the first byte
// picks the event name), the room REST answers, the stored room records and join links.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "app/features/speaking_peer/data/room_repository.h"
#include "app/features/speaking_peer/domain/peer_protocol.h"
#include "sorvani/json/bounded.h"

using namespace sorvani::app::peer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto& names = speakingPeerServerEventNames();
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  isJoinUri(rest);
  toJoinLocation(rest);
  SpeakingPeerRoomRecordStore::parse(rest);
  validateSpeakingPeerLobbyDisplayName(rest);
  auto parsed = sorvani::jsonread::tryParse<nlohmann::json>(rest);
  if (!parsed) return 0;
  mapServerEvent(names[data[0] % names.size()], *parsed);
  try {
    SpeakingRoomCreateResponse::fromJson(*parsed);
  } catch (const std::invalid_argument&) {
  }
  try {
    SpeakingRoomStatusResponse::fromJson(*parsed);
  } catch (const std::invalid_argument&) {
  }
  try {
    SpeakingRoomIceServersResponse::fromJson(*parsed).toRtcIceServers();
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
