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
class MethodResponder {
 public:
  using Reply = std::function<void(std::string encodedEnvelope)>;
  MethodResponder() = default;
  explicit MethodResponder(Reply reply);
  MethodResponder(MethodResponder&&) noexcept;
  MethodResponder& operator=(MethodResponder&&) noexcept;
  MethodResponder(const MethodResponder&) = delete;
  MethodResponder& operator=(const MethodResponder&) = delete;
  ~MethodResponder();

  void success(const Json& result = nullptr);
  void error(const std::string& code, const std::string& message, const Json& details = nullptr);
  void notImplemented();
  bool answered() const noexcept { return !reply_; }

 private:
  void send(std::string envelope);
  Reply reply_;
};

struct MethodCall {
  std::string method;
  Json arguments;
};

using MethodCallHandler = std::function<void(const MethodCall& call, MethodResponder responder)>;

// Plugin side of an event channel: events go to the app in the order they are sent.
class EventSink {
 public:
  using Send = std::function<void(std::string encodedEvent)>;
  EventSink() = default;
  explicit EventSink(Send send) : send_(std::move(send)) {}
  void success(const Json& event) const;
  void error(const std::string& code, const std::string& message, const Json& details = nullptr) const;
  void endOfStream() const;
  explicit operator bool() const noexcept { return static_cast<bool>(send_); }

 private:
  Send send_;
};

struct StreamHandler {
  std::function<void(const Json& arguments, EventSink sink)> onListen;
  std::function<void(const Json& arguments)> onCancel;
};

// The app side's view of one answer.
struct MethodOutcome {
  enum class Kind { Success, Error, NotImplemented };
  Kind kind = Kind::NotImplemented;
  Json result;           // Success
  std::string code;      // Error
  std::string message;   // Error
  Json details;          // Error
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
class Messenger {
 public:
  Messenger();
  ~Messenger();
  Messenger(const Messenger&) = delete;
  Messenger& operator=(const Messenger&) = delete;

  // Plugin side. Passing an empty handler removes it.
  void setMethodCallHandler(const std::string& channel, MethodCallHandler handler);
  void setStreamHandler(const std::string& channel, StreamHandler handler);

  // App side. The callback always runs later on the main loop, never inside the call.
  void invokeMethod(const std::string& channel, const std::string& method, const Json& arguments,
                    std::function<void(MethodOutcome)> callback);

  // Returns a listen id; events arrive on the main loop until cancelListen(id).
  std::uint64_t listen(const std::string& channel, const Json& arguments,
                       std::function<void(const ChannelEvent&)> onEvent);
  void cancelListen(std::uint64_t id);

  bool hasMethodHandler(const std::string& channel) const;
  bool hasStreamHandler(const std::string& channel) const;

  // Expires when the messenger is destroyed; lets wrappers that may outlive it (event
  // subscriptions) check before touching it.
  std::weak_ptr<const void> lifetime() const { return impl_; }

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace sorvani::engine
