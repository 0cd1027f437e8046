#include "support/hostile_server.h"

#include <gio/gio.h>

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

}  // namespace sorvani::testing
