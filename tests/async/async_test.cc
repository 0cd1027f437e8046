/*
 * Drives coroutines on the event loop and checks what reaches the awaiting side. A test either
 * hands one coroutine to runUntilDone, which returns its value or rethrows its exception, or
 * starts several with spawn and turns the loop with runUntil until a counter or trace is complete.
 * Short delays stand in for real work. Coroutines write to locals of the test through pointers or
 * references, so a test has to wait for them before it returns.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "sorvani/async/completer.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/mutex.h"
#include "sorvani/async/run.h"
#include "sorvani/async/single_flight.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/timer.h"

using namespace sorvani::async;
using namespace std::chrono_literals;

namespace {
Task<int> answerLater(int v) {
  co_await delay(5ms);
  co_return v;
}
Task<int> failLater() {
  co_await delay(1ms);
  throw std::runtime_error("boom");
}
Task<int> sum() {
  int a = co_await answerLater(20);
  int b = co_await answerLater(22);
  co_return a + b;
}
}  // namespace

TEST(Task, ValuesAndExceptionsTravelThroughAwait) {
  EXPECT_EQ(runUntilDone(sum()), 42);
  EXPECT_THROW(runUntilDone(failLater()), std::runtime_error);
  auto caught = []() -> Task<std::string> {
    try {
      co_await failLater();
    } catch (const std::runtime_error& e) {
      // The text is converted to a std::string while e still exists; co_return is allowed in a
      // handler, co_await is not.
      co_return e.what();
    }
    co_return "";
  };
  EXPECT_EQ(runUntilDone(caught()), "boom");
}

TEST(Task, DeadlineFailsInsteadOfHanging) {
  // Nothing completes this one, so only the 100ms deadline can end the wait.
  Completer<int> never;
  auto wait = [](Completer<int> c) -> Task<int> { co_return co_await c.wait(); };
  EXPECT_THROW(runUntilDone(wait(never), 100ms), DeadlineExceeded);
}

TEST(Completer, ResumesEveryWaiterWithTheSameOutcome) {
  Completer<int> c;
  std::vector<int> got;
  // Captures nothing on purpose: parameters are copied into the coroutine frame, while captures
  // stay in the closure object, which may be gone at resumption.
  auto waiter = [](Completer<int> c, std::vector<int>* got) -> Task<void> { got->push_back(co_await c.wait()); };
  for (int i = 0; i < 3; ++i) spawn(waiter(c, &got));
  EXPECT_TRUE(got.empty());
  c.complete(7);
  // No loop turn lies in between, so the waiters were resumed inside complete().
  EXPECT_EQ(got, (std::vector<int>{7, 7, 7}));
  c.complete(8);  // a second completion is ignored
  // A waiter that arrives after completion still gets the stored 7.
  runUntilDone(waiter(c, &got));
  EXPECT_EQ(got.back(), 7);
}

TEST(SingleFlight, TenCallersShareOneRunAndItsOutcome) {
  for (bool fails : {false, true}) {
    SingleFlight<int> flight;
    int runs = 0;
    int ok = 0, failed = 0;
    auto start = [&]() -> Task<int> {
      ++runs;
      co_await delay(10ms);
      if (fails) throw std::runtime_error("refresh failed");
      co_return 5;
    };
    auto caller = [&]() -> Task<void> {
      try {
        EXPECT_EQ(co_await flight.run(start), 5);
        ++ok;
      } catch (const std::runtime_error&) {
        ++failed;
      }
    };
    for (int i = 0; i < 10; ++i) spawn(caller());
    EXPECT_TRUE(runUntil([&] { return ok + failed == 10; }));
    // The 10ms delay keeps the first run open while the other nine callers arrive.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(fails ? failed : ok, 10);
    EXPECT_FALSE(flight.running());
    // A later caller starts a new run.
    spawn(caller());
    EXPECT_TRUE(runUntil([&] { return ok + failed == 11; }));
    EXPECT_EQ(runs, 2);
  }
}

TEST(Timer, OwnerCancelsAndDestructionCancels) {
  int fired = 0;
  {
    Timer t;
    t.once(5ms, [&] { ++fired; });
  }  // destroyed before it fires
  Timer cancelled;
  cancelled.periodic(2ms, [&] { ++fired; });
  cancelled.cancel();
  runUntilDone(answerLater(0));
  // Longer than both 5ms and 2ms, so a timer still armed would fire within it.
  runUntilDone([]() -> Task<void> { co_await delay(20ms); }());
  EXPECT_EQ(fired, 0);

  Timer periodic;
  periodic.periodic(2ms, [&] {
    // Cancels from within its own callback; the 20ms wait below leaves room for unwanted extra
    // ticks.
    if (++fired == 3) periodic.cancel();
  });
  EXPECT_TRUE(runUntil([&] { return !periodic.active(); }));
  runUntilDone([]() -> Task<void> { co_await delay(20ms); }());
  EXPECT_EQ(fired, 3);
}

TEST(Liveness, TokenDiesWithOwner) {
  LivenessToken token;
  {
    Liveness l;
    token = l.token();
    EXPECT_TRUE(token);
  }
  EXPECT_FALSE(token);
}

TEST(Stream, DeliversInOrderAndStopsAfterCancel) {
  StreamController<int> s;
  std::vector<int> got;
  auto sub = s.listen([&](int v) { got.push_back(v); });
  s.add(1);
  s.add(2);
  sub.cancel();
  s.add(3);
  EXPECT_EQ(got, (std::vector<int>{1, 2}));
  EXPECT_FALSE(s.hasListeners());
}

TEST(SingleFlight, OperationThatNeverSuspendsStillAnswersItsCaller) {
  SingleFlight<int> flight;
  auto immediate = []() -> Task<int> { co_return 9; };
  // The result exists before the caller could suspend, so it must not wait for a wake-up that has
  // already passed.
  EXPECT_EQ(runUntilDone(flight.run(immediate)), 9);
  EXPECT_FALSE(flight.running());
}

TEST(AsyncMutex, HoldersEnterOneAtATimeInArrivalOrder) {
  AsyncMutex mutex;
  std::vector<std::string> trace;
  auto worker = [](AsyncMutex* m, std::vector<std::string>* trace, std::string name) -> Task<void> {
    // The guard lives in the coroutine frame, so the lock stays held across the delay.
    auto guard = co_await m->lock();
    trace->push_back(name + "+");
    co_await delay(2ms);
    trace->push_back(name + "-");
  };
  for (auto name : {"a", "b", "c"}) spawn(worker(&mutex, &trace, name));
  EXPECT_TRUE(runUntil([&] { return trace.size() == 6; }));
  EXPECT_EQ(trace, (std::vector<std::string>{"a+", "a-", "b+", "b-", "c+", "c-"}));
  EXPECT_FALSE(mutex.locked());
}
