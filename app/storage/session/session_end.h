#pragma once
// Work that lives as long as a session (timers, sockets, downloads, playback) stops on the
// `ended` event of the container's session stream:
//
//   sessionEnd_ = onSessionEnded(container, [this] { timer_.cancel(); });
//
// The stop runs once per `ended` event while the returned subscription lives.

#include <functional>

#include "sorvani/async/stream.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

[[nodiscard]] async::Subscription onSessionEnded(container::Container& container, std::function<void()> stop);

// The value of a module's binder provider: `stop` runs on every `ended` event for as long as
// the provider lives (its registration reads it once; nothing disposes it):
//
//   const container::Provider<std::shared_ptr<async::Subscription>> xSessionEndBinderProvider(
//       [](container::Ref& ref) { return sessionEndBinder(ref, [](container::Container& c) { ... }); });
std::shared_ptr<async::Subscription> sessionEndBinder(container::Ref& ref,
                                                      std::function<void(container::Container&)> stop);

}  // namespace sorvani::app
