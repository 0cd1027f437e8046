/*
 * Tests calls to plugins and event streams from plugins over an in-process bus. Both directions
 * are deferred: a handler, its answer and its events run on later loop turns, not inside the call
 * that caused them. The tests therefore first assert that nothing has happened, then turn the loop
 * until a condition holds, with five seconds as the limit. Handlers write to locals of the test by
 * reference, so those locals have to outlive the loop turns that may run the handler.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sorvani/async/run.h"
#include "sorvani/async/timer.h"
#include "sorvani/channels/channels.h"

using namespace sorvani;
using channels::Json;
using channels::PluginError;
using channels::PluginUnavailable;
using engine::PluginBus;
using engine::PluginCall;
using engine::PluginCallResponder;
using engine::PluginEventSink;
using namespace std::chrono_literals;

namespace {

// Turns the asynchronous invoke into a blocking call: the loop runs until the answer arrives, and
// a failed call surfaces as an exception here. The temporary PluginChannel lives to the end of the
// full expression and so outlasts the wait.
Json call(PluginBus& m, const std::string& channel, const std::string& method, Json args = nullptr) {
  return async::runUntilDone(channels::PluginChannel(m, channel).invoke(method, std::move(args)), 5s);
}

TEST(PluginChannelTest, UnservedChannelFailsAsMissingPlugin) {
  PluginBus m;
  try {
    call(m, "sorvani/nobody", "speak", Json{{"text", "hallo"}});
    FAIL() << "expected PluginUnavailable";
  } catch (const PluginUnavailable& e) {
    EXPECT_EQ(e.channel, "sorvani/nobody");
    EXPECT_EQ(e.method, "speak");
  }
  // The app's fallback messenger serves nothing either.
  EXPECT_THROW(call(channels::defaultPluginBus(), "sorvani/speech", "listen"), PluginUnavailable);
}

TEST(PluginChannelTest, ServedCallRoundTripsJsonOnTheLoop) {
  PluginBus m;
  bool handled = false;
  m.setPluginCallHandler("sorvani/echo", [&](const PluginCall& c, PluginCallResponder r) {
    handled = true;
    r.success(Json{{"method", c.method}, {"args", c.arguments}});
  });
  // Mixes integer, string, null, floating point, a nested object and a non-ASCII key, so a lossy
  // conversion on either leg would break the comparison below.
  Json args = {{"n", 42}, {"list", {1, "zwei", nullptr, 3.5}}, {"nested", {{"ü", true}}}};

  bool answered = false;
  Json result;
  m.invokeMethod("sorvani/echo", "ping", args, [&](engine::PluginCallOutcome o) {
    // Set before the assertion, because a failing ASSERT_EQ returns from this lambda only; the
    // wait below would otherwise run to its limit.
    answered = true;
    ASSERT_EQ(o.kind, engine::PluginCallOutcome::Kind::Success);
    result = o.result;
  });
  // Neither the plugin nor the answer runs inside the call.
  EXPECT_FALSE(handled);
  EXPECT_FALSE(answered);
  ASSERT_TRUE(async::runUntil([&] { return answered; }, 5s));
  EXPECT_EQ(result, (Json{{"method", "ping"}, {"args", args}}));

  EXPECT_EQ(call(m, "sorvani/echo", "again", 7), (Json{{"method", "again"}, {"args", 7}}));
}

// Every way a plugin can answer, and what the app sees.
TEST(PluginChannelTest, AnswersMapToTypedOutcomes) {
  PluginBus m;
  std::vector<PluginCallResponder> parked;
  // Declared outside the handler because a Timer cancels when destroyed; one local to the handler
  // would be gone before its 10ms passed.
  async::Timer later;
  m.setPluginCallHandler("sorvani/p", [&](const PluginCall& c, PluginCallResponder r) {
    if (c.method == "fail") return r.error("bad_key", "no such key", Json{{"key", "x"}});
    if (c.method == "unknown") return r.notImplemented();
    if (c.method == "drop") return;  // responder destroyed unanswered
    if (c.method == "throw") throw std::runtime_error("plugin broke");
    if (c.method == "later") {
      // The responder has to survive the handler's return, since dropping it unanswered already
      // counts as an answer, as the "drop" case shows.
      auto shared = std::make_shared<PluginCallResponder>(std::move(r));
      later.once(10ms, [shared] { shared->success("late"); });
      return;
    }
    // The byte 0xff cannot occur in valid UTF-8. The literal is split because a hex escape takes
    // in the hex digits that follow, and "b" is one.
    if (c.method == "badUtf8")
      return r.success(
          std::string("a\xff"
                      "b"));
    // Null is a successful answer and must stay distinct from "not implemented".
    r.success(nullptr);
  });

  try {
    call(m, "sorvani/p", "fail");
    FAIL();
  } catch (const PluginError& e) {
    EXPECT_EQ(e.code, "bad_key");
    EXPECT_STREQ(e.what(), "no such key");
    EXPECT_EQ(e.details, (Json{{"key", "x"}}));
  }
  EXPECT_THROW(call(m, "sorvani/p", "unknown"), PluginUnavailable);
  // An unanswered call fails the same way as an unknown method instead of leaving the caller
  // waiting.
  EXPECT_THROW(call(m, "sorvani/p", "drop"), PluginUnavailable);
  try {
    call(m, "sorvani/p", "throw");
    FAIL();
  } catch (const PluginError& e) {
    // The exception does not escape through the loop; it reaches the caller as a PluginError
    // carrying its text.
    EXPECT_STREQ(e.what(), "plugin broke");
  }
  EXPECT_EQ(call(m, "sorvani/p", "later"), "late");
  // Fixes only that a string arrives, not how the invalid byte is represented in it.
  EXPECT_TRUE(call(m, "sorvani/p", "badUtf8").is_string());
  EXPECT_EQ(call(m, "sorvani/p", "ok"), nullptr);

  // A null handler unregisters the channel, so later calls fail as if it had never been served.
  m.setPluginCallHandler("sorvani/p", nullptr);
  EXPECT_FALSE(m.hasMethodHandler("sorvani/p"));
  EXPECT_THROW(call(m, "sorvani/p", "ok"), PluginUnavailable);
}

TEST(PluginEventsTest, EventsArriveInOrderOnTheLoop) {
  PluginBus m;
  PluginEventSink sink;
  int listens = 0;
  int cancels = 0;
  engine::PluginEventHandler h;
  h.onListen = [&](const Json& args, PluginEventSink s) {
    ++listens;
    EXPECT_EQ(args, (Json{{"from", 1}}));
    // Events sent while onListen is still running must reach the listener too.
    for (int i = 1; i <= 3; ++i) s.success(i);
    // Keeps a copy so the test can send after the handler has returned.
    sink = s;
  };
  h.onCancel = [&](const Json&) { ++cancels; };
  m.setPluginEventHandler("sorvani/events", h);

  std::vector<Json> got;
  std::vector<std::string> errors;
  bool done = false;
  channels::PluginEvents ch(m, "sorvani/events");
  auto sub =
      ch.listen([&](const Json& v) { got.push_back(v); }, [&](const PluginError& e) { errors.push_back(e.code); },
                [&] { done = true; }, Json{{"from", 1}});
  EXPECT_EQ(listens, 0);  // opened on the loop, not inside listen()
  ASSERT_TRUE(async::runUntil([&] { return got.size() == 3; }, 5s));

  sink.success("four");
  sink.error("glitch", "a hiccup");
  sink.success(Json{{"five", 5}});
  EXPECT_EQ(got.size(), 3u);  // nothing inside the send either
  // Only values count here: 3 plus "four" and the object make 5. The error was sent before the
  // last value, so in-order delivery means it has arrived as well.
  ASSERT_TRUE(async::runUntil([&] { return got.size() == 5; }, 5s));
  EXPECT_EQ(got, (std::vector<Json>{1, 2, 3, "four", Json{{"five", 5}}}));
  EXPECT_EQ(errors, std::vector<std::string>{"glitch"});

  sink.endOfStream();
  ASSERT_TRUE(async::runUntil([&] { return done; }, 5s));
  EXPECT_EQ(listens, 1);
}

TEST(PluginEventsTest, ListenersShareOneStreamAndCancelStopsDelivery) {
  PluginBus m;
  PluginEventSink sink;
  int listens = 0;
  int cancels = 0;
  // The handler is filled in order: onListen first, then onCancel.
  m.setPluginEventHandler("sorvani/shared", {[&](const Json&, PluginEventSink s) { ++listens, sink = s; },
                                             [&](const Json&) { ++cancels; }});
  channels::PluginEvents ch(m, "sorvani/shared");
  std::vector<Json> a, b;
  auto subA = ch.listen([&](const Json& v) { a.push_back(v); });
  auto subB = ch.listen([&](const Json& v) { b.push_back(v); });
  // The sink tests false until onListen has stored a live one, so this waits for the stream to
  // open.
  ASSERT_TRUE(async::runUntil([&] { return static_cast<bool>(sink); }, 5s));
  sink.success(1);
  ASSERT_TRUE(async::runUntil([&] { return a.size() == 1 && b.size() == 1; }, 5s));

  subA.cancel();
  sink.success(2);
  ASSERT_TRUE(async::runUntil([&] { return b.size() == 2; }, 5s));
  EXPECT_EQ(a.size(), 1u);
  // One listener remains, so the plugin must not be told to stop yet.
  EXPECT_EQ(cancels, 0);

  subB.cancel();
  sink.success(3);  // nobody listens: dropped
  ASSERT_TRUE(async::runUntil([&] { return cancels == 1; }, 5s));
  // Gives a wrongly queued 3 the chance to arrive before the sizes are checked.
  async::drainPending();
  EXPECT_EQ(b.size(), 2u);
  EXPECT_EQ(listens, 1);

  // Listening again opens a new stream; the old sink stays quiet.
  PluginEventSink old = sink;
  std::vector<Json> c;
  auto subC = ch.listen([&](const Json& v) { c.push_back(v); });
  ASSERT_TRUE(async::runUntil([&] { return listens == 2; }, 5s));
  old.success("stale");
  sink.success("fresh");
  ASSERT_TRUE(async::runUntil([&] { return !c.empty(); }, 5s));
  async::drainPending();
  // "stale" was sent first, so it would stand ahead of "fresh" if the old sink were still
  // connected.
  EXPECT_EQ(c, std::vector<Json>{"fresh"});
}

TEST(PluginEventsTest, UnservedStreamReportsMissingPlugin) {
  PluginBus m;
  std::string code;
  channels::PluginEvents ch(m, "sorvani/camera/frames");
  auto sub = ch.listen([](const Json&) { ADD_FAILURE() << "no events expected"; },
                       [&](const PluginError& e) { code = e.code; });
  // A missing plugin is reported through the error callback on a loop turn; listen() itself
  // returns a subscription as usual.
  ASSERT_TRUE(async::runUntil([&] { return !code.empty(); }, 5s));
  EXPECT_EQ(code, "missing_plugin");
}

TEST(PluginEventsTest, SubscriptionMayOutliveThePluginBus) {
  async::Subscription sub;
  {
    PluginBus m;
    m.setPluginEventHandler("sorvani/x", {[](const Json&, PluginEventSink s) { s.success(1); }, nullptr});
    // The PluginEvents object is a temporary that ends with this statement; only the subscription
    // is kept.
    sub = channels::PluginEvents(m, "sorvani/x").listen([](const Json&) {});
    // Lets the stream open, so the bus is destroyed while a subscription is active.
    async::drainPending();
  }
  sub.cancel();  // must not touch the destroyed messenger
  async::drainPending();
}

}  // namespace
