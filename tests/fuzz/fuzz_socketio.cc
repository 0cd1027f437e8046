// Socket.IO and Engine.IO packet readers over any text a server could send.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sorvani/socketio/packet.h"

using namespace sorvani::socketio;

// Gives each input to three readers and re-encodes what the first two accept. Separate try blocks
// let later readers run after a ProtocolError; an exception of another type escapes and stops the
// fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    auto p = decodePacket(text);
    (void)encodePacket(p);
  } catch (const ProtocolError&) {
  }
  try {
    for (const auto& e : decodePayload(text)) (void)encodeEngine(e);
  } catch (const ProtocolError&) {
  }
  try {
    (void)parseHandshake(text);
  } catch (const ProtocolError&) {
  }
  return 0;
}
