/*
 * Carries method calls and event streams between app and plugins as JSON text. A call is encoded,
 * queued, decoded and given to the channel's handler; its answer is queued again before the app's
 * callback sees it. Listeners on one channel share a single plugin stream, opened from the queue
 * and closed when the last listener leaves or the plugin ends it. Each opening has its own
 * generation number, which separates events of the current stream from those of an earlier one.
 * Queued work holds only weak pointers to the shared state, so the bus can be destroyed while work
 * is pending.
 */
#include "sorvani/engine/plugin_bus.h"

#include <glib.h>

#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace sorvani::engine {

// ---- JSON codec ----
// Calls:   {"method": m, "args": a}
// Replies: {"result": r} | {"error": {"code", "message", "details"}} | "" (not implemented)
// Events:  {"event": v}  | {"error": {...}} | {"end": true}
namespace {

std::string encode(const Json& value) {
  // Invalid UTF-8 from a plugin must not throw across the boundary.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Parsing without exceptions turns malformed text into a discarded value, which is not an object
// and so ends in the decoders' codec_error branch.
Json decode(const std::string& bytes) { return Json::parse(bytes, nullptr, false); }

Json errorBody(const std::string& code, const std::string& message, const Json& details) {
  return Json{{"code", code}, {"message", message}, {"details", details}};
}

PluginCallOutcome decodeReply(const std::string& envelope) {
  PluginCallOutcome out;
  if (envelope.empty()) return out;  // not implemented
  Json j = decode(envelope);
  // Presence decides, not the value: {"result": null} is a success whose result is null.
  if (j.is_object() && j.contains("result")) {
    out.kind = PluginCallOutcome::Kind::Success;
    out.result = j["result"];
  } else if (j.is_object() && j.contains("error") && j["error"].is_object()) {
    const Json& e = j["error"];
    out.kind = PluginCallOutcome::Kind::Error;
    out.code = e.value("code", std::string("error"));
    out.message = e.value("message", std::string());
    out.details = e.contains("details") ? e["details"] : Json(nullptr);
  } else {
    out.kind = PluginCallOutcome::Kind::Error;
    out.code = "codec_error";
    out.message = "malformed reply envelope";
  }
  return out;
}

// Unlike a reply, an empty envelope has no meaning here; it fails to parse and becomes a
// codec_error event.
ChannelEvent decodeEvent(const std::string& envelope) {
  ChannelEvent ev;
  Json j = decode(envelope);
  if (j.is_object() && j.contains("event")) {
    ev.kind = ChannelEvent::Kind::Event;
    ev.value = j["event"];
  } else if (j.is_object() && j.contains("end")) {
    ev.kind = ChannelEvent::Kind::End;
  } else if (j.is_object() && j.contains("error") && j["error"].is_object()) {
    const Json& e = j["error"];
    ev.kind = ChannelEvent::Kind::Error;
    ev.code = e.value("code", std::string("error"));
    ev.message = e.value("message", std::string());
    ev.details = e.contains("details") ? e["details"] : Json(nullptr);
  } else {
    ev.kind = ChannelEvent::Kind::Error;
    ev.code = "codec_error";
    ev.message = "malformed event envelope";
  }
  return ev;
}

}  // namespace

// ---- PluginCallResponder ----

PluginCallResponder::PluginCallResponder(Reply reply) : reply_(std::move(reply)) {}
// The exchange leaves the source definitely empty, which a plain std::function move does not
// promise; otherwise its destructor could answer the same call again.
PluginCallResponder::PluginCallResponder(PluginCallResponder&& o) noexcept : reply_(std::exchange(o.reply_, {})) {}
PluginCallResponder& PluginCallResponder::operator=(PluginCallResponder&& o) noexcept {
  if (this != &o) {
    // The call held so far would lose its only responder here, so it is answered before being
    // replaced.
    if (reply_) notImplemented();
    reply_ = std::exchange(o.reply_, {});
  }
  return *this;
}
PluginCallResponder::~PluginCallResponder() {
  if (reply_) notImplemented();
}

void PluginCallResponder::success(const Json& result) { send(encode(Json{{"result", result}})); }
void PluginCallResponder::error(const std::string& code, const std::string& message, const Json& details) {
  send(encode(Json{{"error", errorBody(code, message, details)}}));
}
void PluginCallResponder::notImplemented() { send(std::string()); }
void PluginCallResponder::send(std::string envelope) {
  // Empties reply_ before calling it, so the first answer wins and any later one, the destructor's
  // included, does nothing.
  if (auto r = std::exchange(reply_, {})) r(std::move(envelope));
}

// ---- PluginEventSink ----

void PluginEventSink::success(const Json& event) const {
  if (send_) send_(encode(Json{{"event", event}}));
}
void PluginEventSink::error(const std::string& code, const std::string& message, const Json& details) const {
  if (send_) send_(encode(Json{{"error", errorBody(code, message, details)}}));
}
void PluginEventSink::endOfStream() const {
  // The sink itself stays usable, but once the end is delivered the stream is erased and later
  // events from this sink are dropped in deliver.
  if (send_) send_(encode(Json{{"end", true}}));
}

// ---- PluginBus ----
// Every delivery (call to a plugin, reply to the app, event) goes through one FIFO drained
// from the main loop, so nothing runs inside the call that caused it and order is kept.
// Posting is thread-safe: plugins with their own threads may answer from them.

struct PluginBus::Impl : std::enable_shared_from_this<Impl> {
  struct Stream {
    bool open = false;
    // 0 means no current sink, as numbers handed out start at 1.
    std::uint64_t generation = 0;
    // Taken from the listener that found the stream closed and without listeners; passed to
    // onListen and again to onCancel.
    Json arguments;
    // Shared pointers let deliver work on a copy of the map, so a callback survives its own
    // removal while it runs. Ids grow, so listeners are called in the order they subscribed.
    std::map<std::uint64_t, std::shared_ptr<std::function<void(const ChannelEvent&)>>> listeners;
  };

