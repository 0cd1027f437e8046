/*
 * Turns Engine.IO and Socket.IO packets into text and back. The two formats nest: an Engine.IO
 * packet is one type digit before data it does not interpret, and a Socket.IO packet is a type
 * digit followed by optional namespace, ack id and JSON. Malformed input ends in ProtocolError,
 * also where the JSON parser throws its own exception, so callers have one type to catch. The
 * functions share no state, and decodePacket() checks the data against the packet type so that its
 * callers can index into it without testing again.
 */
#include "sorvani/socketio/packet.h"

#include <charconv>

namespace sorvani::socketio {

namespace {
constexpr char kRecordSeparator = '\x1e';

// Thrown from the parser callback and caught in parseJsonLimited(), apart from Json::exception so
// that depth gets its own message.
struct TooDeep {};
}  // namespace

Json parseJsonLimited(std::string_view text, int maxDepth) {
  // The parser keeps its own stack, so depth only matters for what later walks the value;
  // refusing it while parsing keeps that walk bounded.
  Json::parser_callback_t limit = [maxDepth](int depth, Json::parse_event_t event, Json&) {
    // The depth passed in counts the containers already open, so the outermost one arrives with 0.
    // With maxDepth 2, [[1]] passes with depths 0 and 1, while the third bracket of [[[1]]]
    // arrives with 2 and is refused.
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) && depth >= maxDepth)
      throw TooDeep{};
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), limit, true);
  } catch (const TooDeep&) {
    throw ProtocolError("JSON nested deeper than " + std::to_string(maxDepth));
  } catch (const Json::exception& e) {
    throw ProtocolError(std::string("malformed JSON: ") + e.what());
  }
}

std::string encodeEngine(const EnginePacket& p) { return std::to_string(static_cast<int>(p.type)) + p.data; }

EnginePacket decodeEngine(std::string_view text) {
  if (text.empty()) throw ProtocolError("empty Engine.IO packet");
  char c = text.front();
  if (c == 'b') throw ProtocolError("binary Engine.IO packets are not supported");
  if (c < '0' || c > '6') throw ProtocolError("unknown Engine.IO packet type");
  // The range check above keeps the cast within 0 to 6. A lone digit is valid and gives empty
  // data.
  return EnginePacket{static_cast<EngineType>(c - '0'), std::string(text.substr(1))};
}

std::string encodePayload(const std::vector<EnginePacket>& packets) {
  std::string out;
  for (std::size_t i = 0; i < packets.size(); ++i) {
    if (i) out += kRecordSeparator;
    out += encodeEngine(packets[i]);
  }
  return out;
}

