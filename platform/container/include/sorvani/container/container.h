#pragma once
// The reactive dependency container. Single-threaded: everything runs on the main loop.
//
// Providers are global constants that describe how to build a value; a Container holds
// the built values (one element per provider), builds them on first read, caches them and
// builds them again after `invalidate` or when something they `watch` has changed.
//
//   inline const auto userIdProvider = container::Provider<std::string>([](Ref&) { return "u1"; });
//   inline const auto greetingProvider = container::Provider<std::string>([](Ref& ref) {
//     return "hello " + ref.watch(userIdProvider);
//   });
//   inline const auto homeProvider = container::FutureProvider<HomeData>(
//       [](Ref ref) -> async::Task<HomeData> { co_return co_await load(ref.read(apiProvider)); });
//   inline const auto repoSlot = container::Slot<std::shared_ptr<Repo>>(
//       "repoProvider", "the repository must be overridden in the root container");
//
//   container::Container c({repoSlot.overrideWithValue(std::make_shared<RepoImpl>())});
//   c.read(greetingProvider);                               // "hello u1"
//   auto sub = c.listen(greetingProvider, [](const std::string* prev, const std::string& next) {});
//
// Lifetimes: references returned by read/watch stay valid until the provider is built
// again or disposed; copy the value before a co_await. Coroutine builds take `Ref` by
// value. Listeners run synchronously at the end of the operation that changed a value
// (invalidate, a notifier's setState, an async result), after every dirty listened
// provider has been rebuilt; a listener is told only when its provider's value changed.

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

namespace sorvani::container {

// A slot was read although the container was created without its override.
struct MissingOverrideError : std::logic_error {
  using std::logic_error::logic_error;
};
// A provider watched itself, directly or through others.
struct ProviderCycleError : std::logic_error {
  using std::logic_error::logic_error;
};
// A Ref was used after its build was discarded (rebuilt or disposed).
struct DisposedRefError : std::logic_error {
  using std::logic_error::logic_error;
};
// A future of a provider that was disposed before its value arrived.
struct ProviderDisposedError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Options {
  std::string name;          // used in error messages
  bool autoDispose = false;  // dispose once nothing listens or watches (checked on an idle turn)
};

// ---------------------------------------------------------------------------------------
// AsyncValue: the state of an asynchronous provider. A reload keeps the previous value
// (and error) and sets the loading flag.
template <class T>
class AsyncValue {
 public:
  static AsyncValue loading() {
    AsyncValue v;
    v.loading_ = true;
    return v;
  }
  static AsyncValue data(T value) {
    AsyncValue v;
    v.value_.emplace(std::move(value));
    return v;
  }
  static AsyncValue error(std::exception_ptr e) {
    AsyncValue v;
    v.error_ = std::move(e);
    return v;
  }
  // Loading, keeping this value's data and error.
  AsyncValue reloading() const {
    AsyncValue v = *this;
    v.loading_ = true;
    return v;
  }
  // An error that keeps this value's previous data.
  AsyncValue failed(std::exception_ptr e) const {
    AsyncValue v;
    v.value_ = value_;
    v.error_ = std::move(e);
    return v;
  }

  bool isLoading() const noexcept { return loading_; }
  bool hasValue() const noexcept { return value_.has_value(); }
  bool hasError() const noexcept { return static_cast<bool>(error_); }
  // Settled: not loading, with data or an error.
  bool isSettled() const noexcept { return !loading_ && (value_ || error_); }

  const T* valueOrNull() const noexcept { return value_ ? &*value_ : nullptr; }
  // Rethrows the error when there is one; throws std::logic_error while loading without data.
  const T& value() const {
    if (error_) std::rethrow_exception(error_);
    if (!value_) throw std::logic_error("AsyncValue has no value yet");
    return *value_;
  }
  const std::exception_ptr& error() const noexcept { return error_; }
  // what() of the error, empty without one.
  std::string errorMessage() const {
    if (!error_) return {};
    try {
      std::rethrow_exception(error_);
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
      return "unknown error";
    }
  }

  // Picks one branch. While reloading with earlier data or an error, that earlier
  // outcome is shown instead of `loading`. An error wins over earlier data.
  template <class Data, class Loading, class Error>
  auto when(Data&& onData, Loading&& onLoading, Error&& onError) const {
    if (loading_ && !value_ && !error_) return onLoading();
    if (error_) return onError(error_);
    return onData(*value_);
  }

  bool operator==(const AsyncValue& o) const
    requires std::equality_comparable<T>
  {
    return loading_ == o.loading_ && value_ == o.value_ && error_ == o.error_;
  }

