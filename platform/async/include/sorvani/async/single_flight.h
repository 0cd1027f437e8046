#pragma once
// Callers that arrive while an operation runs share its outcome, failure included.

#include <functional>
#include <memory>

#include "sorvani/async/completer.h"
#include "sorvani/async/task.h"

namespace sorvani::async {

template <class T = void>
class SingleFlight {
 public:
  bool running() const noexcept { return static_cast<bool>(current_); }

  // `start` is called only when nothing runs; its task is driven to the end even if
  // every caller goes away.
  Task<T> run(std::function<Task<T>()> start) {
    auto c = current_;
    if (!c) {
      // Take our own reference first: an operation that finishes without suspending
      // clears current_ before spawn returns.
      c = current_ = std::make_shared<Completer<T>>();
      spawn(driveImpl(this, alive_, c, std::move(start)), "single-flight");
    }
    co_return co_await c->wait();
  }

  ~SingleFlight() { *alive_ = false; }

 private:
  static Task<void> driveImpl(SingleFlight* self, std::shared_ptr<bool> alive, std::shared_ptr<Completer<T>> c,
                              std::function<Task<T>()> start) {
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
      try {
        co_await start();
      } catch (...) {
        error = std::current_exception();
      }
      if (*alive && self->current_ == c) self->current_.reset();
      if (error) c->fail(error);
      else c->complete();
    } else {
      std::optional<T> value;
      try {
        value.emplace(co_await start());
      } catch (...) {
        error = std::current_exception();
      }
      if (*alive && self->current_ == c) self->current_.reset();
      if (error) c->fail(error);
      else c->complete(std::move(*value));
    }
  }

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::shared_ptr<Completer<T>> current_;
};

}  // namespace sorvani::async
