#pragma once
#pragma once
// The reactive dependency container. Single-threaded: everything runs on the main loop.
//
// Providers are global constants that describe how to build a value; a Container holds
// the built values (one element per provider), builds them on first read, caches them and
// builds them again after `invalidate` or when something they `watch` has changed.
//
//   inline const auto userIdProvider = container::Provider<std::string>([](Ref&) { return "u1"; });
//   inline const auto greetingProvider = container::Provider<std::string>([](Ref& ref) {
//     return "hello " + ref.watch(userIdProvider);
//   });
//   inline const auto homeProvider = container::FutureProvider<HomeData>(
//       [](Ref ref) -> async::Task<HomeData> { co_return co_await load(ref.read(apiProvider)); });
//   inline const auto repoSlot = container::Slot<std::shared_ptr<Repo>>(
//       "repoProvider", "the repository must be overridden in the root container");
//
//   container::Container c({repoSlot.overrideWithValue(std::make_shared<RepoImpl>())});
//   c.read(greetingProvider);                               // "hello u1"
//   auto sub = c.listen(greetingProvider, [](const std::string* prev, const std::string& next) {});
//
// Lifetimes: references returned by read/watch stay valid until the provider is built
// again or disposed; copy the value before a co_await. Coroutine builds take `Ref` by
// value. Listeners run synchronously at the end of the operation that changed a value
// (invalidate, a notifier's setState, an async result), after every dirty listened
// provider has been rebuilt; a listener is told only when its provider's value changed.
//
// One idea a file: errors.h, element.h (options, Ref, elements, overrides), async_value.h,
// stream.h, provider.h (Provider, Slot), future_provider.h, stream_provider.h, notifier.h,
// family.h, container_core.h (Container), watcher.h. Include this header.

#include "sorvani/container/async_value.h"
#include "sorvani/container/container_core.h"
#include "sorvani/container/element.h"
#include "sorvani/container/errors.h"
#include "sorvani/container/family.h"
#include "sorvani/container/future_provider.h"
#include "sorvani/container/notifier.h"
#include "sorvani/container/provider.h"
#include "sorvani/container/stream.h"
#include "sorvani/container/stream_provider.h"
#include "sorvani/container/watcher.h"
