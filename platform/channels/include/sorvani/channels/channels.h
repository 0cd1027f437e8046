#pragma once
// Typed, awaitable app-side wrappers over the engine's channels.

#include <functional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "sorvani/async/stream.h"
#include "sorvani/async/task.h"
#include "sorvani/engine/messenger.h"

namespace sorvani::channels {

using Json = nlohmann::json;

// A plugin answered with an error.
struct PlatformException : std::runtime_error {
  PlatformException(std::string code, const std::string& message, Json details = nullptr)
      : std::runtime_error(message), code(std::move(code)), details(std::move(details)) {}
  std::string code;
  Json details;
};

// No plugin serves the channel, or it does not know the method.
struct MissingPluginException : std::runtime_error {
  MissingPluginException(std::string channel, std::string method)
      : std::runtime_error("No implementation found for method " + method + " on channel " + channel),
        channel(std::move(channel)),
        method(std::move(method)) {}
  std::string channel;
  std::string method;
};

class MethodChannel {
 public:
  MethodChannel(engine::Messenger& messenger, std::string name)
      : messenger_(&messenger), name_(std::move(name)) {}
  const std::string& name() const noexcept { return name_; }
  // Throws PlatformException or MissingPluginException through co_await.
  async::Task<Json> invoke(std::string method, Json arguments = nullptr) const;

 private:
  engine::Messenger* messenger_;
  std::string name_;
};

class EventChannel {
 public:
  EventChannel(engine::Messenger& messenger, std::string name)
      : messenger_(&messenger), name_(std::move(name)) {}
  [[nodiscard]] async::Subscription listen(std::function<void(const Json&)> onEvent,
                                           std::function<void(const PlatformException&)> onError = {},
                                           std::function<void()> onDone = {},
                                           Json arguments = nullptr) const;

 private:
  engine::Messenger* messenger_;
  std::string name_;
};

// The messenger the app's services use by default; the entry point installs the view's
// messenger, tests install their own.
engine::Messenger& defaultMessenger();
void setDefaultMessenger(engine::Messenger* messenger);

}  // namespace sorvani::channels
