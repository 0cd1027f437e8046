#pragma once
// A clock for the rooms' state holders that the test moves: due timers fire in time order,
// and whatever they start on the loop runs before the next one.

#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "app/features/speaking_peer/services/call_state.h"
#include "sorvani/async/run.h"

namespace sorvani::app::peer {

class FakeClock : public SpeakingPeerCallClock {
  struct T {
    TimePoint at;
    std::chrono::milliseconds period;  // 0: once
    std::function<void()> fn;
  };
  struct H : Handle {
    FakeClock* clock;
    int id;
    H(FakeClock* c, int i) : clock(c), id(i) {}
    ~H() override { clock->timers_.erase(id); }
  };

 public:
  FakeClock() = default;
  // From this moment on: a room that a real server dates keeps its lifetime.
  explicit FakeClock(TimePoint start) : now_(start) {}
  TimePoint now() override { return now_; }
  std::unique_ptr<Handle> every(std::chrono::milliseconds period, std::function<void()> fn) override {
    timers_[next_] = {now_ + period, period, std::move(fn)};
    return std::make_unique<H>(this, next_++);
  }
  std::unique_ptr<Handle> once(std::chrono::milliseconds after, std::function<void()> fn) override {
    timers_[next_] = {now_ + after, std::chrono::milliseconds(0), std::move(fn)};
    return std::make_unique<H>(this, next_++);
  }
  // Moves the clock, firing due timers in time order.
  void advance(std::chrono::milliseconds by) {
    auto end = now_ + by;
    for (;;) {
      auto due = timers_.end();
      for (auto it = timers_.begin(); it != timers_.end(); ++it)
        if (it->second.at <= end && (due == timers_.end() || it->second.at < due->second.at)) due = it;
      if (due == timers_.end()) break;
      now_ = due->second.at;
      auto fn = due->second.fn;  // the timer may be stopped by its own tick
      if (due->second.period > std::chrono::milliseconds(0)) due->second.at += due->second.period;
      else timers_.erase(due);
      fn();
      async::drainPending();
    }
    now_ = end;
  }
  std::size_t pending() const { return timers_.size(); }

 private:
  std::map<int, T> timers_;
  int next_ = 1;
  TimePoint now_ = TimePoint(std::chrono::seconds(1'800'000'000));
};

}  // namespace sorvani::app::peer
