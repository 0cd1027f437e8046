/*
 * Pins down the rules of a container that builds provider values on demand, caches them and
 * rebuilds them when something they watched changes. Providers are only descriptions, so the
 * shared ones below can serve many tests: the values live in the Container that a test creates.
 * Changes spread to listeners synchronously, while auto-dispose waits for an idle turn, which is
 * why some tests call drainPending before looking. Asynchronous loads wait on Completers, so a
 * test decides when and in which order they settle.
 */
#include "sorvani/container/container.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sorvani/async/completer.h"
#include "sorvani/async/run.h"

namespace c = sorvani::container;
using c::Container;
using c::Ref;
using sorvani::async::Completer;
using sorvani::async::Task;

namespace {

// Counters the builds below bump, reset per test.
struct Counts {
  int base = 0, doubled = 0, label = 0;
};
// Global because the shared providers below cannot capture a test's locals.
Counts counts;

inline const auto baseProvider = c::StateProvider<int>([](const Ref&) { return 1; }, {"base"});
inline const auto doubledProvider = c::Provider<int>([](Ref& ref) {
  ++counts.doubled;
  return ref.watch(baseProvider) * 2;
});
// Sits between base and label to absorb changes: going from 1 to 3 leaves "odd" as it was, so what
// depends on it need not rebuild.
inline const auto parityProvider = c::Provider<std::string>(
    [](Ref& ref) { return ref.watch(baseProvider) % 2 ? std::string("odd") : std::string("even"); });
inline const auto labelProvider = c::Provider<std::string>([](Ref& ref) {
  ++counts.label;
  return "parity " + ref.watch(parityProvider);
});

class ContainerTest : public ::testing::Test {
 protected:
  void SetUp() override { counts = {}; }
};

TEST_F(ContainerTest, BuildsOnFirstReadCachesAndRebuildsWhenAWatchedProviderChanges) {
  Container ct;
  // Asking whether an entry exists must not build it.
  EXPECT_FALSE(ct.exists(doubledProvider));
  EXPECT_EQ(ct.read(doubledProvider), 2);
  EXPECT_EQ(ct.read(doubledProvider), 2);
  EXPECT_EQ(counts.doubled, 1);

  ct.read(baseProvider.notifier()).set(5);
  EXPECT_EQ(counts.doubled, 1) << "nobody listens: rebuilt lazily";
  // The change only marked the value as outdated; this read rebuilds it as 5 * 2 = 10.
  EXPECT_EQ(ct.read(doubledProvider), 10);
  EXPECT_EQ(counts.doubled, 2);
}

TEST_F(ContainerTest, ListenersSeePreviousAndNextAndRunOnlyOnRealChanges) {
  Container ct;
  std::vector<std::pair<std::string, std::string>> seen;
  // prev is null when there is no earlier value to report.
  auto sub = ct.listen(labelProvider, [&](const std::string* prev, const std::string& next) {
    seen.emplace_back(prev ? *prev : "-", next);
  });
  auto& base = ct.read(baseProvider.notifier());
  base.set(3);  // parity stays "odd": label is not rebuilt and nobody is told
  EXPECT_EQ(counts.label, 1);
  EXPECT_TRUE(seen.empty());
  base.set(4);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::pair<std::string, std::string>{"parity odd", "parity even"}));
  // One build came from listen(), the other from the change to 4; the change to 3 caused none.
  EXPECT_EQ(counts.label, 2);

  sub.cancel();
  base.set(5);
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ContainerTest, FireImmediatelyAndNotifierStatesReachListenersInOrder) {
  Container ct;
  std::vector<int> states;
  auto sub = ct.listen(
      baseProvider, [&](const int* prev, int next) { states.push_back(prev ? *prev * 100 + next : next); }, true);
  ct.read(baseProvider.notifier()).update([](int v) { return v + 1; });
  ct.read(baseProvider.notifier()).set(7);
  EXPECT_EQ(states, (std::vector<int>{1, 102, 207}));
}

