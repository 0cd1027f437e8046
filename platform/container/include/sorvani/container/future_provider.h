/*
 * Turns a task-returning build into a provider whose value is an AsyncValue. A build starts the
 * task and leaves an unsettled state; driveFuture later carries the outcome into settle, which
 * publishes it and then wakes the waiters that Container::futureOf queued.
 */
#pragma once
// Providers of a value that arrives later.

#include "sorvani/container/async_value.h"
#include "sorvani/container/element.h"

namespace sorvani::container {

// ---------------------------------------------------------------------------------------
// Asynchronous value provider: AsyncValue<T>, loading until the build's task finishes.
namespace detail {
template <class T>
struct FutureElement : Element {
  std::function<async::Task<T>(Ref&)> build;
  AsyncValue<T> state = AsyncValue<T>::loading();
  // Awaiters of the next settled state; they carry over across reloads.
  std::vector<std::shared_ptr<async::Completer<T>>> waiters;

  void performBuild(Ref& ref) override;
  // With e set, v is ignored; without it, v must hold a value.
  void settle(std::optional<T> v, std::exception_ptr e) {
    if (e) state = state.failed(e);
    else state = AsyncValue<T>::data(std::move(*v));
    // Taken out before changed(), so a listener that asks for the future again adds to a fresh
    // list, not the one walked below.
    auto ws = std::move(waiters);
    waiters.clear();
    changed();
    for (auto& w : ws) {
      if (e) w->fail(e);
      else w->complete(*state.valueOrNull());
    }
  }
  void teardown() override {
    auto ws = std::move(waiters);
    waiters.clear();
    for (auto& w : ws) w->failWith(ProviderDisposedError("provider " + name() + " was disposed while loading"));
  }
};

template <class T>
async::Task<void> driveFuture(std::shared_ptr<BuildState> bs, async::Task<T> task) {
  std::optional<T> v;
  std::exception_ptr err;
  try {
    v.emplace(co_await std::move(task));
  } catch (...) {
    err = std::current_exception();
  }
  // If build 1 is replaced by build 2 while its task runs, its live flag is false and its outcome
  // is dropped; the waiters stay queued for build 2. The raw element pointer is followed only
  // behind this check.
  if (bs->live) static_cast<FutureElement<T>*>(bs->element)->settle(std::move(v), err);
}

template <class T>
void FutureElement<T>::performBuild(Ref& ref) {
  // Version 0 means nothing was built yet, so there is no earlier state for reloading() to start
  // from.
  state = (version == 0) ? AsyncValue<T>::loading() : state.reloading();
  ++version;
  async::Task<T> task;
  try {
    task = build(ref);
  } catch (...) {
    // A build that throws before returning a task becomes a failed task, so both kinds of failure
    // reach settle by one path.
    task = failedTask<T>(std::current_exception());
  }
  async::spawn(driveFuture<T>(current, std::move(task)), "async provider");
}

template <class T>
struct FutureDef : DefBase {
  std::function<async::Task<T>(Ref&)> build;
  std::unique_ptr<Element> createElement() const override {
    auto e = std::make_unique<FutureElement<T>>();
    e->build = build;
    return e;
  }
};
}  // namespace detail

template <class T>
class FutureProvider : public ProviderBase {
 public:
  using Value = AsyncValue<T>;
  using Build = std::function<async::Task<T>(Ref&)>;
  template <class A>
  using FamilyBuild = std::function<async::Task<T>(Ref&, const A&)>;

  explicit FutureProvider(Build build, Options options = {}, const void* family = nullptr)
      : ProviderBase(makeDef(std::move(build), std::move(options), family)) {}

  Override overrideWithValue(T value) const {
    return overrideWith([value = std::move(value)](Ref&) { return detail::readyTask<T>(value); });
  }
  // Keeps this provider's key and options but carries a new definition, so reads of the original
  // provider find the replacement.
  Override overrideWith(Build build) const { return {key(), makeDef(std::move(build), def_->options, nullptr)}; }

  // The cast is unchecked: e must come from a FutureDef of the same T, which overrides also
  // produce.
  static const AsyncValue<T>& valueOf(detail::Element& e) { return static_cast<detail::FutureElement<T>&>(e).state; }
  template <class A>
  static Build bindArg(FamilyBuild<A> b, A arg) {
    return [b = std::move(b), arg = std::move(arg)](Ref& r) { return b(r, arg); };
  }

 private:
  static std::shared_ptr<const detail::DefBase> makeDef(Build build, Options options, const void* family) {
    auto d = std::make_shared<detail::FutureDef<T>>();
    d->build = std::move(build);
    d->options = std::move(options);
    d->family = family;
    return d;
  }
};

}  // namespace sorvani::container
