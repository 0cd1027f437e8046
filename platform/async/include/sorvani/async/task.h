/*
 * Passes control between coroutines by handle, without a trip through the loop. Awaiting a Task
 * stores the caller as continuation in the promise and jumps into the task's frame; when that
 * ends, FinalAwaiter jumps back to the caller, whose await_resume uses take to get the value or
 * rethrow the stored exception. The Task object owns the frame, so it has to live until the result
 * is taken.
 */
#pragma once
// Coroutines on the GLib main loop. A Task is lazy: it starts when it is awaited or
// spawned. Exceptions travel through co_await unchanged.

#include <coroutine>
#include <exception>
#include <optional>
#include <utility>
#include <variant>

namespace sorvani::async {

template <class T>
class Task;

namespace detail {

struct FinalAwaiter {
  bool await_ready() const noexcept { return false; }
  template <class P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
    // Returning a handle transfers control directly instead of nesting a resume call. Without a
    // continuation, the noop coroutine hands control back to whoever resumed this task.
    auto next = h.promise().continuation;
    return next ? next : std::noop_coroutine();
  }
  void await_resume() const noexcept {}
};

struct PromiseBase {
  std::coroutine_handle<> continuation;
  std::exception_ptr error;
  std::suspend_always initial_suspend() const noexcept { return {}; }
  // Suspending at the end keeps the frame, and with it value and error, readable until the Task
  // destroys it.
  FinalAwaiter final_suspend() const noexcept { return {}; }
  void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <class T>
struct Promise : PromiseBase {
  std::optional<T> value;
  Task<T> get_return_object() noexcept;
  template <class U = T>
  void return_value(U&& v) {
    value.emplace(std::forward<U>(v));
  }
  T take() {
    if (error) std::rethrow_exception(error);
    // Moves the value out, so a result can be taken once.
    return std::move(*value);
  }
};

template <>
struct Promise<void> : PromiseBase {
  Task<void> get_return_object() noexcept;
  void return_void() const noexcept {}
  void take() const {
    if (error) std::rethrow_exception(error);
  }
};

}  // namespace detail

template <class T = void>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::Promise<T>;
  using Handle = std::coroutine_handle<promise_type>;
  using value_type = T;

  Task() = default;
  explicit Task(Handle h) noexcept : handle_(h) {}
  Task(Task&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { reset(); }

  bool valid() const noexcept { return static_cast<bool>(handle_); }
  bool done() const noexcept { return handle_ && handle_.done(); }

  auto operator co_await() noexcept {
    struct Awaiter {
      Handle h;
      bool await_ready() const noexcept { return !h || h.done(); }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<> caller) noexcept {
        // Set before the task runs, since the task may finish without suspending and then needs
        // its continuation at once.
        h.promise().continuation = caller;
        return h;
      }
      T await_resume() { return h.promise().take(); }
    };
    return Awaiter{handle_};
  }

 private:
  void reset() noexcept {
    // Destroying a suspended frame also destroys its locals, and so the Tasks it is awaiting
    // through them.
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

namespace detail {
template <class T>
Task<T> Promise<T>::get_return_object() noexcept {
  return Task<T>{std::coroutine_handle<Promise<T>>::from_promise(*this)};
}
inline Task<void> Promise<void>::get_return_object() noexcept {
  return Task<void>{std::coroutine_handle<Promise<void>>::from_promise(*this)};
}
}  // namespace detail

// Runs a task to completion without an awaiter. An escaping exception is logged
// with `what` as context and otherwise dropped: a detached flow has nobody to tell.
void spawn(Task<void> task, const char* what = "task");

}  // namespace sorvani::async
