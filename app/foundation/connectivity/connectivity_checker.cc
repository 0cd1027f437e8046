#include "app/foundation/connectivity/connectivity_checker.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include "sorvani/async/completer.h"

namespace sorvani::app {

namespace {

class GioNetworkMonitor : public NetworkMonitorSource {
 public:
  async::Subscription onChange(std::function<void()> fn) override {
    GNetworkMonitor* monitor = g_network_monitor_get_default();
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

SoupSession* probeSession() {
  // One session for the probes; no cookies, no proxy surprises beyond the system's.
  static SoupSession* session = soup_session_new_with_options("user-agent", "sorvani-reachability", nullptr);
  return session;
}

struct ProbeCall {
  async::Completer<bool> done;
  GCancellable* cancellable = g_cancellable_new();
  ~ProbeCall() { g_object_unref(cancellable); }
};

}  // namespace

std::string defaultProbeUrl() {
  const char* v = g_getenv("SORVANI_PROBE_URL");
  return v && *v ? std::string(v) : std::string(SORVANI_PROBE_URL);
}

std::shared_ptr<NetworkMonitorSource> gioNetworkMonitor() { return std::make_shared<GioNetworkMonitor>(); }

async::Task<bool> probeReachability(std::string url, std::chrono::milliseconds timeout) {
  SoupMessage* msg = soup_message_new("HEAD", url.c_str());
  if (!msg) co_return false;  // not an address
  auto call = std::make_shared<ProbeCall>();
  async::Timer deadline;
  deadline.once(timeout, [call] { g_cancellable_cancel(call->cancellable); });
  // The callback owns a reference to the call; it always runs (cancelled or not).
  auto* holder = new std::shared_ptr<ProbeCall>(call);
  soup_session_send_async(
      probeSession(), msg, G_PRIORITY_DEFAULT, call->cancellable,
      +[](GObject* source, GAsyncResult* res, gpointer data) {
        std::unique_ptr<std::shared_ptr<ProbeCall>> h(static_cast<std::shared_ptr<ProbeCall>*>(data));
        GError* error = nullptr;
        GInputStream* body = soup_session_send_finish(SOUP_SESSION(source), res, &error);
        bool ok = false;
        if (body) {
          auto* m = soup_session_get_async_result_message(SOUP_SESSION(source), res);
          ok = m && soup_message_get_status(m) == SOUP_STATUS_OK;
          g_input_stream_close(body, nullptr, nullptr);
          g_object_unref(body);
        }
        if (error) g_error_free(error);
        (*h)->done.complete(ok);
      },
      holder);
  bool ok = co_await call->done.wait();
  deadline.cancel();
  g_object_unref(msg);
  co_return ok;
}

ConnectivityChecker::ConnectivityChecker(Options options, std::shared_ptr<NetworkMonitorSource> monitor)
    : options_(std::move(options)), monitor_(std::move(monitor)) {}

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
  if (monitor_) {
    monitorSub_ = monitor_->onChange([this] {
      // A reported change: drop the scheduled check and look now.
      if (!listeners_.empty()) checkNow();
    });
  }
  if (!options_.firstCheckGate) {
    checkNow();
    return;
  }
  // A check that a reported change started meanwhile stands: the gate then adds none.
  std::weak_ptr<bool> alive = alive_;
  options_.firstCheckGate([this, alive, generation = generation_] {
    if (auto a = alive.lock(); !a || !*a) return;
    if (generation == generation_ && !listeners_.empty()) checkNow();
  });
}

void ConnectivityChecker::stop() {
  ++generation_;
  next_.cancel();
  monitorSub_.cancel();
  last_.reset();
}

void ConnectivityChecker::checkNow() {
  next_.cancel();
  async::spawn(runCheck(this, ++generation_, liveness_.token()), "reachability check");
}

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
    auto snapshot = self->listeners_;
    for (auto& [id, fn] : snapshot) {
      if (!alive) co_return;
      if (self->listeners_.count(id)) (*fn)(status);
    }
    if (!alive || self->listeners_.empty() || generation != self->generation_) co_return;
  }
  self->lastCheckAt_ = std::chrono::steady_clock::now();
  self->scheduleNext();
}

void ConnectivityChecker::scheduleNext() {
  const auto interval = shown_ ? options_.interval : options_.hiddenInterval;
  const auto due = lastCheckAt_ + interval;
  const auto now = std::chrono::steady_clock::now();
  const auto wait = due > now ? std::chrono::ceil<std::chrono::milliseconds>(due - now) : std::chrono::milliseconds(0);
  next_.once(wait, [this] { checkNow(); });
}

void ConnectivityChecker::setShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  // Only a waiting check moves; a running one schedules the next with the new interval.
  if (next_.active() && !listeners_.empty()) scheduleNext();
}

}  // namespace sorvani::app