std::vector<EnginePacket> decodePayload(std::string_view body) {
  std::vector<EnginePacket> out;
  if (body.empty()) throw ProtocolError("empty Engine.IO payload");
  std::size_t start = 0;
  while (true) {
    auto end = body.find(kRecordSeparator, start);
    // A separator at the end or two in a row leave an empty slice, which decodeEngine() refuses,
    // so one bad packet fails the whole payload.
    out.push_back(decodeEngine(body.substr(start, end == std::string_view::npos ? end : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

Handshake parseHandshake(std::string_view data, int maxDepth) {
  Json j = parseJsonLimited(data, maxDepth);
  if (!j.is_object()) throw ProtocolError("open packet without an object");
  Handshake h;
  auto sid = j.find("sid");
  if (sid == j.end() || !sid->is_string() || sid->get_ref<const std::string&>().empty())
    throw ProtocolError("open packet without a session id");
  h.sid = sid->get<std::string>();
  if (auto u = j.find("upgrades"); u != j.end() && u->is_array())
    for (const auto& x : *u)
      if (x.is_string()) h.upgrades.push_back(x.get<std::string>());
  // A missing, non-integer, zero or negative value gives the fallback, and a larger one than the
  // cap is cut to the cap.
  auto positive = [&](const char* key, long long fallback, long long cap) {
    auto v = j.find(key);
    if (v == j.end() || !v->is_number_integer()) return fallback;
    long long n = v->get<long long>();
    return n > 0 ? std::min(n, cap) : fallback;
  };
  // Servers ask for 25 s and 20 s; the caps keep a hostile one from parking the client's
  // timers (a dead connection is noticed within two minutes) or from widening the limits
  // of what the client reads in.
  h.pingInterval = static_cast<int>(positive("pingInterval", 25000, kMaxPingMs));
  h.pingTimeout = static_cast<int>(positive("pingTimeout", 20000, kMaxPingMs));
  h.maxPayload = static_cast<std::size_t>(positive("maxPayload", 1000000, kMaxPayloadCap));
  return h;
}

std::string encodePacket(const Packet& p) {
  std::string out = std::to_string(static_cast<int>(p.type));
  if (p.type == PacketType::binaryEvent || p.type == PacketType::binaryAck) out += std::to_string(p.attachments) + "-";
  // The root namespace is implied, so it is left out; any other ends with a comma, which separates
  // it from the id or data.
  if (!p.nsp.empty() && p.nsp != "/") out += p.nsp + ",";
  if (p.id) out += std::to_string(*p.id);
  // Invalid UTF-8 in a string is replaced on output; the default handler would throw from here.
  if (p.data) out += p.data->dump(-1, ' ', false, Json::error_handler_t::replace);
  return out;
}

Packet decodePacket(std::string_view text, int maxDepth) {
  if (text.empty()) throw ProtocolError("empty Socket.IO packet");
  Packet p;
  char c = text.front();
  if (c < '0' || c > '6') throw ProtocolError("unknown Socket.IO packet type");
  p.type = static_cast<PacketType>(c - '0');
  std::size_t i = 1;
  if (p.type == PacketType::binaryEvent || p.type == PacketType::binaryAck) {
    auto dash = text.find('-', i);
    if (dash == std::string_view::npos) throw ProtocolError("binary packet without attachment count");
    auto r = std::from_chars(text.data() + i, text.data() + dash, p.attachments);
    // The number must fill the whole span up to the dash: an empty span sets ec, and "1x" stops
    // early at the x.
    if (r.ec != std::errc() || r.ptr != text.data() + dash || p.attachments < 0)
      throw ProtocolError("bad attachment count");
    i = dash + 1;
  }
  if (i < text.size() && text[i] == '/') {
    auto comma = text.find(',', i);
    std::size_t end = comma == std::string_view::npos ? text.size() : comma;
    p.nsp = std::string(text.substr(i, end - i));
    i = comma == std::string_view::npos ? text.size() : comma + 1;
  }
  // At most 18 digits are taken, which always fit a long long, so the conversion below cannot
  // overflow. In 2/chat,12["hi"] the namespace is /chat, the id 12 and the data ["hi"].
  std::size_t digits = i;
  while (digits < text.size() && digits - i < 18 && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits > i) {
    // A 19th digit is refused here; otherwise it would be read as the start of the JSON.
    if (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') throw ProtocolError("ack id too long");
    long long id = 0;
    std::from_chars(text.data() + i, text.data() + digits, id);
    p.id = id;
    i = digits;
  }
  if (i < text.size()) p.data = parseJsonLimited(text.substr(i), maxDepth);

  // Socket::onPacket() dereferences the id and data on the strength of these checks, so loosening
  // one means adding a test there.
  switch (p.type) {
    case PacketType::connect:
      if (p.data && !p.data->is_object()) throw ProtocolError("CONNECT data must be an object");
      break;
    case PacketType::disconnect:
      if (p.data) throw ProtocolError("DISCONNECT carries no data");
      break;
    case PacketType::connectError:
      if (!p.data || !(p.data->is_object() || p.data->is_string()))
        throw ProtocolError("CONNECT_ERROR needs an object or a text");
      break;
    case PacketType::event:
    case PacketType::binaryEvent:
      if (!p.data || !p.data->is_array() || p.data->empty() || !(*p.data)[0].is_string())
        throw ProtocolError("EVENT needs an array starting with its name");
      break;
    case PacketType::ack:
    case PacketType::binaryAck:
      if (!p.id) throw ProtocolError("ACK without id");
      if (!p.data || !p.data->is_array()) throw ProtocolError("ACK needs an array");
      break;
  }
  return p;
}

}  // namespace sorvani::socketio
