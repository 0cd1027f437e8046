#pragma once
// Completer<T> turns a callback into something any number of coroutines can await.
// Awaiters are resumed in the order they arrived, from inside complete()/fail().

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "sorvani/async/task.h"

namespace sorvani::async {

namespace detail {
template <class T>
struct CompleterState {
  std::optional<T> value;
  std::exception_ptr error;
  bool done = false;
  std::vector<std::coroutine_handle<>> waiters;
};
template <>
struct CompleterState<void> {
  std::exception_ptr error;
  bool done = false;
  std::vector<std::coroutine_handle<>> waiters;
};
}  // namespace detail

template <class T = void>
class Completer {
 public:
  Completer() : state_(std::make_shared<detail::CompleterState<T>>()) {}

  bool isCompleted() const noexcept { return state_->done; }

  template <class U = T>
  requires(!std::is_void_v<T>) void complete(U&& value) {
    if (state_->done) return;
    state_->value.emplace(std::forward<U>(value));
    finish();
  }
  void complete() requires std::is_void_v<T> {
    if (state_->done) return;
    finish();
  }
  void fail(std::exception_ptr error) {
    if (state_->done) return;
    state_->error = std::move(error);
    finish();
  }
  template <class E>
  void failWith(E error) {
    fail(std::make_exception_ptr(std::move(error)));
  }

  // Awaitable; each awaiter gets its own copy of the value.
  auto wait() const {
    struct Awaiter {
      std::shared_ptr<detail::CompleterState<T>> s;
      bool await_ready() const noexcept { return s->done; }
      void await_suspend(std::coroutine_handle<> h) { s->waiters.push_back(h); }
      T await_resume() const {
        if (s->error) std::rethrow_exception(s->error);
        if constexpr (!std::is_void_v<T>) return *s->value;
      }
    };
    return Awaiter{state_};
  }
  auto operator co_await() const { return wait(); }

 private:
  void finish() {
    auto state = state_;  // keep alive while waiters run
    state->done = true;
    auto waiters = std::move(state->waiters);
    state->waiters.clear();
    for (auto h : waiters) h.resume();
  }
  std::shared_ptr<detail::CompleterState<T>> state_;
};

}  // namespace sorvani::async
