#pragma once
// One coroutine at a time through a sequence of awaits (e.g. a multi-key write that
// must not interleave with a wipe). Waiters enter in arrival order.
//
//   auto guard = co_await mutex.lock();

#include <coroutine>
#include <deque>
#include <memory>
#include <utility>

namespace sorvani::async {

class AsyncMutex {
  struct State {
    bool locked = false;
    std::deque<std::coroutine_handle<>> waiters;
  };

 public:
  class Guard {
   public:
    Guard() = default;
    explicit Guard(std::shared_ptr<State> s) : s_(std::move(s)) {}
    Guard(Guard&& o) noexcept : s_(std::exchange(o.s_, {})) {}
    Guard& operator=(Guard&& o) noexcept {
      if (this != &o) {
        unlock();
        s_ = std::exchange(o.s_, {});
      }
      return *this;
    }
    ~Guard() { unlock(); }
    void unlock() {
      auto s = std::exchange(s_, {});
      if (!s) return;
      if (s->waiters.empty()) {
        s->locked = false;
        return;
      }
      // Ownership passes straight to the next waiter.
      auto next = s->waiters.front();
      s->waiters.pop_front();
      next.resume();
    }

   private:
    std::shared_ptr<State> s_;
  };

  auto lock() {
    struct Awaiter {
      std::shared_ptr<State> s;
      bool await_ready() {
        if (s->locked) return false;
        s->locked = true;
        return true;
      }
      void await_suspend(std::coroutine_handle<> h) { s->waiters.push_back(h); }
      Guard await_resume() { return Guard(s); }
    };
    return Awaiter{state_};
  }

  bool locked() const noexcept { return state_->locked; }

 private:
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace sorvani::async
