/*
 * Runs coroutines and timers on the GLib main loop. spawn starts a task that nobody awaits and
 * logs its failure, while Timer and DelayAwaiter turn timeout sources into callbacks and resumed
 * coroutines. Cancelling a timer or destroying a pending delay removes its source. runUntil and
 * drainPending turn the default loop by hand. The count of running tasks has no lock, so spawned
 * work belongs on one thread.
 */
#include <glib.h>

#include <exception>

#include "sorvani/async/run.h"
#include "sorvani/async/task.h"
#include "sorvani/async/timer.h"

namespace sorvani::async {

namespace {
// Owns itself: starts at once, destroys its frame when it has finished.
struct Detached {
  struct promise_type {
    Detached get_return_object() noexcept { return {}; }
    std::suspend_never initial_suspend() const noexcept { return {}; }
    // Not suspending at the end lets the frame free itself, which matters because Detached keeps
    // no handle to destroy it with.
    std::suspend_never final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() const noexcept { std::terminate(); }
  };
};

// Spawned tasks still running: a test waits for a case's background work before it tears
// down what that work uses.
std::size_t g_spawnedRunning = 0;

// The task is taken by value so that it lives in this frame until it finishes. what is only a
// pointer and must stay valid as long, as a string literal does.
Detached drive(Task<void> task, const char* what) {
  ++g_spawnedRunning;
  struct Done {
    ~Done() { --g_spawnedRunning; }
  } done;
  try {
    co_await std::move(task);
  } catch (const std::exception& e) {
    g_warning("%s failed: %s", what, e.what());
  } catch (...) {
    g_warning("%s failed with an unknown error", what);
  }
}
}  // namespace

void spawn(Task<void> task, const char* what) { drive(std::move(task), what); }

std::size_t spawnedRunning() { return g_spawnedRunning; }

// ---- Timer ----

struct Timer::Slot {
  std::function<void()> fn;
  bool repeat = false;
  Timer* owner = nullptr;
};

Timer::Timer(Timer&& o) noexcept : source_(std::exchange(o.source_, 0)), slot_(std::move(o.slot_)) {
  if (slot_) slot_->owner = this;
}

Timer& Timer::operator=(Timer&& o) noexcept {
  if (this != &o) {
    cancel();
    source_ = std::exchange(o.source_, 0);
    slot_ = std::move(o.slot_);
    if (slot_) slot_->owner = this;
  }
  return *this;
}

void Timer::once(std::chrono::milliseconds after, std::function<void()> fn) { start(after, false, std::move(fn)); }

void Timer::periodic(std::chrono::milliseconds every, std::function<void()> fn) { start(every, true, std::move(fn)); }

void Timer::start(std::chrono::milliseconds ms, bool repeat, std::function<void()> fn) {
  cancel();
  slot_ = std::make_shared<Slot>();
  slot_->fn = std::move(fn);
  slot_->repeat = repeat;
  slot_->owner = this;
  // The source holds its own share of the slot, so the slot outlives a cancel made while the
  // callback runs.
  auto* keep = new std::shared_ptr<Slot>(slot_);
  source_ = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(std::max<long long>(0, ms.count())),
      [](gpointer data) -> gboolean {
        auto slot = *static_cast<std::shared_ptr<Slot>*>(data);
        bool repeat = slot->repeat;
        // Forgotten before fn runs, so a cancel or restart inside it doesn't try to remove the
        // source that the return value ends.
        if (!repeat && slot->owner) slot->owner->source_ = 0;
        auto fn = slot->fn;  // the callback may restart or destroy the timer
        fn();
        // A periodic callback that calls once() gives the timer a new slot and clears the old
        // one's owner, so the old source stops here.
        return repeat && slot->owner && slot->owner->slot_ == slot ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      },
      keep, [](gpointer data) { delete static_cast<std::shared_ptr<Slot>*>(data); });
}

void Timer::cancel() noexcept {
  if (slot_) slot_->owner = nullptr;
  if (source_) g_source_remove(source_);
  source_ = 0;
  slot_.reset();
}

// ---- delay ----

DelayAwaiter::~DelayAwaiter() {
  if (source_) g_source_remove(source_);
}

void DelayAwaiter::await_suspend(std::coroutine_handle<> h) {
  handle_ = h;
  source_ = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(std::max<long long>(0, ms_.count())),
                               &DelayAwaiter::fire, this, nullptr);
}

gboolean DelayAwaiter::fire(gpointer self) {
  auto* d = static_cast<DelayAwaiter*>(self);
  // Cleared before resuming, because the coroutine may destroy this awaiter; nothing of d may be
  // touched after resume().
  d->source_ = 0;
  d->handle_.resume();
  return G_SOURCE_REMOVE;
}

// ---- running the loop ----

namespace detail {
bool iterateUntil(const bool& done, std::chrono::milliseconds deadline) {
  return runUntil([&] { return done; }, deadline);
}
}  // namespace detail

// The predicate is checked before the deadline, so one that already holds gives true even with a
// deadline of 0.
bool runUntil(const std::function<bool()>& pred, std::chrono::milliseconds deadline) {
  auto* ctx = g_main_context_default();
  // The clock counts microseconds: a 200 ms deadline adds 200,000.
  const gint64 end = g_get_monotonic_time() + deadline.count() * 1000;
  // Wake up now and then so the deadline is checked even when nothing happens.
  guint tick = g_timeout_add(
      50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool ok = true;
  while (!pred()) {
    if (g_get_monotonic_time() >= end) {
      ok = false;
      break;
    }
    // Blocks until a source is ready, which tick limits to about 50 ms.
    g_main_context_iteration(ctx, TRUE);
  }
  g_source_remove(tick);
  return ok;
}

// Also runs work queued meanwhile, but doesn't wait for timers that aren't due yet.
void drainPending() {
  auto* ctx = g_main_context_default();
  while (g_main_context_pending(ctx)) g_main_context_iteration(ctx, FALSE);
}
}  // namespace sorvani::async