TEST_F(ContainerTest, InvalidateDisposesAtOnceAndTheNextReadRecomputes) {
  int builds = 0;
  // Has to outlive the container, whose destruction still runs a dispose callback that writes
  // here.
  std::vector<std::string> log;
  auto p = c::Provider<int>([&](Ref& ref) {
    int n = ++builds;
    // n is captured by value so that a callback names the build that registered it.
    ref.onDispose([&log, n] { log.push_back("dispose " + std::to_string(n)); });
    return n;
  });
  {
    Container ct;
    EXPECT_EQ(ct.read(p), 1);
    ct.invalidate(p);
    EXPECT_EQ(log, (std::vector<std::string>{"dispose 1"}));
    EXPECT_EQ(builds, 1) << "rebuilt on demand";
    EXPECT_EQ(ct.read(p), 2);
    // Unlike invalidate, refresh rebuilds at once: build 2 is disposed and 3 returned.
    EXPECT_EQ(ct.refresh(p), 3);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"dispose 1", "dispose 2", "dispose 3"}))
      << "the container's end disposes the last build";
}

TEST_F(ContainerTest, InvalidatingAListenedProviderRebuildsItAndItsDependentsAtOnce) {
  int dep = 0;
  // Returns a new number on each build, so the dependent sees a real change every time.
  auto source = c::Provider<int>([&](Ref&) { return ++dep; });
  auto view = c::Provider<std::string>([&](Ref& ref) { return "v" + std::to_string(ref.watch(source)); });
  Container ct;
  std::vector<std::string> seen;
  auto sub = ct.listen(view, [&](auto*, const std::string& next) { seen.push_back(next); });
  ct.invalidate(source);
  ct.invalidate(source);
  // "v1" was built by listen() but not reported, since no immediate call was asked for. Each
  // invalidation then rebuilds source and view without a read.
  EXPECT_EQ(seen, (std::vector<std::string>{"v2", "v3"}));
}

TEST_F(ContainerTest, DisposeCallbacksRunBeforeEachRebuildAndAStaleRefRefusesWork) {
  std::vector<std::string> log;
  Ref kept;
  auto p = c::Provider<int>([&](Ref& ref) {
    kept = ref;
    int b = ref.watch(baseProvider);
    ref.onDispose([&log, b] { log.push_back("dispose " + std::to_string(b)); });
    return b;
  });
  Container ct;
  ct.read(p);
  EXPECT_TRUE(kept.mounted());
  // The copy is needed because the rebuild assigns the new build's Ref to kept.
  Ref old = kept;
  ct.read(baseProvider.notifier()).set(2);
  EXPECT_EQ(ct.read(p), 2);
  // Only the build that saw 1 is gone; the one that saw 2 is still live.
  EXPECT_EQ(log, (std::vector<std::string>{"dispose 1"}));
  EXPECT_FALSE(old.mounted());
  // A Ref belongs to one build. Once that build is replaced it throws, although the provider
  // itself has a current value.
  EXPECT_THROW(old.read(baseProvider), c::DisposedRefError);
}

TEST_F(ContainerTest, FamiliesKeepOneEntryPerArgumentAndInvalidateTogether) {
  std::map<std::string, int> builds;
  auto greeting = c::ProviderFamily<std::string, std::string>([&](Ref&, const std::string& who) {
    ++builds[who];
    return "hi " + who;
  });
  Container ct;
  EXPECT_EQ(ct.read(greeting("ana")), "hi ana");
  EXPECT_EQ(ct.read(greeting("ben")), "hi ben");
  EXPECT_EQ(ct.read(greeting(std::string("ana"))), "hi ana");
  // Two calls create separate provider objects; equal arguments have to give equal keys, or the
  // cache would miss.
  EXPECT_EQ(greeting("ana").key(), greeting("ana").key());
  EXPECT_NE(greeting("ana").key(), greeting("ben").key());
  EXPECT_EQ(builds, (std::map<std::string, int>{{"ana", 1}, {"ben", 1}}));

  ct.invalidate(greeting("ben"));
  ct.read(greeting("ana"));
  ct.read(greeting("ben"));
  EXPECT_EQ(builds, (std::map<std::string, int>{{"ana", 1}, {"ben", 2}}));

  // Passing the family itself drops its entries for both arguments: ana goes from 1 to 2 builds,
  // ben from 2 to 3.
  ct.invalidate(greeting);
  ct.read(greeting("ana"));
  ct.read(greeting("ben"));
  EXPECT_EQ(builds, (std::map<std::string, int>{{"ana", 2}, {"ben", 3}}));
}

