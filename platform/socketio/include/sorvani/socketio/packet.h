#pragma once
// Wire format of Engine.IO protocol 4 and Socket.IO protocol 5, text packets only.
// Pure functions: nothing here touches the network, so the readers can be fuzzed.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace sorvani::socketio {

using Json = nlohmann::json;

// A packet or payload that does not follow the protocol.
struct ProtocolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Nesting deeper than this is refused when JSON from the peer is parsed.
inline constexpr int kDefaultMaxJsonDepth = 64;

// Parses JSON text; throws ProtocolError on malformed text or nesting deeper than maxDepth.
Json parseJsonLimited(std::string_view text, int maxDepth = kDefaultMaxJsonDepth);

// ---- Engine.IO ----

enum class EngineType { open = 0, close = 1, ping = 2, pong = 3, message = 4, upgrade = 5, noop = 6 };

struct EnginePacket {
  EngineType type = EngineType::noop;
  std::string data;
  bool operator==(const EnginePacket&) const = default;
};

std::string encodeEngine(const EnginePacket& p);
// One text packet; a binary ("b" base64) packet or an unknown type throws ProtocolError.
EnginePacket decodeEngine(std::string_view text);

// Long-polling payloads: packets separated by the record separator 0x1e.
std::string encodePayload(const std::vector<EnginePacket>& packets);
std::vector<EnginePacket> decodePayload(std::string_view body);

// The data of the open packet.
struct Handshake {
  std::string sid;
  std::vector<std::string> upgrades;
  int pingInterval = 25000;
  int pingTimeout = 20000;
  std::size_t maxPayload = 1000000;
};
// The largest ping interval and ping time-out, and payload limit, taken from a handshake.
inline constexpr long long kMaxPingMs = 60000;
inline constexpr long long kMaxPayloadCap = 4 * 1024 * 1024;
Handshake parseHandshake(std::string_view data, int maxDepth = kDefaultMaxJsonDepth);

// ---- Socket.IO ----

enum class PacketType {
  connect = 0,
  disconnect = 1,
  event = 2,
  ack = 3,
  connectError = 4,
  binaryEvent = 5,
  binaryAck = 6
};

struct Packet {
  PacketType type = PacketType::event;
  std::string nsp = "/";
  std::optional<long long> id;  // acknowledgement id
  std::optional<Json> data;     // CONNECT: auth or {sid}; EVENT/ACK: array; CONNECT_ERROR: object
  int attachments = 0;          // binary packets only
  bool operator==(const Packet&) const = default;
};

std::string encodePacket(const Packet& p);
// Throws ProtocolError for malformed text, a bad namespace, too deep JSON, or data of the
// wrong shape for its type (an event must be a non-empty array whose first item is text).
Packet decodePacket(std::string_view text, int maxDepth = kDefaultMaxJsonDepth);

}  // namespace sorvani::socketio
