// The session stream's delivery rules that every module relies on when it subscribes.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/storage/session/app_container.h"
#include "app/storage/session/session_events.h"

using namespace sorvani;
using namespace sorvani::app;

namespace {

// Checks what a session event stream promises its subscribers: who is called when the list changes
// during delivery, when a new user id counts as a change, and which container's stream is in use.
// The tests subscribe recording handlers, publish through ended() or established(), then compare
// what was recorded.
TEST(SessionEvents, SubscribersChangedDuringDeliveryWaitForTheNextEvent) {
  SessionEvents events;
  std::vector<std::string> log;
  // Declared ahead of the handlers because the first one captures both by reference, and second is
  // only assigned after that handler is subscribed.
  async::Subscription late, second;
  auto first = events.subscribe([&](const SessionEvent&) {
    log.push_back("first");
    second.cancel();  // removed before its turn: not run for this event
    // The guard keeps the second event from subscribing again; late misses the event that added it
    // and then runs last, after fourth.
    if (!late.active()) late = events.subscribe([&](const SessionEvent&) { log.push_back("late"); });
  });
  second = events.subscribe([&](const SessionEvent&) { log.push_back("second"); });
  // The exception must neither reach the caller of ended() nor keep fourth from running.
  auto third = events.subscribe([&](const SessionEvent&) { throw std::runtime_error("a failing module"); });
  auto fourth = events.subscribe([&](const SessionEvent&) { log.push_back("fourth"); });

  events.ended(SessionEndReason::signedOut);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "fourth"}));
  log.clear();
  events.ended(SessionEndReason::revoked);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "fourth", "late"}));
}

TEST(SessionEvents, UserChangedOnlyWhenAKnownLearnerIsFollowedByAnother) {
  // The empty id neither reports a change nor forgets the learner: u1, empty, u2 is a change at
  // u2, while u2, empty, u2 is none.
  struct Step {
    const char* userId;
    bool changed;
  } steps[] = {{"u1", false}, {"u1", false}, {"", false}, {"u2", true}, {"", false}, {"u2", false}, {"u1", true}};
  SessionEvents events;
  int changes = 0;
  std::string lastChangedTo;
  auto sub = events.subscribe([&](const SessionEvent& e) {
    if (e.kind != SessionEventKind::userChanged) return;
    ++changes;
    lastChangedTo = e.userId;
  });
  int i = 0;
  for (const auto& s : steps) {
    int before = changes;
    events.established(s.userId);
    EXPECT_EQ(changes - before, s.changed ? 1 : 0) << "step " << i;
    if (s.changed) {
      EXPECT_EQ(lastChangedTo, s.userId) << "step " << i;
    }
    ++i;
  }
}

TEST(SessionEvents, EachContainerHasItsOwnStreamAndTheBoundOneIsTheAppsUntilReleased) {
  container::Container a, b;
  EXPECT_NE(a.read(sessionEventsProvider), b.read(sessionEventsProvider));
  EXPECT_EQ(a.read(sessionEventsProvider), a.read(sessionEventsProvider));
  auto* before = &appContainer();
  {
    AppContainerBinding bindA(a);
    EXPECT_EQ(&appContainer(), &a);
    {
      AppContainerBinding bindB(b);
      EXPECT_EQ(&appContainer(), &b);
    }
    // Bindings nest: releasing the inner one brings back a, not the container that was current at
    // the start.
    EXPECT_EQ(&appContainer(), &a);
  }
  EXPECT_EQ(&appContainer(), before);
}

}  // namespace