struct Repo {
  virtual ~Repo() = default;
  virtual std::string name() const = 0;
};
struct FakeRepo : Repo {
  std::string name() const override { return "fake"; }
};
// Has no build function of its own: a container must supply the value as an override, and the text
// here ends up in the error.
inline const auto repoSlot = c::Slot<std::shared_ptr<Repo>>(
    "repoProvider", "the repository must be overridden in the root container of the entry point");
// Watches the slot, so a missing override surfaces from this provider too.
inline const auto repoNameProvider = c::Provider<std::string>([](Ref& ref) { return ref.watch(repoSlot)->name(); });

TEST_F(ContainerTest, SlotsFailLoudlyWithoutTheirOverrideAndServeIt) {
  {
    Container ct;
    try {
      ct.read(repoSlot);
      FAIL() << "a slot without override must throw";
    } catch (const c::MissingOverrideError& e) {
      EXPECT_NE(std::string(e.what()).find("repoProvider"), std::string::npos);
      EXPECT_NE(std::string(e.what()).find("must be overridden"), std::string::npos);
    }
    EXPECT_THROW(ct.read(repoNameProvider), c::MissingOverrideError) << "dependents fail the same way";
  }
  Container ct({repoSlot.overrideWithValue(std::make_shared<FakeRepo>())});
  EXPECT_EQ(ct.read(repoNameProvider), "fake");
  Container other({doubledProvider.overrideWith([](Ref&) { return 42; })});
  EXPECT_EQ(other.read(doubledProvider), 42);
  // The override replaces the build function, so the original never ran.
  EXPECT_EQ(counts.doubled, 0);
}

TEST_F(ContainerTest, ACycleIsReportedInsteadOfRecursingForever) {
  // The provider's function must refer to the provider itself, which does not exist yet. Capturing
  // a shared holder that is filled afterwards solves that.
  auto self = std::make_shared<std::unique_ptr<c::Provider<int>>>();
  *self = std::make_unique<c::Provider<int>>([self](Ref& ref) { return ref.watch(**self) + 1; });
  Container ct;
  EXPECT_THROW(ct.read(**self), c::ProviderCycleError);
  // Breaks the ownership ring of holder, provider, function and holder again, which would
  // otherwise never be freed.
  self->reset();
}

// ---- asynchronous providers ----

struct Loads {
  std::vector<std::shared_ptr<Completer<std::string>>> pending;
  // Starts a load that stays open until the test settles its Completer. The pointer is shared
  // between pending and the coroutine frame, so either side may let go first. The coroutine also
  // uses this object, which is why tests declare Loads before the Container.
  Task<std::string> next() {
    auto cp = std::make_shared<Completer<std::string>>();
    pending.push_back(cp);
    co_return co_await cp->wait();
  }
};