 private:
  std::optional<T> value_;
  std::exception_ptr error_;
  bool loading_ = false;
};

// ---------------------------------------------------------------------------------------
// Stream: what a StreamProvider builds. `listen` starts delivery and returns the
// subscription that ends it.
template <class T>
class Stream {
 public:
  using OnData = std::function<void(T)>;
  using OnError = std::function<void(std::exception_ptr)>;
  using Listen = std::function<async::Subscription(OnData, OnError)>;

  explicit Stream(Listen listen) : listen_(std::move(listen)) {}
  // Every later value of the controller. The controller must outlive the listen call.
  static Stream of(async::StreamController<T>& controller) {
    return Stream([&controller](OnData onData, OnError) {
      return controller.listen([onData = std::move(onData)](const T& v) { onData(v); });
    });
  }
  async::Subscription listen(OnData onData, OnError onError) const {
    return listen_(std::move(onData), std::move(onError));
  }

 private:
  Listen listen_;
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

// ---------------------------------------------------------------------------------------
// Plain value provider.
namespace detail {
template <class T>
struct ValueElement : Element {
  std::function<T(Ref&)> build;
  std::optional<T> value;
  std::exception_ptr error;

  void performBuild(Ref& ref) override {
    try {
      T next = build(ref);
      if constexpr (std::equality_comparable<T>) {
        if (value && !error && *value == next) return;
      }
      value.emplace(std::move(next));
      error = nullptr;
    } catch (...) {
      value.reset();
      error = std::current_exception();
    }
    ++version;
  }
  const T& get() const {
    if (error) std::rethrow_exception(error);
    return *value;
  }
};
template <class T>
struct ValueDef : DefBase {
  std::function<T(Ref&)> build;
  std::unique_ptr<Element> createElement() const override {
    auto e = std::make_unique<ValueElement<T>>();
    e->build = build;
    return e;
  }
};
}  // namespace detail

template <class T>
class Provider : public ProviderBase {
 public:
  using Value = T;
  using Build = std::function<T(Ref&)>;
  template <class A>
  using FamilyBuild = std::function<T(Ref&, const A&)>;

  explicit Provider(Build build, Options options = {}, const void* family = nullptr)
      : ProviderBase(makeDef(std::move(build), std::move(options), family)) {}

  Override overrideWithValue(T value) const {
    return overrideWith([value = std::move(value)](Ref&) { return value; });
  }
  Override overrideWith(Build build) const {
    return {key(), makeDef(std::move(build), def_->options, nullptr)};
  }

  static const T& valueOf(detail::Element& e) { return static_cast<detail::ValueElement<T>&>(e).get(); }
  template <class A>
  static Build bindArg(FamilyBuild<A> b, A arg) {
    return [b = std::move(b), arg = std::move(arg)](Ref& r) { return b(r, arg); };
  }

