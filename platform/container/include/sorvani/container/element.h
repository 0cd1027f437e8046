#pragma once
// The core every provider kind is built on: a provider's options and identity, the Ref its
// build receives, the per-container element that holds its state, and overrides.

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "sorvani/async/completer.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/task.h"

#include "sorvani/container/errors.h"

namespace sorvani::container {

struct Options {
  std::string name;          // used in error messages
  bool autoDispose = false;  // dispose once nothing listens or watches (checked on an idle turn)
};

class Container;
class Ref;
class Watcher;
template <class T>
class FutureProvider;

namespace detail {

enum class Status { Clean, Check, Dirty };
enum class DepKind { Value, Load };

struct Element;

struct DefBase {
  Options options;
  const void* family = nullptr;
  virtual ~DefBase() = default;
  virtual std::unique_ptr<Element> createElement() const = 0;
};

struct BuildState;

}  // namespace detail

// ---------------------------------------------------------------------------------------
// Ref: what a provider's build receives. A cheap handle; copies stay usable while the
// build they belong to is current (`mounted()`), and throw DisposedRefError afterwards.
class Ref {
 public:
  Ref() = default;

  // Depends on `p`: this provider is built again when p's value changes.
  template <class P>
  decltype(auto) watch(const P& p) const;
  // The value of `p`, without depending on it.
  template <class P>
  decltype(auto) read(const P& p) const;
  // Depends on `p` until its next load and returns its value once settled. A dependent
  // built from `co_await ref.future(p)` is rebuilt when p loads again, not when p settles.
  template <class T>
  async::Task<T> future(const FutureProvider<T>& p) const;
  // Calls fn(previous, next) on every change of p until this build is discarded.
  template <class P, class F>
  void listen(const P& p, F fn, bool fireImmediately = false) const;
  template <class P>
  void invalidate(const P& p) const;
  void invalidateSelf() const;
  // Runs when this build is discarded: on invalidate, before a rebuild, on disposal.
  void onDispose(std::function<void()> fn) const;

  bool mounted() const noexcept;
  Container& container() const;

 private:
  friend class Container;
  template <class>
  friend class Notifier;
  explicit Ref(std::weak_ptr<detail::BuildState> s) : state_(std::move(s)) {}
  detail::BuildState& live() const;
  std::weak_ptr<detail::BuildState> state_;
};

namespace detail {

struct BuildState {
  Element* element = nullptr;
  Container* container = nullptr;
  bool live = true;
  Ref ref;
};

struct Listener {
  std::function<void(Element&)> fn;
  std::uint64_t seen = 0;
};

// One provider's state inside one container. Bookkeeping is done by Container; the
// typed subclasses build and hold the value.
struct Element {
  virtual ~Element() = default;
  // Computes the new state from the provider's build. Catches the build's failures
  // and keeps them as the state (they are rethrown to readers).
  virtual void performBuild(Ref& ref) = 0;
  // Called when the current build is discarded (with the dispose callbacks).
  virtual void discard() {}
  // Called once when the element is removed from its container.
  virtual void teardown() {}

  Container* container = nullptr;
  const void* key = nullptr;
  std::shared_ptr<const DefBase> def;
  std::uint64_t seq = 0;
  Status status = Status::Dirty;
  bool built = false;
  bool building = false;
  bool disposePending = false;
  std::uint64_t version = 0;      // bumped when the value changes
  std::uint64_t loadVersion = 0;  // bumped on every build
  struct Dep {
    Element* element;
    std::uint64_t seen;
    DepKind kind;
  };
  std::vector<Dep> deps;
  std::vector<Element*> dependents;
  std::map<std::uint64_t, Listener> listeners;
  std::vector<std::function<void()>> disposers;
  std::shared_ptr<BuildState> current;

  // For asynchronous transitions outside a build: the value changed.
  void changed();
  const std::string& name() const { return def->options.name; }
};

template <class T>
async::Task<T> readyTask(T v) {
  co_return v;
}
template <class T>
async::Task<T> failedTask(std::exception_ptr e) {
  std::rethrow_exception(e);
  co_return *static_cast<T*>(nullptr);  // unreachable; keeps this a coroutine
}
template <class T>
async::Task<T> awaitCompleter(std::shared_ptr<async::Completer<T>> c) {
  co_return co_await c->wait();
}

}  // namespace detail

// A provider's identity is its definition: copies of a provider name the same entry.
class ProviderBase {
 public:
  const std::string& name() const noexcept { return def_->options.name; }
  const void* key() const noexcept { return def_.get(); }
  const std::shared_ptr<const detail::DefBase>& def() const noexcept { return def_; }

 protected:
  ProviderBase() = default;
  explicit ProviderBase(std::shared_ptr<const detail::DefBase> def) : def_(std::move(def)) {}
  std::shared_ptr<const detail::DefBase> def_;
};

// Replaces a provider's build in one container (passed to the Container's constructor).
struct Override {
  const void* key;
  std::shared_ptr<const detail::DefBase> def;
};

template <class P>
concept ProviderLike = std::derived_from<P, ProviderBase> && requires(detail::Element& e) {
  P::valueOf(e);
};

}  // namespace sorvani::container