TEST_F(ContainerTest, FutureProviderGoesFromLoadingToDataAndKeepsTheValueWhileReloading) {
  Loads loads;
  auto p = c::FutureProvider<std::string>([&](Ref) { return loads.next(); });
  Container ct;
  std::vector<std::string> states;
  // Renders a state as status, colon, value, then "!" and the error if there is one, for example
  // "settled:one!offline".
  auto describe = [](const c::AsyncValue<std::string>& v) {
    return std::string(v.isLoading() ? "loading" : "settled") + ":" + (v.hasValue() ? *v.valueOrNull() : "") +
           (v.hasError() ? "!" + v.errorMessage() : "");
  };
  auto sub = ct.listen(
      p, [&](auto*, const auto& v) { states.push_back(describe(v)); }, true);
  ASSERT_EQ(loads.pending.size(), 1u);
  loads.pending[0]->complete("one");
  // The provider is listened to, so the next load starts inside this call and pending grows to
  // two.
  ct.invalidate(p);
  ASSERT_EQ(loads.pending.size(), 2u);
  loads.pending[1]->failWith(std::runtime_error("offline"));
  ct.invalidate(p);
  loads.pending[2]->complete("three");
  // "one" survives the reload, the failure and the next reload; the third result replaces it and
  // clears the error.
  EXPECT_EQ(states, (std::vector<std::string>{"loading:", "settled:one", "loading:one", "settled:one!offline",
                                              "loading:one!offline", "settled:three"}));
  // when(): earlier data shows while reloading, an error wins over earlier data
  auto pick = [](const c::AsyncValue<std::string>& v) {
    return v.when([](const std::string& s) { return s; }, [] { return std::string("spinner"); },
                  [](std::exception_ptr) { return std::string("error"); });
  };
  // The spinner is for loading without earlier data only.
  EXPECT_EQ(pick(c::AsyncValue<std::string>::loading()), "spinner");
  EXPECT_EQ(pick(c::AsyncValue<std::string>::data("x").reloading()), "x");
  EXPECT_EQ(pick(c::AsyncValue<std::string>::data("x").failed(std::make_exception_ptr(std::runtime_error("e")))),
            "error");
}

TEST_F(ContainerTest, AResultOfADiscardedLoadIsDroppedAndAwaitersGetTheNewOne) {
  Loads loads;
  auto p = c::FutureProvider<std::string>([&](Ref) { return loads.next(); });
  Container ct;
  // Obtained before the invalidation, so this awaiter was attached to the load that gets
  // discarded.
  auto waiting = ct.future(p);
  ct.invalidate(p);
  // Nobody listens, so invalidating alone starts nothing; this read begins the second load.
  ct.read(p);
  ASSERT_EQ(loads.pending.size(), 2u);
  // The first load finishes late, and its result must not settle the current state.
  loads.pending[0]->complete("stale");
  EXPECT_TRUE(ct.read(p).isLoading());
  loads.pending[1]->complete("fresh");
  EXPECT_EQ(ct.read(p).value(), "fresh");
  // The early awaiter was carried over to the replacement load and never sees "stale".
  EXPECT_EQ(sorvani::async::runUntilDone(std::move(waiting)), "fresh");
  EXPECT_EQ(sorvani::async::runUntilDone(ct.future(p)), "fresh") << "settled: ready at once";
}

TEST_F(ContainerTest, AFutureDependentRebuildsOnReloadNotOnSettle) {
  Loads loads;
  int userBuilds = 0;
  auto token = c::FutureProvider<std::string>([&](Ref) { return loads.next(); });
  // Takes Ref by value: the copy lives in the coroutine frame and stays usable after the await,
  // where a reference might not.
  auto user = c::FutureProvider<std::string>([&](Ref ref) -> Task<std::string> {
    ++userBuilds;
    auto t = co_await ref.future(token);
    co_return "user of " + t;
  });
  Container ct;
  auto sub = ct.listen(user, [](auto*, auto&) {});
  // Resumes the dependent's coroutine within the call, so its value can be read on the next line.
  loads.pending[0]->complete("t1");
  EXPECT_EQ(ct.read(user).value(), "user of t1");
  EXPECT_EQ(userBuilds, 1);
  ct.invalidate(token);
  // Reloading the token restarts the dependent at once, before the new token is there.
  EXPECT_EQ(userBuilds, 2);
  EXPECT_EQ(ct.read(user).value(), "user of t1") << "previous value kept while reloading";
  EXPECT_TRUE(ct.read(user).isLoading());
  loads.pending[1]->complete("t2");
  EXPECT_EQ(ct.read(user).value(), "user of t2");
  // "t2" resumed the second build, which was already waiting; settling did not start a third.
  EXPECT_EQ(userBuilds, 2);
}

