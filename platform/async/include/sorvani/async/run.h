#pragma once
// Drives the main loop until a task has finished. For tests and tools, never for app code.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <glib.h>

#include "sorvani/async/task.h"

namespace sorvani::async {

struct DeadlineExceeded : std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace detail {
template <class T>
Task<void> capture(Task<T> t, std::optional<T>* out, std::exception_ptr* err, bool* done) {
  try {
    out->emplace(co_await std::move(t));
  } catch (...) {
    *err = std::current_exception();
  }
  *done = true;
}
inline Task<void> captureVoid(Task<void> t, std::exception_ptr* err, bool* done) {
  try {
    co_await std::move(t);
  } catch (...) {
    *err = std::current_exception();
  }
  *done = true;
}
bool iterateUntil(const bool& done, std::chrono::milliseconds deadline);
}  // namespace detail

// Runs until the task finishes and returns its value or rethrows its failure. Past the
// deadline it throws DeadlineExceeded (the task's frame is left alive, unfinished).
template <class T>
T runUntilDone(Task<T> task, std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
  auto done = std::make_shared<bool>(false);
  auto err = std::make_shared<std::exception_ptr>();
  if constexpr (std::is_void_v<T>) {
    spawn(detail::captureVoid(std::move(task), err.get(), done.get()));
    if (!detail::iterateUntil(*done, deadline)) {
      // keep the shared state alive for a frame that may still finish
      new std::shared_ptr<bool>(done);
      new std::shared_ptr<std::exception_ptr>(err);
      throw DeadlineExceeded("task did not finish before the deadline");
    }
    if (*err) std::rethrow_exception(*err);
  } else {
    auto out = std::make_shared<std::optional<T>>();
    spawn(detail::capture<T>(std::move(task), out.get(), err.get(), done.get()));
    if (!detail::iterateUntil(*done, deadline)) {
      new std::shared_ptr<bool>(done);
      new std::shared_ptr<std::exception_ptr>(err);
      new std::shared_ptr<std::optional<T>>(out);
      throw DeadlineExceeded("task did not finish before the deadline");
    }
    if (*err) std::rethrow_exception(*err);
    return std::move(**out);
  }
}

// Runs the loop until `pred` holds or the deadline passes; returns whether it held.
bool runUntil(const std::function<bool()>& pred, std::chrono::milliseconds deadline = std::chrono::seconds(20));

// Runs pending events (not waiting for timers).
void drainPending();

// How many spawned tasks have not finished yet.
std::size_t spawnedRunning();

}  // namespace sorvani::async
