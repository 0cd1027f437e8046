/*
 * Builds a value synchronously and keeps either it or the exception the build threw, which readers
 * get rethrown. The version moves only when the outcome counts as a change, and a slot is the same
 * provider with a build that throws.
 */
#pragma once
// Plain value providers and slots the root must fill.

#include "sorvani/container/element.h"

namespace sorvani::container {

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
      // An equal result returns before the version is bumped and leaves the stored object in
      // place. Building "u1", "u1", a throw, then "u1" gives versions 1, 1, 2, 3: the failure
      // cleared the value, so the last "u1" counts as a change. A type without == counts as
      // changed on every successful build.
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
  // Needs a finished performBuild, which leaves either value or error set.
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
    // The captured value is copied out on each build, so the override can be built repeatedly.
    return overrideWith([value = std::move(value)](Ref&) { return value; });
  }
  Override overrideWith(Build build) const { return {key(), makeDef(std::move(build), def_->options, nullptr)}; }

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
  // The throw is caught by performBuild and surfaces on read, as "name: message". An override
  // replaces this whole definition, so the throwing build then never runs.
  Slot(std::string name, std::string message)
      : Provider<T>([name, message](Ref&) -> T { throw MissingOverrideError(name + ": " + message); },
                    Options{name, false}) {}
};

}  // namespace sorvani::container
