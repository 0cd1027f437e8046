#pragma once
// Timers on the GLib main loop. A Timer belongs to the screen or service that starts
// it; destroying the owner cancels it.

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

#include <glib.h>

namespace sorvani::async {

class Timer {
 public:
  Timer() = default;
  ~Timer() { cancel(); }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  Timer(Timer&& o) noexcept;
  Timer& operator=(Timer&& o) noexcept;

  // Starting a running timer restarts it with the new callback.
  void once(std::chrono::milliseconds after, std::function<void()> fn);
  void periodic(std::chrono::milliseconds every, std::function<void()> fn);
  void cancel() noexcept;
  bool active() const noexcept { return source_ != 0; }

 private:
  struct Slot;
  void start(std::chrono::milliseconds ms, bool repeat, std::function<void()> fn);
  guint source_ = 0;
  std::shared_ptr<Slot> slot_;
};

// co_await delay(500ms). Destroying the awaiting coroutine removes the pending source.
class DelayAwaiter {
 public:
  explicit DelayAwaiter(std::chrono::milliseconds ms) : ms_(ms) {}
  DelayAwaiter(const DelayAwaiter&) = delete;
  DelayAwaiter& operator=(const DelayAwaiter&) = delete;
  ~DelayAwaiter();
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h);
  void await_resume() noexcept {}

 private:
  static gboolean fire(gpointer self);
  std::chrono::milliseconds ms_;
  std::coroutine_handle<> handle_;
  guint source_ = 0;
};

inline DelayAwaiter delay(std::chrono::milliseconds ms) { return DelayAwaiter(ms); }

// Resumes on a later turn of the main loop (lets pending events run first).
inline DelayAwaiter yieldToLoop() { return DelayAwaiter(std::chrono::milliseconds(0)); }

}  // namespace sorvani::async