  std::map<std::string, PluginCallHandler> methodHandlers;
  std::map<std::string, PluginEventHandler> streamHandlers;
  std::map<std::string, Stream> streams;
  // Lets cancelListen find the channel from the id alone.
  std::map<std::uint64_t, std::string> listenChannel;
  std::uint64_t nextListen = 1;
  std::uint64_t nextGeneration = 1;  // never reused, so a stale sink can't match a reopened stream

  // Guards only queue and scheduled. The maps above are used without a lock, so handlers,
  // listeners and calls must be managed from the main loop's thread.
  std::mutex mu;
  std::deque<std::function<void()>> queue;
  bool scheduled = false;

  void post(std::function<void()> fn) {
    std::lock_guard lock(mu);
    queue.push_back(std::move(fn));
    // One idle source serves all posts until the next drain: three posts in a row add one source
    // and run as one batch.
    if (!scheduled) {
      scheduled = true;
      // The source owns this heap copy and frees it when it is removed. Being weak, it lets the
      // source fire harmlessly after the bus is gone.
      auto* weak = new std::weak_ptr<Impl>(weak_from_this());
      g_idle_add_full(
          G_PRIORITY_DEFAULT,
          [](gpointer data) -> gboolean {
            if (auto self = static_cast<std::weak_ptr<Impl>*>(data)->lock()) self->drain();
            return G_SOURCE_REMOVE;
          },
          weak, [](gpointer data) { delete static_cast<std::weak_ptr<Impl>*>(data); });
    }
  }

  // Runs what was queued when the drain began; later posts get a new idle.
  void drain() {
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard lock(mu);
      // Taken out under the lock but run without it, since the functions may post again and the
      // mutex is not recursive.
      batch.swap(queue);
      scheduled = false;
    }
    for (auto& fn : batch) {
      // Caught one by one, so a failing delivery neither drops the rest of the batch nor unwinds
      // into GLib's C code.
      try {
        fn();
      } catch (const std::exception& e) {
        g_warning("channel delivery failed: %s", e.what());
      } catch (...) {
        g_warning("channel delivery failed");
      }
    }
  }

  // Makes the function behind a plugin's sink. It only posts; decoding and the stream lookup
  // happen on the main loop, which is what lets a plugin send from its own thread.
  std::function<void(std::string)> sinkFor(const std::string& channel, std::uint64_t generation) {
    std::weak_ptr<Impl> weak = weak_from_this();
    return [weak, channel, generation](std::string envelope) {
      auto self = weak.lock();
      if (!self) return;
      self->post([weak, channel, generation, envelope = std::move(envelope)] {
        auto self = weak.lock();
        if (self) self->deliver(channel, generation, decodeEvent(envelope));
      });
    };
  }

