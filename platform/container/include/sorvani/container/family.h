/*
 * Hands out providers on demand from one shared build function, caching each by its argument.
 * Copies of a family share that cache, and the cache's address doubles as the tag stamped on its
 * members and passed to the container for family-wide invalidation.
 */
#pragma once
// One provider per argument.

#include "sorvani/container/future_provider.h"
#include "sorvani/container/notifier.h"
#include "sorvani/container/provider.h"
#include "sorvani/container/stream_provider.h"

namespace sorvani::container {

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
    // Arg needs operator<, since std::map takes two arguments as equal when neither orders before
    // the other.
    auto it = state_->members.find(arg);
    if (it == state_->members.end()) {
      // The argument is copied into the member's build. Members are kept as long as the state, so
      // an argument keeps the same provider key.
      it = state_->members.emplace(arg, P(P::template bindArg<Arg>(state_->build, arg), state_->options, state_.get()))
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

}  // namespace sorvani::container