TEST_F(ContainerTest, StreamProviderFollowsEventsAndCancelsOnDispose) {
  // Declared outside the scope so that the listener count can still be checked after the container
  // is gone.
  sorvani::async::StreamController<int> events;
  auto p = c::StreamProvider<int>([&](Ref&) { return c::Stream<int>::of(events); });
  {
    Container ct;
    EXPECT_TRUE(ct.read(p).isLoading());
    // The first read already subscribed to the source.
    EXPECT_EQ(events.listenerCount(), 1u);
    events.add(3);
    EXPECT_EQ(ct.read(p).value(), 3);
    events.add(4);
    EXPECT_EQ(ct.read(p).value(), 4);
    ct.invalidate(p);
    // The subscription ends within invalidate, not at the next read.
    EXPECT_EQ(events.listenerCount(), 0u);
    // This read subscribes again and shows the old 4 as earlier data until a new event arrives.
    EXPECT_EQ(ct.read(p).value(), 4);
    EXPECT_TRUE(ct.read(p).isLoading());
    EXPECT_EQ(events.listenerCount(), 1u);
  }
  EXPECT_EQ(events.listenerCount(), 0u);
}

// ---- state holders ----

struct Counter : c::Notifier<int> {
  // Watching base makes a change there run build() again on the same holder, which discards the
  // increments.
  int build() override { return ref().watch(baseProvider) * 10; }
  void increment() { setState(state() + 1); }
  static inline int destroyed = 0;
  ~Counter() override { ++destroyed; }
};
// The second option turns on auto-dispose.
inline const auto counterProvider = c::NotifierProvider<Counter>(c::Options{"counter", true});

TEST_F(ContainerTest, NotifierPublishesStatesRestartsOnWatchedChangeAndAutoDisposes) {
  // A static member, so the fixture's SetUp does not reset it.
  Counter::destroyed = 0;
  Container ct;
  std::vector<int> seen;
  {
    auto sub = ct.listen(
        counterProvider, [&](auto*, int v) { seen.push_back(v); }, true);
    auto& holder = ct.read(counterProvider.notifier());
    holder.increment();
    holder.increment();
    ct.read(baseProvider.notifier()).set(2);
    EXPECT_EQ(&holder, &ct.read(counterProvider.notifier())) << "the same holder builds again";
    sorvani::async::drainPending();
    EXPECT_TRUE(ct.exists(counterProvider)) << "listened: kept";
  }
  // 10 comes from the immediate call (1 * 10), 11 and 12 from the increments, and 20 from the
  // rebuild with base at 2.
  EXPECT_EQ(seen, (std::vector<int>{10, 11, 12, 20}));
  sorvani::async::drainPending();
  EXPECT_FALSE(ct.exists(counterProvider)) << "auto-dispose once nobody listens";
  EXPECT_EQ(Counter::destroyed, 1);
  EXPECT_TRUE(ct.exists(baseProvider)) << "not auto-dispose";
}

struct Saver : c::Notifier<std::string> {
  std::string build() override { return "idle"; }
  // The parameters are copied into the coroutine frame; the pointers refer to locals of the test
  // that must outlive the operation.
  Task<void> save(std::shared_ptr<Completer<void>> reply, bool* sawMounted, bool* tokenAlive) {
    // Keeps the holder object itself in memory across the await, so mounted() can still be called
    // on it. It does not prevent disposal.
    auto keep = keepAlive();
    // Taken before the await, while the holder is still live, so that it can show the disposal
    // afterwards.
    auto alive = aliveToken();
    setState("saving");
    co_await reply->wait();
    *sawMounted = mounted();
    *tokenAlive = static_cast<bool>(alive);
    setState("saved");  // harmless once disposed
  }
};
inline const auto saverProvider = c::NotifierProvider<Saver>(c::Options{"saver", true});

