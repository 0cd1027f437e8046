#pragma once
// The container that holds the built values, and the Ref functions that reach it.

#include "sorvani/container/element.h"
#include "sorvani/container/family.h"

namespace sorvani::container {

// ---------------------------------------------------------------------------------------
class Container {
 public:
  explicit Container(std::vector<Override> overrides = {});
  ~Container();
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  // The provider's value, built if needed. Value providers rethrow their build's failure.
  template <ProviderLike P>
  decltype(auto) read(const P& p) {
    Op op(*this);
    auto& e = fresh(p);
    scheduleDisposeCheck(e);
    return P::valueOf(e);
  }
  // The settled value of an async provider (waits while it loads).
  template <class T>
  async::Task<T> future(const FutureProvider<T>& p) {
    Op op(*this);
    return futureOf<T>(fresh(p));
  }
  // fn(const V* previous, const V& next) after each change; previous is null for the
  // first call of fireImmediately. Ends with the returned subscription.
  template <ProviderLike P, class F>
  [[nodiscard]] async::Subscription listen(const P& p, F fn, bool fireImmediately = false);

  // Discards the provider's current build (dispose callbacks run now); it is built again
  // on the next read, at once if something listens to it or to a dependent.
  void invalidate(const ProviderBase& p);
  template <class P, class Arg>
  void invalidate(const Family<P, Arg>& family) {
    invalidateFamily(family.key());
  }
  template <ProviderLike P>
  decltype(auto) refresh(const P& p) {
    invalidate(p);
    return read(p);
  }
  bool exists(const ProviderBase& p) const;

  // Internal, for Ref, Watcher and elements.
  struct Op {
    explicit Op(Container& c);
    ~Op();
    Container& c;
  };
  detail::Element& fresh(const ProviderBase& p);
  void addDependency(detail::Element& dependent, detail::Element& dep, detail::DepKind kind);
  async::Subscription subscribe(detail::Element& e, std::function<void(detail::Element&)> fn);
  void elementChanged(detail::Element& e);
  void invalidateElement(detail::Element& e);
  void scheduleDisposeCheck(detail::Element& e);
  template <class T>
  async::Task<T> futureOf(detail::Element& e) {
    auto& fe = static_cast<detail::FutureElement<T>&>(e);
    if (fe.state.isSettled()) {
      if (fe.state.hasError()) return detail::failedTask<T>(fe.state.error());
      return detail::readyTask<T>(*fe.state.valueOrNull());
    }
    auto c = std::make_shared<async::Completer<T>>();
    fe.waiters.push_back(c);
    return detail::awaitCompleter<T>(std::move(c));
  }

 private:
  detail::Element& element(const ProviderBase& p);
  detail::Element* find(const void* key) const;
  void ensureFresh(detail::Element& e);
  void rebuild(detail::Element& e);
  void runDisposers(detail::Element& e);
  void propagateCheck(detail::Element& e);
  void disposeElement(detail::Element& e);
  void invalidateFamily(const void* family);
  void flush();
  void requestFlush();

  std::map<const void*, std::shared_ptr<const detail::DefBase>> overrides_;
  std::map<const void*, std::unique_ptr<detail::Element>> elements_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::uint64_t nextSeq_ = 1;
  std::uint64_t nextListener_ = 1;
  int depth_ = 0;
  bool needFlush_ = false;
  bool disposing_ = false;
};

// ---------------------------------------------------------------------------------------
// Template definitions.

inline void detail::Element::changed() { container->elementChanged(*this); }

template <class P>
decltype(auto) Ref::watch(const P& p) const {
  auto& bs = live();
  Container::Op op(*bs.container);
  auto& e = bs.container->fresh(p);
  bs.container->addDependency(*bs.element, e, detail::DepKind::Value);
  return P::valueOf(e);
}

template <class P>
decltype(auto) Ref::read(const P& p) const {
  return live().container->read(p);
}

template <class T>
async::Task<T> Ref::future(const FutureProvider<T>& p) const {
  auto& bs = live();
  Container::Op op(*bs.container);
  auto& e = bs.container->fresh(p);
  bs.container->addDependency(*bs.element, e, detail::DepKind::Load);
  return bs.container->template futureOf<T>(e);
}

template <class P, class F>
void Ref::listen(const P& p, F fn, bool fireImmediately) const {
  auto& bs = live();
  auto sub = std::make_shared<async::Subscription>(bs.container->listen(p, std::move(fn), fireImmediately));
  onDispose([sub] { sub->cancel(); });
}

template <class P>
void Ref::invalidate(const P& p) const {
  live().container->invalidate(p);
}

template <ProviderLike P, class F>
async::Subscription Container::listen(const P& p, F fn, bool fireImmediately) {
  using V = std::remove_cvref_t<decltype(P::valueOf(std::declval<detail::Element&>()))>;
  Op op(*this);
  auto& e = fresh(p);
  auto last = std::make_shared<std::optional<V>>();
  try {
    last->emplace(P::valueOf(e));
  } catch (...) {
    // A failed build has no first value; the listener hears of the next one.
  }
  auto sub = subscribe(e, [last, fn](detail::Element& el) mutable {
    const V& next = P::valueOf(el);  // a failed value provider: the throw is logged by flush
    std::optional<V> prev = std::move(*last);
    last->emplace(next);
    fn(prev ? &*prev : static_cast<const V*>(nullptr), next);
  });
  if (fireImmediately && *last) fn(static_cast<const V*>(nullptr), **last);
  return sub;
}

}  // namespace sorvani::container
