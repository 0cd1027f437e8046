#pragma once
// Waiting for an operation at most so long without stopping it: the operation runs to its
// end on its own (a store write is never cut off half-way); only the caller stops waiting.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "sorvani/async/completer.h"
#include "sorvani/async/task.h"
#include "sorvani/async/timer.h"

namespace sorvani::app::grammar_bounded {

template <class T>
struct Waiter {
  async::Completer<std::optional<T>> done;
  async::Timer timer;
};

template <class T>
async::Task<void> drive(std::function<async::Task<T>()> op, std::shared_ptr<Waiter<T>> w) {
  try {
    T value = co_await op();
    w->done.complete(std::optional<T>(std::move(value)));
  } catch (...) {
    w->done.complete(std::optional<T>());
  }
  w->timer.cancel();
}

// Starts `op` at once; its value, or none after `limit` or on failure.
template <class T>
std::shared_ptr<Waiter<T>> start(std::function<async::Task<T>()> op, std::chrono::milliseconds limit) {
  auto w = std::make_shared<Waiter<T>>();
  std::weak_ptr<Waiter<T>> weak = w;
  w->timer.once(limit, [weak] {
    if (auto s = weak.lock()) s->done.complete(std::optional<T>());
  });
  async::spawn(drive<T>(std::move(op), w), "grammar bounded wait");
  return w;
}

struct Unit {};

// For operations without a value: true when it finished in time without failing.
inline std::shared_ptr<Waiter<Unit>> startVoid(std::function<async::Task<void>()> op, std::chrono::milliseconds limit) {
  std::function<async::Task<Unit>()> wrapped = [op = std::move(op)]() -> async::Task<Unit> {
    return [](std::function<async::Task<void>()> f) -> async::Task<Unit> {
      co_await f();
      co_return Unit{};
    }(op);
  };
  return start<Unit>(std::move(wrapped), limit);
}

}  // namespace sorvani::app::grammar_bounded
