#pragma once
// Timers of the correction coordinator behind a small interface, so that tests can run
// minutes of polling on an injected clock. The default runs on the GLib main loop.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace sorvani::app {

class WritingScheduler {
 public:
  using Id = std::uint64_t;
  virtual ~WritingScheduler() = default;
  // A one-shot timer; 0 is never returned.
  virtual Id once(std::chrono::milliseconds after, std::function<void()> fn) = 0;
  virtual void cancel(Id id) = 0;
};

std::shared_ptr<WritingScheduler> mainLoopWritingScheduler();

}  // namespace sorvani::app
