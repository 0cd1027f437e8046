#include "support/hostile_server.h"

#include <gio/gio.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <stdexcept>

namespace sorvani::testing {

namespace {

constexpr std::size_t kDeep = 100000;

std::string gzip(const std::string& plain) {
  GZlibCompressor* compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, 9);
  GOutputStream* memory = g_memory_output_stream_new_resizable();
  GOutputStream* out = g_converter_output_stream_new(memory, G_CONVERTER(compressor));
  gsize written = 0;
  if (!g_output_stream_write_all(out, plain.data(), plain.size(), &written, nullptr, nullptr) ||
      !g_output_stream_close(out, nullptr, nullptr)) {
    throw std::runtime_error("gzip failed");
  }
  auto* m = G_MEMORY_OUTPUT_STREAM(memory);
  std::string result(static_cast<const char*>(g_memory_output_stream_get_data(m)),
                     g_memory_output_stream_get_data_size(m));
  g_object_unref(out);
  g_object_unref(memory);
  g_object_unref(compressor);
  return result;
}

const std::string& bombBody() {
  static const std::string body = [] {
    std::string plain = "[";
    plain.reserve(32u << 20);
    while (plain.size() < (32u << 20)) plain += "0,";
    plain += "0]";
    return gzip(plain);
  }();
  return body;
}

const std::string& hugeJson() {
  static const std::string body = [] {
    std::string s = "[";
    s.reserve(12u << 20);
    while (s.size() < (12u << 20)) s += "\"abcdefghijklmnopqrstuvwxyz\",";
    s += "\"end\"]";
    return s;
  }();
  return body;
}

const char* kValidSession =
    R"({"accessToken":"elsewhere-a","refreshToken":"elsewhere-r","user":{"id":"u-x","email":"x@x"}})";

}  // namespace

const char* nameOf(Hostility h) {
  switch (h) {
    case Hostility::deepNesting: return "deep nesting";
    case Hostility::deepInUser: return "deep nesting in user.firstName";
    case Hostility::deepIn401: return "deep nesting in a 401 body";
    case Hostility::gzipBomb: return "gzip bomb";
    case Hostility::hugeJson: return "huge JSON";
    case Hostility::slowDrip: return "slow drip";
    case Hostility::resetConnection: return "reset connection";
    case Hostility::redirectAway307: return "307 to another origin";
    case Hostility::redirectAway302: return "302 to another origin";
    case Hostility::redirectLoop: return "redirect loop";
    case Hostility::redirectToFile: return "redirect to file://";
    case Hostility::htmlAsJson: return "HTML labelled as JSON";
    case Hostility::truncatedJson: return "truncated JSON";
    case Hostility::invalidUtf8: return "invalid UTF-8";
    case Hostility::empty200: return "empty 200";
    case Hostility::wrongTypes: return "wrongly typed fields";
  }
  return "?";
}

std::vector<Hostility> allHostilities() {
  std::vector<Hostility> all;
  for (int i = 0; i <= static_cast<int>(Hostility::wrongTypes); ++i) all.push_back(static_cast<Hostility>(i));
  return all;
}

std::string HostileServer::deepArray(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

HostileServer::HostileServer() {
  server_.on("/", [this](Exchange& x) { answer(x); });
  elsewhere_.on("/", [](Exchange& x) { x.replyRaw(200, "application/json", kValidSession); });
}

void HostileServer::answerWith(Hostility h) {
  hostility_ = h;
  // Made now, not while a client waits for them.
  if (h == Hostility::gzipBomb) bombBody();
  if (h == Hostility::hugeJson) hugeJson();
}

void HostileServer::clearCalls() {
  server_.clearCalls();
  elsewhere_.clearCalls();
}

void HostileServer::answer(Exchange& x) {
  switch (hostility_) {
    case Hostility::deepNesting: x.replyRaw(200, "application/json", deepArray(kDeep)); return;
    case Hostility::deepInUser:
      x.replyRaw(200, "application/json",
                 R"({"accessToken":"a","refreshToken":"r","user":{"id":"u1","firstName":)" + deepArray(kDeep) + "}}");
      return;
    case Hostility::deepIn401: x.replyRaw(401, "application/json", deepArray(kDeep)); return;
    case Hostility::gzipBomb:
      x.setHeader("Content-Encoding", "gzip");
      x.replyRaw(200, "application/json", bombBody());
      return;
    case Hostility::hugeJson: x.replyRaw(200, "application/json", hugeJson()); return;
    case Hostility::slowDrip:
      x.drip(200, "application/json", std::string(kValidSession) + std::string(400, ' '),
             std::chrono::milliseconds(200));
      return;
    case Hostility::resetConnection: x.reset(); return;
    case Hostility::redirectAway307:
      x.setHeader("Location", elsewhere_.baseUrl() + x.path());
      x.replyRaw(307, "text/plain", "");
      return;
    case Hostility::redirectAway302:
      x.setHeader("Location", elsewhere_.baseUrl() + x.path());
      x.replyRaw(302, "text/plain", "");
      return;
    case Hostility::redirectLoop:
      x.setHeader("Location", x.path());
      x.replyRaw(302, "text/plain", "");
      return;
    case Hostility::redirectToFile:
      x.setHeader("Location", "file:///etc/passwd");
      x.replyRaw(302, "text/plain", "");
      return;
    case Hostility::htmlAsJson:
      x.replyRaw(200, "application/json", "<!doctype html><html><body>Wartung</body></html>");
      return;
    case Hostility::truncatedJson:
      x.replyRaw(200, "application/json", R"({"accessToken":"a","refreshToken":"r","user":{"id":"u1","fir)");
      return;
    case Hostility::invalidUtf8:
      x.replyRaw(200, "application/json", "{\"accessToken\":\"a\xff\xfe\",\"refreshToken\":\"r\"}");
      return;
    case Hostility::empty200: x.replyRaw(200, "application/json", ""); return;
    case Hostility::wrongTypes:
      x.replyRaw(200, "application/json", R"({"accessToken":5,"refreshToken":["r"],"user":"nobody"})");
      return;
  }
}

// ---- endless Socket.IO answers ----

namespace {

std::string acceptFor(const std::string& key) {
  std::string input = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA1);
  g_checksum_update(sum, reinterpret_cast<const guchar*>(input.data()), static_cast<gssize>(input.size()));
  guint8 digest[20];
  gsize length = sizeof digest;
  g_checksum_get_digest(sum, digest, &length);
  g_checksum_free(sum);
  gchar* b64 = g_base64_encode(digest, length);
  std::string out(b64);
  g_free(b64);
  return out;
}

}  // namespace