 private:
  static std::shared_ptr<const detail::DefBase> makeDef(Build build, Options options, const void* family) {
    auto d = std::make_shared<detail::ValueDef<T>>();
    d->build = std::move(build);
    d->options = std::move(options);
    d->family = family;
    return d;
  }
};

// A provider with no usable build: reading it without an override throws
// MissingOverrideError with `message`.
template <class T>
class Slot : public Provider<T> {
 public:
  Slot(std::string name, std::string message)
      : Provider<T>([name, message](Ref&) -> T { throw MissingOverrideError(name + ": " + message); },
                    Options{name, false}) {}
};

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
  void settle(std::optional<T> v, std::exception_ptr e) {
    if (e)
      state = state.failed(e);
    else
      state = AsyncValue<T>::data(std::move(*v));
    auto ws = std::move(waiters);
    waiters.clear();
    changed();
    for (auto& w : ws) {
      if (e)
        w->fail(e);
      else
        w->complete(*state.valueOrNull());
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
  if (bs->live) static_cast<FutureElement<T>*>(bs->element)->settle(std::move(v), err);
}

template <class T>
void FutureElement<T>::performBuild(Ref& ref) {
  state = (version == 0) ? AsyncValue<T>::loading() : state.reloading();
  ++version;
  async::Task<T> task;
  try {
    task = build(ref);
  } catch (...) {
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
  Override overrideWith(Build build) const {
    return {key(), makeDef(std::move(build), def_->options, nullptr)};
  }

  static const AsyncValue<T>& valueOf(detail::Element& e) {
    return static_cast<detail::FutureElement<T>&>(e).state;
  }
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

// ---------------------------------------------------------------------------------------
// Stream provider: AsyncValue<T> of the latest event; loading until the first one.
namespace detail {
template <class T>
struct StreamElement : Element {
  std::function<Stream<T>(Ref&)> build;
  AsyncValue<T> state = AsyncValue<T>::loading();
  async::Subscription subscription;

  void performBuild(Ref& ref) override {
    subscription.cancel();
    state = (version == 0) ? AsyncValue<T>::loading() : state.reloading();
    ++version;
    std::weak_ptr<BuildState> weak = current;
    try {
      Stream<T> s = build(ref);
      subscription = s.listen(
          [weak](T v) {
            auto bs = weak.lock();
            if (!bs || !bs->live) return;
            auto* self = static_cast<StreamElement*>(bs->element);
            self->state = AsyncValue<T>::data(std::move(v));
            self->changed();
          },
          [weak](std::exception_ptr e) {
            auto bs = weak.lock();
            if (!bs || !bs->live) return;
            auto* self = static_cast<StreamElement*>(bs->element);
            self->state = self->state.failed(std::move(e));
            self->changed();
          });
    } catch (...) {
      state = state.failed(std::current_exception());
    }
  }
  void discard() override { subscription.cancel(); }
};
template <class T>
struct StreamDef : DefBase {
  std::function<Stream<T>(Ref&)> build;
  std::unique_ptr<Element> createElement() const override {
    auto e = std::make_unique<StreamElement<T>>();
    e->build = build;
    return e;
  }
};
}  // namespace detail

template <class T>
class StreamProvider : public ProviderBase {
 public:
  using Value = AsyncValue<T>;
  using Build = std::function<Stream<T>(Ref&)>;
  template <class A>
  using FamilyBuild = std::function<Stream<T>(Ref&, const A&)>;

  explicit StreamProvider(Build build, Options options = {}, const void* family = nullptr)
      : ProviderBase(makeDef(std::move(build), std::move(options), family)) {}
  Override overrideWith(Build build) const {
    return {key(), makeDef(std::move(build), def_->options, nullptr)};
  }
  static const AsyncValue<T>& valueOf(detail::Element& e) {
    return static_cast<detail::StreamElement<T>&>(e).state;
  }
  template <class A>
  static Build bindArg(FamilyBuild<A> b, A arg) {
    return [b = std::move(b), arg = std::move(arg)](Ref& r) { return b(r, arg); };
  }

 private:
  static std::shared_ptr<const detail::DefBase> makeDef(Build build, Options options, const void* family) {
    auto d = std::make_shared<detail::StreamDef<T>>();
    d->build = std::move(build);
    d->options = std::move(options);
    d->family = family;
    return d;
  }
};

// ---------------------------------------------------------------------------------------
// State holders. A Notifier publishes immutable states with setState; its provider's
// value is the current state, `provider.notifier()` gives the holder itself. One holder
// lives as long as its provider's element; `build` runs again on every rebuild.
namespace detail {
template <class N>
struct NotifierElement;
}

template <class S>
class Notifier : public std::enable_shared_from_this<Notifier<S>> {
 public:
  using State = S;
  virtual ~Notifier() { alive_.kill(); }
  Notifier() = default;
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  // Throws the build's failure, if it failed.
  const S& state() const {
    if (error_) std::rethrow_exception(error_);
    if (!state_) throw std::logic_error("state holder read before it was built");
    return *state_;
  }

 protected:
  // The initial state; runs on creation and whenever the provider is rebuilt.
  virtual S build() = 0;

  // Publishes a new state. After disposal (see keepAlive) it only changes the object.
  void setState(S next) {
    state_.emplace(std::move(next));
    error_ = nullptr;
    if (!inBuild_ && element_) element_->changed();
  }
  template <class F>
  void update(F&& fn) {
    setState(fn(state()));
  }
  // Valid while the provider lives (inside build and in operations).
  const Ref& ref() const { return ref_; }
  // False once the provider has been disposed. The container then drops the holder, so
  // an operation that awaits either takes a token first and checks it after each
  // co_await (`auto alive = aliveToken(); co_await x; if (!alive) co_return;`), or holds
  // `keepAlive()` across its awaits and checks mounted().
  bool mounted() const noexcept { return element_ != nullptr; }
  async::LivenessToken aliveToken() const { return alive_.token(); }
  std::shared_ptr<void> keepAlive() { return this->shared_from_this(); }

 private:
  template <class>
  friend struct detail::NotifierElement;
  detail::Element* element_ = nullptr;
  Ref ref_;
  std::optional<S> state_;
  std::exception_ptr error_;
  bool inBuild_ = false;
  async::Liveness alive_;
};

namespace detail {
template <class N>
struct NotifierElement : Element {
  using S = typename N::State;
  std::function<std::unique_ptr<N>()> make;
  std::shared_ptr<N> holder;

  void performBuild(Ref& ref) override {
    Notifier<S>* base = nullptr;
    try {
      if (!holder) holder = std::shared_ptr<N>(make());
      base = holder.get();
      base->element_ = this;
      base->ref_ = ref;
      base->inBuild_ = true;
      S s = static_cast<Notifier<S>*>(holder.get())->build();
      base->inBuild_ = false;
      base->state_.emplace(std::move(s));
      base->error_ = nullptr;
    } catch (...) {
      if (base) {
        base->inBuild_ = false;
        base->state_.reset();
        base->error_ = std::current_exception();
      } else {
        makeError = std::current_exception();
      }
    }
    ++version;
  }
  void teardown() override {
    if (!holder) return;
    Notifier<S>* base = holder.get();
    base->element_ = nullptr;
    base->alive_.kill();
    holder.reset();
  }
  N& get() {
    if (!holder) std::rethrow_exception(makeError);
    return *holder;
  }
  std::exception_ptr makeError;
};
template <class N>
struct NotifierDef : DefBase {
  std::function<std::unique_ptr<N>()> make;
  std::unique_ptr<Element> createElement() const override {
    auto e = std::make_unique<NotifierElement<N>>();
    e->make = make;
    return e;
  }
};
}  // namespace detail

// `p.notifier()`: read it to reach the holder's operations.
template <class N>
class NotifierOf : public ProviderBase {
 public:
  explicit NotifierOf(std::shared_ptr<const detail::DefBase> def) : ProviderBase(std::move(def)) {}
  static N& valueOf(detail::Element& e) { return static_cast<detail::NotifierElement<N>&>(e).get(); }
};

template <class N>
class NotifierProvider : public ProviderBase {
 public:
  using Value = typename N::State;
  using Build = std::function<std::unique_ptr<N>()>;
  template <class A>
  using FamilyBuild = std::function<std::unique_ptr<N>(const A&)>;

  explicit NotifierProvider(Options options = {})
    requires std::default_initializable<N>
      : NotifierProvider([] { return std::make_unique<N>(); }, std::move(options)) {}
  explicit NotifierProvider(Build make, Options options = {}, const void* family = nullptr)
      : ProviderBase(makeDef(std::move(make), std::move(options), family)) {}

  NotifierOf<N> notifier() const { return NotifierOf<N>(def_); }
  Override overrideWith(Build make) const { return {key(), makeDef(std::move(make), def_->options, nullptr)}; }

  static const Value& valueOf(detail::Element& e) {
    return static_cast<detail::NotifierElement<N>&>(e).get().state();
  }
  template <class A>
  static Build bindArg(FamilyBuild<A> b, A arg) {
    return [b = std::move(b), arg = std::move(arg)] { return b(arg); };
  }

 private:
  static std::shared_ptr<const detail::DefBase> makeDef(Build make, Options options, const void* family) {
    auto d = std::make_shared<detail::NotifierDef<N>>();
    d->make = std::move(make);
    d->options = std::move(options);
    d->family = family;
    return d;
  }
};

// A holder of one plain value that anybody may set.
template <class T>
class StateController : public Notifier<T> {
 public:
  explicit StateController(std::function<T(const Ref&)> initial) : initial_(std::move(initial)) {}
  void set(T value) { this->setState(std::move(value)); }
  template <class F>
  void update(F&& fn) {
    this->setState(fn(this->state()));
  }

 protected:
  T build() override { return initial_(this->ref()); }

 private:
  std::function<T(const Ref&)> initial_;
};

template <class T>
class StateProvider : public NotifierProvider<StateController<T>> {
 public:
  explicit StateProvider(std::function<T(const Ref&)> initial, Options options = {})
      : NotifierProvider<StateController<T>>(
            [initial = std::move(initial)] { return std::make_unique<StateController<T>>(initial); },
            std::move(options)) {}
};

// ---------------------------------------------------------------------------------------
// Families: one provider per argument. `family(arg)` returns the same provider for equal
// arguments; invalidating the family invalidates every member.
template <class P, class Arg>
class Family {
 public:
  using Build = typename P::template FamilyBuild<Arg>;

  explicit Family(Build build, Options options = {})
      : state_(std::make_shared<State>(State{std::move(build), std::move(options), {}})) {}

  P operator()(const Arg& arg) const {
    auto it = state_->members.find(arg);
    if (it == state_->members.end()) {
      it = state_->members
               .emplace(arg, P(P::template bindArg<Arg>(state_->build, arg), state_->options, state_.get()))
               .first;
    }
    return it->second;
  }
  const void* key() const noexcept { return state_.get(); }

 private:
  struct State {
    Build build;
    Options options;
    std::map<Arg, P> members;
  };
  std::shared_ptr<State> state_;
};

template <class T, class Arg>
using ProviderFamily = Family<Provider<T>, Arg>;
template <class T, class Arg>
using FutureProviderFamily = Family<FutureProvider<T>, Arg>;
template <class T, class Arg>
using StreamProviderFamily = Family<StreamProvider<T>, Arg>;
template <class N, class Arg>
using NotifierProviderFamily = Family<NotifierProvider<N>, Arg>;

template <class P>
concept ProviderLike = std::derived_from<P, ProviderBase> && requires(detail::Element& e) { P::valueOf(e); };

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
