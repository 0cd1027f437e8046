/*
 * Probes an address with a hand-written HTTP/1.1 HEAD request and turns the results into status
 * changes for listeners. The first listener starts a loop: checkNow spawns runCheck, which awaits
 * probeReachability, publishes a changed status and arms the timer that calls checkNow again. A
 * network change reported by the monitor also enters at checkNow. Every new check and every stop
 * raises the generation, so an overtaken check neither publishes nor schedules.
 */
#include "app/foundation/connectivity/connectivity_checker.h"

#include <gio/gio.h>

#include <cstring>
#include <optional>
#include <string>

#include "sorvani/async/gio_call.h"

namespace sorvani::app {

namespace {

class GioNetworkMonitor : public NetworkMonitorSource {
 public:
  async::Subscription onChange(std::function<void()> fn) override {
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    // The signal carries only a pointer, so the callback goes on the heap; GLib runs the notify
    // that deletes it after the handler is disconnected.
    auto* boxed = new std::function<void()>(std::move(fn));
    gulong id = g_signal_connect_data(
        monitor, "network-changed",
        G_CALLBACK(+[](GNetworkMonitor*, gboolean, gpointer data) { (*static_cast<std::function<void()>*>(data))(); }),
        boxed, +[](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }, GConnectFlags(0));
    g_object_ref(monitor);
    return async::Subscription([monitor, id] {
      g_signal_handler_disconnect(monitor, id);
      g_object_unref(monitor);
    });
  }
};

// The address a probe asks: scheme, the host as the request names it, and the path.
struct ProbeAddress {
  bool tls = false;
  std::string host;  // with its port when not the scheme's own; IPv6 in brackets
  std::string path;
};

// Only http and https with a host pass. The parser strips the brackets of an IPv6 host, so a colon
// in it means they must be put back. Port 443 with https adds nothing to the host, 8443 adds
// ":8443".
std::optional<ProbeAddress> probeAddress(const std::string& url) {
  // The parser lets line breaks and spaces through, which would end the request line early.
  for (unsigned char c : url) {
    if (c <= ' ' || c == 0x7f) return std::nullopt;
  }
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return std::nullopt;
  std::optional<ProbeAddress> a;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  const bool https = scheme && g_ascii_strcasecmp(scheme, "https") == 0;
  if (host && *host && (https || (scheme && g_ascii_strcasecmp(scheme, "http") == 0))) {
    a = ProbeAddress{https, std::strchr(host, ':') ? "[" + std::string(host) + "]" : std::string(host), ""};
    if (int port = g_uri_get_port(uri); port > 0 && port != (https ? 443 : 80)) a->host += ":" + std::to_string(port);
    a->path = *g_uri_get_path(uri) ? g_uri_get_path(uri) : "/";
    if (const char* query = g_uri_get_query(uri)) a->path += std::string("?") + query;
  }
  g_uri_unref(uri);
  return a;
}

// "HTTP/1.x 200", with or without a reason, as the first line of an answer.
bool statusLineIs200(const std::string& line) {
  // In "HTTP/1.1 200 OK" offset 7 is the minor version, left unchecked, and 9 to 11 the code; the
  // test at 12 rejects "2000".
  return line.size() >= 12 && line.compare(0, 7, "HTTP/1.") == 0 && line[8] == ' ' && line.compare(9, 3, "200") == 0 &&
         (line.size() == 12 || line[12] == ' ');
}

// One HEAD request over GIO's own connection (proxies and TLS as the desktop sets them), read
// to the end of its status line. The API client's HTTP stack (libsoup and a dozen libraries,
// about 2 MB resident) is then loaded only once the app talks to its back end.
async::Task<bool> headAnswersOk(ProbeAddress address, std::string url, GCancellable* cancellable) {
  GSocketClient* client = g_socket_client_new();
  g_socket_client_set_tls(client, address.tls);
  GAsyncResult* res = co_await async::GioCall([&](GAsyncReadyCallback cb, gpointer data) {
    g_socket_client_connect_to_uri_async(client, url.c_str(), address.tls ? 443 : 80, cancellable, cb, data);
  });
  GSocketConnection* connection = g_socket_client_connect_to_uri_finish(client, res, nullptr);
  g_object_unref(client);
  if (!connection) co_return false;
  const std::string request = "HEAD " + address.path + " HTTP/1.1\r\nHost: " + address.host + "\r\n\r\n";
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
  res = co_await async::GioCall([&](GAsyncReadyCallback cb, gpointer data) {
    g_output_stream_write_all_async(out, request.data(), request.size(), G_PRIORITY_DEFAULT, cancellable, cb, data);
  });
  bool ok = g_output_stream_write_all_finish(out, res, nullptr, nullptr);
  std::string answer;
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
  char buffer[256];
  // The status line may come in pieces, so all text gathered so far is searched, which also finds
  // a line end split between two reads. The size limit ends an answer that never has one.
  while (ok && answer.find("\r\n") == std::string::npos && answer.size() < 1024) {
    res = co_await async::GioCall([&](GAsyncReadyCallback cb, gpointer data) {
      g_input_stream_read_async(in, buffer, sizeof buffer, G_PRIORITY_DEFAULT, cancellable, cb, data);
    });
    gssize n = g_input_stream_read_finish(in, res, nullptr);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
  g_object_unref(connection);
  const auto end = answer.find("\r\n");
  // A failed read leaves ok true from the write; the missing line end makes the result false.
  const bool is200 = ok && end != std::string::npos && statusLineIs200(answer.substr(0, end));
  co_return is200;
}

}  // namespace

std::string defaultProbeUrl() {
  const char* v = g_getenv("SORVANI_PROBE_URL");
  return v && *v ? std::string(v) : std::string(SORVANI_PROBE_URL);
}

std::shared_ptr<NetworkMonitorSource> gioNetworkMonitor() { return std::make_shared<GioNetworkMonitor>(); }

async::Task<bool> probeReachability(std::string url, std::chrono::milliseconds timeout) {
  auto address = probeAddress(url);
  if (!address) co_return false;  // not an address
  // One cancellable serves connecting, writing and reading, so the time-out limits their sum, not
  // each step.
  GCancellable* cancellable = g_cancellable_new();
  async::Timer deadline;
  deadline.once(timeout, [cancellable] { g_cancellable_cancel(cancellable); });
  bool ok = co_await headAnswersOk(std::move(*address), std::move(url), cancellable);
  // The timer's callback holds a bare pointer, so it is stopped before the reference goes.
  deadline.cancel();
  g_object_unref(cancellable);
  co_return ok;
}

ConnectivityChecker::ConnectivityChecker(Options options, std::shared_ptr<NetworkMonitorSource> monitor)
    : options_(std::move(options)), monitor_(std::move(monitor)) {}

// The flag falls first, so a subscription ended from here on no longer reaches into the checker.
ConnectivityChecker::~ConnectivityChecker() {
  *alive_ = false;
  stop();
}

async::Subscription ConnectivityChecker::listen(std::function<void(ConnectivityStatus)> fn) {
  auto id = nextId_++;
  listeners_[id] = std::make_shared<std::function<void(ConnectivityStatus)>>(std::move(fn));
  if (listeners_.size() == 1) start();
  std::weak_ptr<bool> alive = alive_;
  return async::Subscription([this, alive, id] {
    if (auto a = alive.lock(); a && *a) removeListener(id);
  });
}

void ConnectivityChecker::removeListener(std::uint64_t id) {
  if (listeners_.erase(id) && listeners_.empty()) stop();
}

void ConnectivityChecker::start() {
  watchMonitor();
  checkNow();
}

void ConnectivityChecker::watchMonitor() {
  if (!monitor_) return;
  monitorSub_ = monitor_->onChange([this] {
    // A reported change: drop the scheduled check and look now.
    if (!listeners_.empty()) checkNow();
  });
}

void ConnectivityChecker::stop() {
  ++generation_;
  next_.cancel();
  monitorSub_.cancel();
  // With no status remembered, the first check after a restart publishes even an unchanged result.
  last_.reset();
}

void ConnectivityChecker::checkNow() {
  next_.cancel();
  // If check 4 is still waiting when a network change starts check 5, check 4 later finds
  // generation 5 and leaves silently.
  async::spawn(runCheck(this, ++generation_, liveness_.token()), "reachability check");
}

// Static, with a token beside the bare pointer, because the checker may be destroyed while the
// probe is awaited; the token is tested before self is used again.
async::Task<void> ConnectivityChecker::runCheck(ConnectivityChecker* self, std::uint64_t generation,
                                                async::LivenessToken alive) {
  bool ok = false;
  try {
    ok = co_await probeReachability(self->options_.probeUrl, self->options_.timeout);
  } catch (...) {
    ok = false;  // a failing probe is the status disconnected, never an error
  }
  if (!alive || generation != self->generation_ || self->listeners_.empty()) co_return;
  ++self->completed_;
  auto status = ok ? ConnectivityStatus::connected : ConnectivityStatus::disconnected;
  if (self->last_ != status) {
    self->last_ = status;
    // A callback may add or remove listeners. The copy keeps the iteration and the running
    // function valid; a listener removed meanwhile is skipped, one added waits for the next
    // change.
    auto snapshot = self->listeners_;
    for (auto& [id, fn] : snapshot) {
      if (!alive) co_return;
      if (self->listeners_.count(id)) (*fn)(status);
    }
    // A callback may have started a newer check, which does its own scheduling.
    if (!alive || self->listeners_.empty() || generation != self->generation_) co_return;
  }
  // The interval counts from the end of a check: with the defaults, one that times out is followed
  // by the next about 13 s after it began.
  self->next_.once(self->options_.interval, [self] { self->checkNow(); });
}

}  // namespace sorvani::app
