#pragma once
// A screen or service holds a Liveness; coroutines that belong to it take a token
// before their first co_await and check it after each one.
//
//   auto alive = liveness_.token();
//   auto data = co_await load();
//   if (!alive) co_return;   // the owner is gone: touch nothing of it

#include <memory>

namespace sorvani::async {

class LivenessToken {
 public:
  LivenessToken() = default;
  explicit LivenessToken(std::weak_ptr<int> w) : w_(std::move(w)) {}
  bool alive() const noexcept { return !w_.expired(); }
  explicit operator bool() const noexcept { return alive(); }

 private:
  std::weak_ptr<int> w_;
};

class Liveness {
 public:
  Liveness() = default;
  Liveness(const Liveness&) = delete;
  Liveness& operator=(const Liveness&) = delete;
  LivenessToken token() const { return LivenessToken(p_); }
  // Ends every outstanding token, e.g. when a screen is torn down early.
  void kill() { p_ = std::make_shared<int>(0); }

 private:
  std::shared_ptr<int> p_ = std::make_shared<int>(0);
};

}  // namespace sorvani::async
