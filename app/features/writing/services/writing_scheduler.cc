#include "app/features/writing/services/writing_scheduler.h"

#include <map>

#include "sorvani/async/timer.h"

namespace sorvani::app {

namespace {
class MainLoopScheduler : public WritingScheduler, public std::enable_shared_from_this<MainLoopScheduler> {
 public:
  Id once(std::chrono::milliseconds after, std::function<void()> fn) override {
    Id id = next_++;
    auto& t = timers_[id];
    std::weak_ptr<MainLoopScheduler> weak = weak_from_this();
    t.once(after, [weak, id, fn = std::move(fn)] {
      auto self = weak.lock();
      if (!self) return;
      auto it = self->timers_.find(id);
      if (it == self->timers_.end()) return;
      self->timers_.erase(it);  // the timer keeps its callback alive while it runs
      fn();
    });
    return id;
  }
  void cancel(Id id) override { timers_.erase(id); }

 private:
  std::map<Id, async::Timer> timers_;
  Id next_ = 1;
};
}  // namespace

std::shared_ptr<WritingScheduler> mainLoopWritingScheduler() { return std::make_shared<MainLoopScheduler>(); }

}  // namespace sorvani::app