TEST_F(ContainerTest, AHolderDisposedDuringAnOperationSeesItAfterItsAwait) {
  Container ct;
  auto reply = std::make_shared<Completer<void>>();
  // Both start as true, so a false below proves that the coroutine got past its await.
  bool sawMounted = true, tokenAlive = true;
  Task<void> op;
  {
    c::Watcher page(ct, [] {});
    page.watch(saverProvider);
    op = ct.read(saverProvider.notifier()).save(reply, &sawMounted, &tokenAlive);
    // Runs save() up to its await, which is why "saving" can be read right after.
    sorvani::async::spawn(std::move(op));
    EXPECT_EQ(ct.read(saverProvider), "saving");
  }  // the page goes: the holder is disposed on the next idle turn
  sorvani::async::drainPending();
  EXPECT_FALSE(ct.exists(saverProvider));
  // Resumes the operation inside this call, so both flags are written when it returns.
  reply->complete();
  EXPECT_FALSE(sawMounted);
  EXPECT_FALSE(tokenAlive);
  EXPECT_EQ(ct.read(saverProvider), "idle") << "a new holder; the old one published nothing";
}

TEST_F(ContainerTest, AutoDisposeWaitsForAnIdleTurnSoARebuiltWatcherKeepsTheEntry) {
  int builds = 0;
  auto p = c::Provider<int>([&](Ref&) { return ++builds; }, {"ad", true});
  Container ct;
  c::Watcher w(ct, [] {});
  w.beginBuild();
  w.watch(p);
  w.endBuild();
  // Dropping the old watches must not remove the entry at once, or this rebuild would compute the
  // value anew.
  w.beginBuild();  // a rebuild that watches it again
  w.watch(p);
  w.endBuild();
  sorvani::async::drainPending();
  EXPECT_TRUE(ct.exists(p));
  // A build that watches nothing gives up the previous watch, leaving the entry without listeners.
  w.beginBuild();
  w.endBuild();
  sorvani::async::drainPending();
  EXPECT_FALSE(ct.exists(p));
  // The value was built once and kept through the second build of the watcher.
  EXPECT_EQ(builds, 1);
}

TEST_F(ContainerTest, WatcherCallsBackOnEveryChangeOfWhatItWatched) {
  Container ct;
  int changes = 0;
  c::Watcher w(ct, [&] { ++changes; });
  w.beginBuild();
  EXPECT_EQ(w.watch(doubledProvider), 2);
  w.endBuild();
  ct.read(baseProvider.notifier()).set(2);
  EXPECT_EQ(changes, 1);
  // The callback only reports the change; the new value 2 * 2 = 4 is fetched here.
  EXPECT_EQ(w.read(doubledProvider), 4);
  // Ends the subscriptions while the watcher itself lives on, so the next change is not reported.
  w.clear();
  ct.read(baseProvider.notifier()).set(3);
  EXPECT_EQ(changes, 1);
}

TEST_F(ContainerTest, AListenerThatChangesStateIsFollowedThrough) {
  Container ct;
  std::vector<int> doubled;
  auto clamp = ct.listen(baseProvider, [&](auto*, int v) {
    // Changes the provider from within its own notification. The nested change carries 10, which
    // is not above 10, so the chain ends there.
    if (v > 10) ct.read(baseProvider.notifier()).set(10);
  });
  auto sub = ct.listen(doubledProvider, [&](auto*, int v) { doubled.push_back(v); });
  ct.read(baseProvider.notifier()).set(50);
  EXPECT_EQ(ct.read(baseProvider), 10);
  // Only the last value is fixed, 10 * 2 = 20; whether the listener also saw an intermediate 100
  // is left open.
  EXPECT_EQ(doubled.back(), 20);
}

}  // namespace
