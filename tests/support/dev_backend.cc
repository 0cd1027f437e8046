/*
 * Runs the Node back end as a child process for tests and speaks plain HTTP/1.0 to it over
 * loopback. The constructor starts the child, and the port it prints is what later requests and
 * the base URL use. Stopping keeps that port, so a later start can bring the server back at the
 * same address. A failed start ends the whole test process, while a failed request throws, so a
 * test can catch it.
 */
#include "support/dev_backend.h"

#include "support/die_with_parent.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace sorvani::testing {

std::string devBackendScript() {
  if (const char* p = std::getenv("SORVANI_DEV_BACKEND"); p && *p) return p;
  return std::string(SORVANI_TEST_SOURCE_DIR) + "/tools/dev-backend/server.js";
}

namespace {

// Ends the test process: thrown from a suite's set-up, the error would make gtest skip the
// suite's tests, and ctest would count the skips as passes.
[[noreturn]] void cannotStart(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  std::exit(1);
}
}  // namespace

DevBackend::DevBackend(std::vector<std::string> extraArgs) : args_(std::move(extraArgs)) { spawn(0); }

// The port argument is only a request; port_ takes whatever the child prints. It is zeroed first
// so that a child that exits without announcing a port fails the check at the end.
void DevBackend::spawn(int port) {
  port_ = 0;
  gchar* node = g_find_program_in_path("node");
  if (!node) cannotStart("node is not installed");
  const std::string script = devBackendScript();
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE);
  g_subprocess_launcher_set_child_setup(launcher, &dieWithParent, nullptr, nullptr);
  GError* error = nullptr;
  const std::string portText = std::to_string(port);
  // The array borrows its pointers from node, script, portText and args_, so these must outlive
  // the spawn call; node is freed only after it.
  std::vector<const char*> argv{node, script.c_str(), "--port", portText.c_str()};
  for (const auto& a : args_) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  process_ = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
  g_object_unref(launcher);
  g_free(node);
  if (!process_) {
    std::string m = error->message;
    g_error_free(error);
    cannotStart("cannot start the dev back end: " + m);
  }
  GDataInputStream* out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_));
  // The server prints "listening <port>" once it accepts connections.
  for (;;) {
    gsize n = 0;
    gchar* line = g_data_input_stream_read_line_utf8(out, &n, nullptr, &error);
    // Null means end of output or a read error; port_ is then still 0.
    if (!line) break;
    std::string l(line, n);
    g_free(line);
    if (l.rfind("listening ", 0) == 0) {
      // The prefix is 10 characters long, so "listening 8123" yields 8123.
      port_ = std::atoi(l.c_str() + 10);
      break;
    }
  }
  g_object_unref(out);
  if (error) g_error_free(error);
  if (port_ <= 0) {
    g_subprocess_force_exit(process_);
    g_object_unref(process_);
    process_ = nullptr;
    cannotStart("the dev back end did not start (is npm ci done in tools/dev-backend?)");
  }
}

DevBackend::~DevBackend() { stop(); }

// Waiting after SIGTERM ensures the old process is gone before start() asks for its port again.
// Clearing process_ makes a second call, such as the destructor's, do nothing.
void DevBackend::stop() {
  if (!process_) return;
  g_subprocess_send_signal(process_, SIGTERM);
  g_subprocess_wait(process_, nullptr, nullptr);
  g_object_unref(process_);
  process_ = nullptr;
}

void DevBackend::start() {
  if (process_) return;
  // Copied first because spawn() resets port_ to 0.
  const int port = port_;
  spawn(port);
  if (port_ != port) cannotStart("the dev back end came back on another port");
}

std::string DevBackend::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

DevResponse DevBackend::request(const std::string& method, const std::string& path, const Json& body,
                                const std::vector<std::pair<std::string, std::string>>& headers) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port_));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    throw std::runtime_error("cannot reach the dev back end");
  }
  // A null body sends no payload and a Content-Length of 0.
  const std::string payload = body.is_null() ? std::string() : body.dump();
  std::string req = method + " " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n";
  for (const auto& [n, v] : headers) req += n + ": " + v + "\r\n";
  if (!payload.empty()) req += "Content-Type: application/json\r\n";
  req += "Content-Length: " + std::to_string(payload.size()) + "\r\n\r\n" + payload;
  // send() may accept only part of the request, so the loop continues from the first unsent byte.
  // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that would kill the
  // test.
  for (std::size_t sent = 0; sent < req.size();) {
    const ssize_t n = send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      close(fd);
      throw std::runtime_error("sending to the dev back end failed");
    }
    sent += static_cast<std::size_t>(n);
  }
  std::string answer;
  char buf[16384];
  // With HTTP/1.0 and no keep-alive, the server closing the connection marks the end of the
  // answer.
  for (;;) {
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    answer.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  DevResponse r;
  const auto sp = answer.find(' ');
  if (sp == std::string::npos) throw std::runtime_error("no answer from the dev back end");
  // From "HTTP/1.1 404 Not Found", atoi starts after the first space and stops at the next, giving
  // 404.
  r.status = std::atoi(answer.c_str() + sp + 1);
  const auto split = answer.find("\r\n\r\n");
  const std::string text = split == std::string::npos ? std::string() : answer.substr(split + 4);
  Json j = Json::parse(text, nullptr, false);
  // A body that is not JSON is kept as a JSON string; an empty one becomes an empty string, not
  // null.
  r.body = j.is_discarded() ? Json(text) : j;
  return r;
}

namespace {
// 204 passes, while 302 and 404 throw. A test that expects an error status calls request()
// directly.
Json expectOk(const DevResponse& r, const std::string& what) {
  if (r.status < 200 || r.status > 299)
    throw std::runtime_error(what + " answered " + std::to_string(r.status) + ": " + r.body.dump());
  return r.body;
}
}  // namespace

Json DevBackend::get(const std::string& path) { return expectOk(request("GET", path), "GET " + path); }
Json DevBackend::post(const std::string& path, const Json& body) {
  return expectOk(request("POST", path, body), "POST " + path);
}
Json DevBackend::del(const std::string& path) { return expectOk(request("DELETE", path), "DELETE " + path); }

void DevBackend::reset() { post("/__dev/reset"); }

void DevBackend::fault(const Json& rule) { post("/__dev/faults", rule); }

std::vector<Json> DevBackend::requests(const std::string& path) {
  // The path enters the query unescaped, so a caller must escape characters such as & itself.
  Json log = get(path.empty() ? "/__dev/requests" : "/__dev/requests?path=" + path);
  std::vector<Json> out;
  for (auto& e : log) out.push_back(e);
  return out;
}

}  // namespace sorvani::testing