  void deliver(const std::string& channel, std::uint64_t generation, const ChannelEvent& ev) {
    auto it = streams.find(channel);
    // After a handler is replaced, a stream may reopen as generation 2 while events from
    // generation 1 are still queued; those stop here.
    if (it == streams.end() || !it->second.open || it->second.generation != generation) return;
    auto listeners = it->second.listeners;  // a listener may cancel itself or others
    for (auto& [id, fn] : listeners) {
      // Looked up afresh for each listener, because the one before may have erased the stream and
      // left the iterator dangling.
      auto cur = streams.find(channel);
      if (cur == streams.end() || cur->second.generation != generation) return;
      if (cur->second.listeners.count(id)) (*fn)(ev);
    }
    if (ev.kind == ChannelEvent::Kind::End) {
      auto cur = streams.find(channel);
      // A listener may have cancelled and subscribed again on hearing the end; that new stream has
      // another generation and must survive.
      if (cur != streams.end() && cur->second.generation == generation) {
        for (auto& [id, fn] : cur->second.listeners) listenChannel.erase(id);
        streams.erase(cur);
      }
    }
  }

  // Opens the plugin side of a stream that has listeners but is not open yet.
  void open(const std::string& channel) {
    auto it = streams.find(channel);
    // Several opens can be queued for one channel, as two quick listens post two. The second finds
    // the stream open and returns; if all listeners have cancelled, there is nothing to open.
    if (it == streams.end() || it->second.open || it->second.listeners.empty()) return;
    auto h = streamHandlers.find(channel);
    if (h == streamHandlers.end() || !h->second.onListen) {
      ChannelEvent ev;
      ev.kind = ChannelEvent::Kind::Error;
      ev.code = "missing_plugin";
      ev.message = "No implementation found for method listen on channel " + channel;
      // The stream and its ids are removed before the callbacks run, so a listener that subscribes
      // again from its error callback starts a new stream.
      auto listeners = it->second.listeners;
      for (auto& [id, fn] : listeners) listenChannel.erase(id);
      streams.erase(it);
      for (auto& [id, fn] : listeners) (*fn)(ev);
      return;
    }
    Stream& s = it->second;
    s.open = true;
    // Must be set before the sink is built, because the sink keeps its own copy of the number.
    s.generation = nextGeneration++;
    auto onListen = h->second.onListen;  // the handler may replace itself
    onListen(s.arguments, PluginEventSink(sinkFor(channel, s.generation)));
  }
};

PluginBus::PluginBus() : impl_(std::make_shared<Impl>()) {}
// Releasing the state expires the weak pointers, so an idle source that fires later does nothing.
// If the bus is destroyed from within a drain, the drain's own reference keeps the state alive
// until that batch is done.
PluginBus::~PluginBus() = default;

void PluginBus::setPluginCallHandler(const std::string& channel, PluginCallHandler handler) {
  if (handler) {
    impl_->methodHandlers[channel] = std::move(handler);
  } else {
    impl_->methodHandlers.erase(channel);
  }
}

void PluginBus::setPluginEventHandler(const std::string& channel, PluginEventHandler handler) {
  auto& streams = impl_->streams;
  if (auto it = streams.find(channel); it != streams.end() && it->second.open) {
    // The old handler's sink goes quiet; listeners stay and are reopened with a new one.
    it->second.open = false;
    // Zero matches no sink. It also stops a delivery round already in progress, which checks only
    // the generation between listeners.
    it->second.generation = 0;
  }
  // onListen alone decides: a handler with just onCancel counts as empty and removes the current
  // one.
  if (handler.onListen) {
    impl_->streamHandlers[channel] = std::move(handler);
    // Listeners may have subscribed before the plugin registered, or remain from the old handler;
    // the queued open connects them.
    if (streams.count(channel)) {
      std::weak_ptr<Impl> weak = impl_;
      impl_->post([weak, channel] {
        if (auto self = weak.lock()) self->open(channel);
      });
    }
  } else {
    impl_->streamHandlers.erase(channel);
  }
}

