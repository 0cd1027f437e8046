/*
 * Turns a function that builds a Stream into a provider whose value is an AsyncValue of the latest
 * event. The provider keeps the function in a shared definition, the definition creates an
 * element, and the element runs the function and listens to the result. Events and errors come
 * back through a weak handle to the build that started them, replace the state and report the
 * change.
 */
#pragma once
// Providers of a stream of values.

#include "sorvani/container/async_value.h"
#include "sorvani/container/element.h"
#include "sorvani/container/stream.h"

namespace sorvani::container {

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
    // Version 0 marks the first build; the increment below sends later builds through reloading()
    // on the state they already had.
    state = (version == 0) ? AsyncValue<T>::loading() : state.reloading();
    ++version;
    // Weak, so the stored callbacks do not keep an ended build alive; once it is gone or not live,
    // late events are dropped.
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
      // A throw from build or from listen becomes a failed state, as a stream error does.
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
  // Keeps this provider's key and options, so only the build function differs.
  Override overrideWith(Build build) const { return {key(), makeDef(std::move(build), def_->options, nullptr)}; }
  static const AsyncValue<T>& valueOf(detail::Element& e) { return static_cast<detail::StreamElement<T>&>(e).state; }
  template <class A>
  static Build bindArg(FamilyBuild<A> b, A arg) {
    // The argument is held by value because the build can run again after bindArg has returned.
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

}  // namespace sorvani::container
