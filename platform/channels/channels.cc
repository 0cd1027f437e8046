/*
 * Turns the callback interface of the plugin bus into awaitable calls and subscriptions, and holds
 * the process-wide bus and texture registry. invoke hands its data to invokeOn, which sends the
 * call and waits on a Completer that the reply callback settles; listen sorts bus events among
 * three callbacks. Both keep a raw bus pointer beside its lifetime token and test the token before
 * using the pointer later. Installed pointers are not owned here.
 */
#include "sorvani/channels/channels.h"
#include "sorvani/channels/textures.h"

#include <glib.h>

#include <memory>

#include "sorvani/async/completer.h"

namespace sorvani::channels {

namespace {

// A free coroutine holding copies, so the task stays valid if the PluginChannel goes away.
async::Task<Json> invokeOn(engine::PluginBus* messenger, std::weak_ptr<const void> alive, std::string channel,
                           std::string method, Json arguments) {
  // Tasks start lazily, so the bus may have gone between invoke and the first await; the caller
  // then gets PluginUnavailable from its co_await.
  if (alive.expired()) throw PluginUnavailable(channel, method);
  async::Completer<Json> done;
  messenger->invokeMethod(channel, method, arguments, [done, channel, method](engine::PluginCallOutcome out) mutable {
    switch (out.kind) {
      case engine::PluginCallOutcome::Kind::Success: done.complete(std::move(out.result)); break;
      case engine::PluginCallOutcome::Kind::Error:
        done.failWith(PluginError(std::move(out.code), out.message, std::move(out.details)));
        break;
      case engine::PluginCallOutcome::Kind::NotImplemented: done.failWith(PluginUnavailable(channel, method)); break;
    }
  });
  co_return co_await done.wait();
}

engine::PluginBus* installed = nullptr;

}  // namespace

// Not a coroutine itself: it copies the name and takes the lifetime token at the call, but nothing
// is sent until the returned task is awaited or spawned.
async::Task<Json> PluginChannel::invoke(std::string method, Json arguments) const {
  return invokeOn(messenger_, messenger_->lifetime(), name_, std::move(method), std::move(arguments));
}

async::Subscription PluginEvents::listen(std::function<void(const Json&)> onEvent,
                                         std::function<void(const PluginError&)> onError, std::function<void()> onDone,
                                         Json arguments) const {
  std::string channel = name_;
  auto id = messenger_->listen(channel, arguments,
                               [onEvent = std::move(onEvent), onError = std::move(onError), onDone = std::move(onDone),
                                channel](const engine::ChannelEvent& ev) {
                                 switch (ev.kind) {
                                   case engine::ChannelEvent::Kind::Event:
                                     if (onEvent) onEvent(ev.value);
                                     break;
                                   case engine::ChannelEvent::Kind::Error:
                                     // An error without a handler is logged, not dropped. Neither
                                     // an error nor End cancels the listening here; that is left
                                     // to the Subscription.
                                     if (onError) {
                                       onError(PluginError(ev.code, ev.message, ev.details));
                                     } else {
                                       g_warning("event channel %s: %s", channel.c_str(), ev.message.c_str());
                                     }
                                     break;
                                   case engine::ChannelEvent::Kind::End:
                                     if (onDone) onDone();
                                     break;
                                 }
                               });
  auto* messenger = messenger_;
  auto alive = messenger_->lifetime();
  // Captures no this, so the Subscription may outlive the PluginEvents that made it.
  return async::Subscription([messenger, alive, id] {
    if (!alive.expired()) messenger->cancelListen(id);
  });
}

engine::PluginBus& defaultPluginBus() {
  if (installed) return *installed;
  // Nothing installed: a messenger without plugins, so every call fails as missing.
  // Never destroyed: services may still hold it while the process exits.
  static auto* fallback = new engine::PluginBus();
  return *fallback;
}

// Passing null brings the fallback back. A PluginChannel or PluginEvents keeps the bus address
// from its construction, so a bus installed later does not reach existing ones.
void setDefaultPluginBus(engine::PluginBus* messenger) { installed = messenger; }

namespace {
engine::TextureRegistry* installedTextures = nullptr;
}

engine::TextureRegistry* defaultTextureRegistry() { return installedTextures; }
void setDefaultTextureRegistry(engine::TextureRegistry* textures) { installedTextures = textures; }

}  // namespace sorvani::channels
