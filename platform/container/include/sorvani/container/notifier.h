#pragma once
// State holders and their providers.

#include "sorvani/container/element.h"

namespace sorvani::container {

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

  explicit NotifierProvider(Options options = {}) requires std::default_initializable<N>
      : NotifierProvider([] { return std::make_unique<N>(); }, std::move(options)) {}
  explicit NotifierProvider(Build make, Options options = {}, const void* family = nullptr)
      : ProviderBase(makeDef(std::move(make), std::move(options), family)) {}

  NotifierOf<N> notifier() const { return NotifierOf<N>(def_); }
  Override overrideWith(Build make) const { return {key(), makeDef(std::move(make), def_->options, nullptr)}; }

  static const Value& valueOf(detail::Element& e) { return static_cast<detail::NotifierElement<N>&>(e).get().state(); }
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

}  // namespace sorvani::container
