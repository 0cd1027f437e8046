#pragma once
// Channels between the app and the native plugins. Messages are JSON, encoded to bytes
// by the codec at the boundary, and every call and event is delivered on the main loop.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace sorvani::engine {

using Json = nlohmann::json;

// What a plugin answers to one method call. Exactly one of the three must be sent;
// a responder dropped without an answer sends "not implemented".
class PluginCallResponder {
 public:
  using Reply = std::function<void(std::string encodedEnvelope)>;
  PluginCallResponder() = default;
  explicit PluginCallResponder(Reply reply);
  PluginCallResponder(PluginCallResponder&&) noexcept;
  PluginCallResponder& operator=(PluginCallResponder&&) noexcept;
  PluginCallResponder(const PluginCallResponder&) = delete;
  PluginCallResponder& operator=(const PluginCallResponder&) = delete;
  ~PluginCallResponder();

  void success(const Json& result = nullptr);
  void error(const std::string& code, const std::string& message, const Json& details = nullptr);
  void notImplemented();
  bool answered() const noexcept { return !reply_; }

 private:
  void send(std::string envelope);
  Reply reply_;
};

struct PluginCall {
  std::string method;
  Json arguments;
};

using PluginCallHandler = std::function<void(const PluginCall& call, PluginCallResponder responder)>;

// Plugin side of an event channel: events go to the app in the order they are sent.
class PluginEventSink {
 public:
  using Send = std::function<void(std::string encodedEvent)>;
  PluginEventSink() = default;
  explicit PluginEventSink(Send send) : send_(std::move(send)) {}
  void success(const Json& event) const;
  void error(const std::string& code, const std::string& message, const Json& details = nullptr) const;
  void endOfStream() const;
  explicit operator bool() const noexcept { return static_cast<bool>(send_); }

 private:
  Send send_;
};

struct PluginEventHandler {
  std::function<void(const Json& arguments, PluginEventSink sink)> onListen;
  std::function<void(const Json& arguments)> onCancel;
};

// The app side's view of one answer.
struct PluginCallOutcome {
  enum class Kind { Success, Error, NotImplemented };
  Kind kind = Kind::NotImplemented;
  Json result;          // Success
  std::string code;     // Error
  std::string message;  // Error
  Json details;         // Error
};

struct ChannelEvent {
  enum class Kind { Event, Error, End };
  Kind kind = Kind::Event;
  Json value;
  std::string code;
  std::string message;
  Json details;
};

// One messenger per view. It can also be created on its own (tests, tools).
class PluginBus {
 public:
  PluginBus();
  ~PluginBus();
  PluginBus(const PluginBus&) = delete;
  PluginBus& operator=(const PluginBus&) = delete;

  // Plugin side. Passing an empty handler removes it.
  void setPluginCallHandler(const std::string& channel, PluginCallHandler handler);
  void setPluginEventHandler(const std::string& channel, PluginEventHandler handler);

  // App side. The callback always runs later on the main loop, never inside the call.
  void invokeMethod(const std::string& channel, const std::string& method, const Json& arguments,
                    std::function<void(PluginCallOutcome)> callback);

  // Returns a listen id; events arrive on the main loop until cancelListen(id).
  std::uint64_t listen(const std::string& channel, const Json& arguments,
                       std::function<void(const ChannelEvent&)> onEvent);
  void cancelListen(std::uint64_t id);

  bool hasMethodHandler(const std::string& channel) const;
  bool hasPluginEventHandler(const std::string& channel) const;

  // Expires when the messenger is destroyed; lets wrappers that may outlive it (event
  // subscriptions) check before touching it.
  std::weak_ptr<const void> lifetime() const { return impl_; }

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace sorvani::engine
