#pragma once
// Subscriptions of something outside the container (a widget) that builds from providers.

#include "sorvani/container/container_core.h"

namespace sorvani::container {

// ---------------------------------------------------------------------------------------
// Watcher: subscriptions for something outside the container (a widget) that builds
// from providers. Providers watched between beginBuild and endBuild replace the previous
// set; onChange runs (synchronously) whenever one of them changes.
class Watcher {
 public:
  Watcher(Container& c, std::function<void()> onChange) : c_(&c), onChange_(std::move(onChange)) {}
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  template <ProviderLike P>
  decltype(auto) watch(const P& p) {
    Container::Op op(*c_);
    auto& e = c_->fresh(p);
    auto& target = building_ ? next_ : subs_;
    if (!target.count(e.key)) {
      auto it = building_ ? subs_.find(e.key) : subs_.end();
      if (it != subs_.end()) {
        target.emplace(e.key, std::move(it->second));
        subs_.erase(it);
      } else {
        target.emplace(e.key, c_->subscribe(e, [this](detail::Element&) {
          if (onChange_) onChange_();
        }));
      }
    }
    return P::valueOf(e);
  }
  template <ProviderLike P>
  decltype(auto) read(const P& p) {
    return c_->read(p);
  }
  template <ProviderLike P, class F>
  void listen(const P& p, F fn, bool fireImmediately = false) {
    listens_.push_back(c_->listen(p, std::move(fn), fireImmediately));
  }
  void beginBuild() {
    building_ = true;
    next_.clear();
  }
  void endBuild() {
    building_ = false;
    subs_ = std::move(next_);  // providers no longer watched are released here
    next_.clear();
  }
  // Ends every subscription.
  void clear() {
    subs_.clear();
    next_.clear();
    listens_.clear();
  }
  Container& container() const noexcept { return *c_; }

 private:
  Container* c_;
  std::function<void()> onChange_;
  std::map<const void*, async::Subscription> subs_, next_;
  std::vector<async::Subscription> listens_;
  bool building_ = false;
};

}  // namespace sorvani::container