std::string HostileSocketIoServer::frame(bool fin, int opcode, const std::string& payload, bool masked) {
  std::string f;
  f.push_back(static_cast<char>((fin ? 0x80 : 0) | opcode));
  const char mask = masked ? static_cast<char>(0x80) : 0;
  std::size_t n = payload.size();
  if (n < 126) {
    f.push_back(static_cast<char>(n | static_cast<unsigned char>(mask)));
  } else if (n <= 0xffff) {
    f.push_back(static_cast<char>(126 | static_cast<unsigned char>(mask)));
    f.push_back(static_cast<char>(n >> 8));
    f.push_back(static_cast<char>(n & 0xff));
  } else {
    f.push_back(static_cast<char>(127 | static_cast<unsigned char>(mask)));
    for (int i = 7; i >= 0; --i) f.push_back(static_cast<char>((static_cast<std::uint64_t>(n) >> (8 * i)) & 0xff));
  }
  if (masked) f.append(4, '\0');  // a zero mask leaves the payload as it is
  return f + payload;
}

HostileSocketIoServer::HostileSocketIoServer(SocketIoHostility kind, std::string frames)
    : kind_(kind), frames_(std::move(frames)) {
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listenFd_, 16) != 0)
    throw std::runtime_error("cannot listen on loopback");
  socklen_t len = sizeof addr;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { run(); });
}

HostileSocketIoServer::~HostileSocketIoServer() {
  stop_ = true;
  thread_.join();
  close(listenFd_);
}

void HostileSocketIoServer::run() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    timeval t{0, 100000};  // blocked writes look at stop_ every 100 ms
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
    serve(fd);
    close(fd);
  }
}

bool HostileSocketIoServer::sendAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    if (stop_) return false;
    ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
    sent_ += static_cast<std::uint64_t>(n);
  }
  return true;
}

void HostileSocketIoServer::serve(int fd) {
  std::string head;
  char buf[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (stop_) return;
    if (::poll(&p, 1, 100) <= 0) continue;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    head.append(buf, static_cast<std::size_t>(n));
    if (head.size() > 65536) return;
  }
  const std::string chunk(64 * 1024, 'a');
  if (kind_ == SocketIoHostility::endlessPoll) {
    if (!sendAll(fd,
                 "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=UTF-8\r\nTransfer-Encoding: chunked\r\n\r\n"))
      return;
    const std::string piece = "10000\r\n" + chunk + "\r\n";
    while (sendAll(fd, piece)) {
    }
    return;
  }
  std::string key;
  for (std::size_t at = 0; (at = head.find('\n', at)) != std::string::npos;) {
    ++at;
    static const std::string name = "sec-websocket-key:";
    std::string line = head.substr(at, head.find("\r\n", at) - at);
    std::string lowerLine = line;
    for (auto& c : lowerLine) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lowerLine.rfind(name, 0) == 0) {
      key = line.substr(name.size());
      key.erase(0, key.find_first_not_of(' '));
    }
  }
  if (!sendAll(fd,
               "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Accept: " +
                   acceptFor(key) + "\r\n\r\n"))
    return;
  const std::string open =
      R"(0{"sid":"endless","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000})";
  if (!sendAll(fd, frame(true, 1, open))) return;
  if (kind_ == SocketIoHostility::framesAfterOpen) {
    if (!sendAll(fd, frames_)) return;
    // Silent from now on, until the client goes or the server stops.
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
    }
    return;
  }
  if (!sendAll(fd, frame(false, 1, "4" + chunk))) return;
  const std::string more = frame(false, 0, chunk);
  while (sendAll(fd, more)) {
  }
}

}  // namespace sorvani::testing
