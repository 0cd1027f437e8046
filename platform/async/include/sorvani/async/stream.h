/*
 * Passes each added value to the registered listener functions in turn. listen stores a function
 * under a new id in a shared map and returns a Subscription that erases that id when cancelled;
 * add walks a copy of the map. Nothing here locks, so the calls belong on one thread.
 */
#pragma once
// A broadcast stream: listeners subscribe and get every later value on the main loop.
// A Subscription ends its listening when destroyed.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace sorvani::async {

class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& o) noexcept : cancel_(std::exchange(o.cancel_, {})) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      cancel();
      cancel_ = std::exchange(o.cancel_, {});
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { cancel(); }
  void cancel() {
    // cancel_ is emptied before the call, so a second cancel, or one made from inside c, does
    // nothing.
    if (auto c = std::exchange(cancel_, {})) c();
  }
  bool active() const noexcept { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};

template <class T>
class StreamController {
 public:
  using Listener = std::function<void(const T&)>;

  StreamController() : listeners_(std::make_shared<Map>()) {}

  [[nodiscard]] Subscription listen(Listener fn) {
    auto id = next_++;
    (*listeners_)[id] = std::make_shared<Listener>(std::move(fn));
    // A weak reference lets the Subscription outlive the controller: once the map is gone,
    // cancelling does nothing.
    std::weak_ptr<Map> weak = listeners_;
    return Subscription([weak, id] {
      if (auto m = weak.lock()) m->erase(id);
    });
  }

  // Listeners added or removed during delivery take effect for the next value.
  void add(const T& value) {
    // The copy keeps the iteration valid when a listener subscribes or cancels. With listeners 1,
    // 2 and 3, if 1 cancels 2, the count test skips 2 and 3 still gets the value.
    auto snapshot = *listeners_;
    for (auto& [id, fn] : snapshot) {
      if (listeners_->count(id)) (*fn)(value);
    }
  }

  bool hasListeners() const noexcept { return !listeners_->empty(); }
  std::size_t listenerCount() const noexcept { return listeners_->size(); }

 private:
  using Map = std::map<std::uint64_t, std::shared_ptr<Listener>>;
  std::shared_ptr<Map> listeners_;
  std::uint64_t next_ = 1;
};

}  // namespace sorvani::async
