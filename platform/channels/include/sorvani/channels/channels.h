#pragma once
// Typed, awaitable app-side wrappers over the engine's channels.

#include <functional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "sorvani/async/stream.h"
#include "sorvani/async/task.h"
#include "sorvani/engine/plugin_bus.h"

namespace sorvani::channels {

using Json = nlohmann::json;

// A plugin answered with an error.
struct PluginError : std::runtime_error {
  PluginError(std::string code, const std::string& message, Json details = nullptr)
      : std::runtime_error(message), code(std::move(code)), details(std::move(details)) {}
  std::string code;
  Json details;
};

// No plugin serves the channel, or it does not know the method.
struct PluginUnavailable : std::runtime_error {
  PluginUnavailable(std::string channel, std::string method)
      : std::runtime_error("No implementation found for method " + method + " on channel " + channel),
        channel(std::move(channel)),
        method(std::move(method)) {}
  std::string channel;
  std::string method;
};

class PluginChannel {
 public:
  PluginChannel(engine::PluginBus& messenger, std::string name) : messenger_(&messenger), name_(std::move(name)) {}
  const std::string& name() const noexcept { return name_; }
  // Throws PluginError or PluginUnavailable through co_await.
  async::Task<Json> invoke(std::string method, Json arguments = nullptr) const;

 private:
  engine::PluginBus* messenger_;
  std::string name_;
};

class PluginEvents {
 public:
  PluginEvents(engine::PluginBus& messenger, std::string name) : messenger_(&messenger), name_(std::move(name)) {}
  [[nodiscard]] async::Subscription listen(std::function<void(const Json&)> onEvent,
                                           std::function<void(const PluginError&)> onError = {},
                                           std::function<void()> onDone = {}, Json arguments = nullptr) const;

 private:
  engine::PluginBus* messenger_;
  std::string name_;
};

// The messenger the app's services use by default; the entry point installs the view's
// messenger, tests install their own.
engine::PluginBus& defaultPluginBus();
void setDefaultPluginBus(engine::PluginBus* messenger);

}  // namespace sorvani::channels