void PluginBus::invokeMethod(const std::string& channel, const std::string& method, const Json& arguments,
                             std::function<void(PluginCallOutcome)> callback) {
  std::weak_ptr<Impl> weak = impl_;
  // Encoded right away, so the queued work keeps no reference to the caller's arguments.
  std::string call = encode(Json{{"method", method}, {"args", arguments}});
  impl_->post([weak, channel, call = std::move(call), callback = std::move(callback)]() mutable {
    auto self = weak.lock();
    if (!self) return;
    // The reply is decoded and handed to the app on a later turn of the loop.
    auto reply = [weak, callback = std::move(callback)](std::string envelope) mutable {
      auto self = weak.lock();
      if (!self) return;
      self->post([envelope = std::move(envelope), callback = std::move(callback)] {
        if (callback) callback(decodeReply(envelope));
      });
    };
    auto it = self->methodHandlers.find(channel);
    if (it == self->methodHandlers.end()) {
      // An empty envelope decodes to NotImplemented, so a channel without a handler still gets its
      // callback, on a later turn.
      reply(std::string());
      return;
    }
    Json decoded = decode(call);
    PluginCall mc{decoded.value("method", std::string()), decoded.contains("args") ? decoded["args"] : Json()};

    // Hold a synchronous answer until the handler has returned, so that a handler that
    // throws after its responder was dropped reports an error instead of "not implemented".
    struct State {
      bool inHandler = true;
      // Optional, because an empty string is itself an answer (not implemented) and must differ
      // from no answer yet.
      std::optional<std::string> pending;
    };
    auto state = std::make_shared<State>();
    // Shared by the responder and the code after the handler, as either may be the one that sends.
    auto shared = std::make_shared<decltype(reply)>(std::move(reply));
    PluginCallResponder responder([state, shared](std::string envelope) {
      if (state->inHandler) {
        state->pending = std::move(envelope);
      } else {
        (*shared)(std::move(envelope));
      }
    });
    auto handler = it->second;  // the handler may replace itself
    try {
      handler(mc, std::move(responder));
      state->inHandler = false;
      // Nothing pending means the plugin kept the responder; its later answer skips the holding
      // step and is posted directly.
      if (state->pending) (*shared)(std::move(*state->pending));
    } catch (const std::exception& e) {
      state->inHandler = false;
      // A real answer given before the throw is kept. If the handler throws "bad path" without
      // answering, the dropped responder has stored an empty envelope, and the app gets an error
      // with that message instead.
      if (state->pending && !state->pending->empty()) {
        (*shared)(std::move(*state->pending));
      } else {
        (*shared)(encode(Json{{"error", errorBody("error", e.what(), nullptr)}}));
      }
    }
  });
}

std::uint64_t PluginBus::listen(const std::string& channel, const Json& arguments,
                                std::function<void(const ChannelEvent&)> onEvent) {
  auto id = impl_->nextListen++;
  auto& stream = impl_->streams[channel];
  // A listener that joins others shares their stream, and its own arguments are ignored.
  if (stream.listeners.empty() && !stream.open) stream.arguments = arguments;
  stream.listeners[id] = std::make_shared<std::function<void(const ChannelEvent&)>>(std::move(onEvent));
  impl_->listenChannel[id] = channel;
  // On an open stream onListen is not called again; the newcomer gets the events delivered from
  // now on.
  if (!stream.open) {
    std::weak_ptr<Impl> weak = impl_;
    impl_->post([weak, channel] {
      if (auto self = weak.lock()) self->open(channel);
    });
  }
  return id;
}

void PluginBus::cancelListen(std::uint64_t id) {
  auto it = impl_->listenChannel.find(id);
  // Ids are forgotten when a stream ends or fails to open, so cancelling late or twice does
  // nothing.
  if (it == impl_->listenChannel.end()) return;
  std::string channel = it->second;
  impl_->listenChannel.erase(it);
  auto s = impl_->streams.find(channel);
  if (s == impl_->streams.end()) return;
  s->second.listeners.erase(id);
  if (!s->second.listeners.empty()) return;
  // No plugin side is open, so there is no onCancel to call; an open still queued will find no
  // stream.
  if (!s->second.open) {
    impl_->streams.erase(s);
    return;
  }
  // The last listener left: close the plugin side on the loop, not inside this call.
  Json args = s->second.arguments;
  // Erased at once, so events still queued are dropped. If the app listens again immediately, its
  // open is queued behind the cancel below, and the plugin sees onCancel before the new onListen.
  impl_->streams.erase(s);
  std::weak_ptr<Impl> weak = impl_;
  impl_->post([weak, channel, args] {
    auto self = weak.lock();
    if (!self) return;
    auto h = self->streamHandlers.find(channel);
    if (h != self->streamHandlers.end() && h->second.onCancel) {
      auto onCancel = h->second.onCancel;
      onCancel(args);
    }
  });
}

bool PluginBus::hasMethodHandler(const std::string& channel) const { return impl_->methodHandlers.count(channel) > 0; }

// Tells whether a handler is registered, not whether anyone is listening.
bool PluginBus::hasPluginEventHandler(const std::string& channel) const {
  return impl_->streamHandlers.count(channel) > 0;
}

}  // namespace sorvani::engine
