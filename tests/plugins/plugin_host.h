/*
 * Registers a plugin on a private bus when constructed, then turns its asynchronous channel calls
 * into blocking ones that run until the reply or a deadline.
 */
#pragma once
// Runs one plugin against a messenger of its own, as the view would.

#include <memory>

#include "sorvani/async/run.h"
#include "sorvani/channels/channels.h"
#include "sorvani/engine/engine.h"

namespace sorvani::test {

class PluginHost {
 public:
  PluginHost(const char* name, void (*registerPlugin)(SorvaniPluginRegistrar*), SorvaniView* view = nullptr)
      : registrar_(sorvani_plugin_registrar_new(name, messenger_, nullptr, view)) {
    registerPlugin(registrar_);
  }
  // Pending work is drained while messenger_ still exists, as members are destroyed only after
  // this body.
  ~PluginHost() {
    g_object_unref(registrar_);
    async::drainPending();
  }
  engine::PluginBus& messenger() { return *messenger_; }
  SorvaniPluginRegistrar* registrar() { return registrar_; }

  channels::Json call(const std::string& channel, const std::string& method, channels::Json args = nullptr,
                      std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
    return async::runUntilDone(channels::PluginChannel(*messenger_, channel).invoke(method, std::move(args)), deadline);
  }

  // The error code of a call that must fail with a platform error.
  std::string errorCode(const std::string& channel, const std::string& method, channels::Json args = nullptr) {
    // The bracketed results are no plugin codes, so an unexpected success shows up as a readable
    // mismatch.
    try {
      call(channel, method, std::move(args));
    } catch (const channels::PluginError& e) {
      return e.code;
    } catch (const channels::PluginUnavailable&) {
      return "<missing plugin>";
    }
    return "<succeeded>";
  }

 private:
  // Must stay declared before registrar_, whose initialiser uses it.
  std::shared_ptr<engine::PluginBus> messenger_ = std::make_shared<engine::PluginBus>();
  SorvaniPluginRegistrar* registrar_;
};

}  // namespace sorvani::test
