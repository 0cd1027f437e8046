// The sign-in guard, the onboarding step and PostAuthReturn, as tables.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/ui/router/app_router.h"
#include "app/ui/router/zr_router_guards.h"
#include "sorvani/async/run.h"

using namespace sorvani;
using namespace sorvani::app;

namespace {

// Runs the sign-in rules as a table and then again inside a real router. Each row feeds a fake
// session and onboarding answer through an overridden provider into getAuthRedirect, and compares
// the redirect that comes back, where nullopt means the location stands. Further tests cover a
// session reader that throws, the helpers behind the guard and the cleaning of return paths. The
// last test builds the app's own router config over the same overrides, so there a redirect is
// followed until it settles, while the table sees a single decision.
struct GuardCase {
  bool signedIn;
  bool seen;
  const char* path;
  std::optional<std::string> expected;
};

// googletest prints a failing row through this operator, for example as "out seen /home". It finds
// it by argument lookup, so it has to stay in the namespace of GuardCase.
std::ostream& operator<<(std::ostream& os, const GuardCase& c) {
  return os << (c.signedIn ? "in " : "out ") << (c.seen ? "seen " : "unseen ") << c.path;
}

std::optional<std::string> none() { return std::nullopt; }

class GuardTable : public ::testing::TestWithParam<GuardCase> {};

TEST_P(GuardTable, DecidesByPathSessionAndOnboarding) {
  const auto& c = GetParam();
  // The two readers have the same type, so swapping them would still compile: the first answers
  // for the session, the second for onboarding. Capturing c by value gives each reader its own
  // copy of the row.
  container::Container cont({routerSessionReadersProvider.overrideWithValue(
      {[c](container::Container&) -> async::Task<bool> { co_return c.signedIn; },
       [c](container::Container&) -> async::Task<bool> { co_return c.seen; }})});
  router::RouteState s;
  auto loc = router::Location::parse(c.path);
  // The state carries both forms, as in a real navigation: uri is the row's text with its query,
  // path is the parsed part alone.
  s.uri = c.path;
  s.path = loc.path;
  auto got = async::runUntilDone(ZrRouterGuards::getAuthRedirect(&cont, s));
  EXPECT_EQ(got, c.expected);
}

// Near misses pin where a prefix ends: signed out, /speaking is protected but /speakingx stays,
// and /exams/day is rewritten but /exams/dayx is not. The first row is signed out and still gets
// /exam-day/attempt/x rather than "/", which shows that the rewrite comes before the session
// check.
INSTANTIATE_TEST_SUITE_P(
    Rows, GuardTable,
    ::testing::Values(
        // The old exam-day paths are rewritten first, without their query.
        GuardCase{false, true, "/exams/day/attempt/x?y=1", "/exam-day/attempt/x"},
        GuardCase{true, true, "/exams/day", "/exam-day"}, GuardCase{true, true, "/exams/dayx", none()},
        // Account settings need a session.
        GuardCase{false, true, "/reglages/profile", "/"}, GuardCase{false, true, "/reglages/change-password", "/"},
        GuardCase{true, true, "/reglages/profile", none()},
        // The join page deals with sign-in itself.
        GuardCase{false, false, "/speaking-peer/join", none()},
        GuardCase{false, true, "/speaking-peer/join?roomId=abc", none()},
        GuardCase{false, true, "/speaking-peer/lobby", "/"}, GuardCase{false, true, "/speaking-peer-x", none()},
        // Onboarding.
        GuardCase{true, false, "/app-intro", "/home"}, GuardCase{false, false, "/", "/app-intro"},
        GuardCase{false, false, "/login", none()}, GuardCase{false, true, "/app-intro", "/"},
        GuardCase{false, true, "/", none()}, GuardCase{false, false, "/app-intro", none()},
        // Signed in: the public pages lead home.
        GuardCase{true, true, "/", "/home"}, GuardCase{true, false, "/", "/home"},
        GuardCase{true, true, "/login", "/home"}, GuardCase{true, true, "/verify-email?token=t", "/home"},
        GuardCase{true, true, "/forgot-password", "/home"}, GuardCase{true, true, "/reset-password", "/home"},
        GuardCase{true, true, "/register", "/home"}, GuardCase{true, true, "/home", none()},
        // Signed out: every protected prefix leads to the welcome page, open paths stay.
        GuardCase{false, true, "/home", "/"}, GuardCase{false, true, "/ueben", "/"},
        GuardCase{false, true, "/listening/config", "/"}, GuardCase{false, true, "/speaking", "/"},
        GuardCase{false, true, "/speaking-peer", "/"}, GuardCase{false, true, "/vessa", "/"},
        GuardCase{false, true, "/reading/result", "/"}, GuardCase{false, true, "/writing", "/"},
        GuardCase{false, true, "/sprachbausteine/exercise", "/"}, GuardCase{false, true, "/reglages", "/"},
        GuardCase{false, true, "/exams/horen/1/config", "/"}, GuardCase{false, true, "/exam-day/notifications", "/"},
        GuardCase{false, true, "/prep-tips/lesen/1", "/"}, GuardCase{false, true, "/speakingx", none()},
        GuardCase{false, true, "/vocab/quiz", none()}, GuardCase{false, true, "/grammar-daily", none()},
        GuardCase{false, true, "/enrich", none()}, GuardCase{false, true, "/grammar-exam", none()},
        GuardCase{false, true, "/no/such/page", none()}, GuardCase{false, true, "/login", none()}));

TEST(Guard, ASessionThatCannotBeReadCountsAsSignedOut) {
  container::Container cont({routerSessionReadersProvider.overrideWithValue(
      {[](container::Container&) -> async::Task<bool> {
         // The co_return below is never reached, but it makes the lambda a coroutine. Without it
         // the throw would happen in the plain call, not inside the task that the guard awaits.
         throw std::runtime_error("keyring locked");
         co_return true;
       },
       [](container::Container&) -> async::Task<bool> { co_return true; }})});
  router::RouteState s;
  s.path = "/home";
  // With onboarding seen, "/" can only come from the signed-out rule; a session taken as valid
  // would give no redirect for /home.
  EXPECT_EQ(async::runUntilDone(ZrRouterGuards::getAuthRedirect(&cont, s)), std::optional<std::string>("/"));
  {
    // Without readers at all: signed out and not seen.
    container::Container cont;
    // The root path tells the defaults apart. By the table, signed in would give /home and signed
    // out but seen would give nothing, so /app-intro proves both readers default to false.
    s.path = "/";
    EXPECT_EQ(async::runUntilDone(ZrRouterGuards::getAuthRedirect(&cont, s)), std::optional<std::string>("/app-intro"));
  }
}

TEST(Guard, HelperRules) {
  EXPECT_TRUE(ZrRouterGuards::isSettingsAccountRoute("/reglages/profile"));
  // The account check matches whole paths, so a deeper path is not an account route.
  EXPECT_FALSE(ZrRouterGuards::isSettingsAccountRoute("/reglages/profile/x"));
  EXPECT_EQ(ZrRouterGuards::accountRouteRedirect(false, "/reglages/change-password"), std::optional<std::string>("/"));
  EXPECT_EQ(ZrRouterGuards::accountRouteRedirect(true, "/reglages/change-password"), std::nullopt);
  // Nullopt here means only that the onboarding step has no say. The whole guard still sends a
  // signed-out /home to "/", as the table shows.
  EXPECT_EQ(resolveAppPurposeOnboardingRedirect(false, true, "/home"), std::nullopt);
}

TEST(PostAuthReturnTest, SanitizeKeepsOnlyPeerRoomPaths) {
  struct Case {
    const char* in;
    std::optional<std::string> out;
  };
  // Surrounding blanks are trimmed, and query and fragment survive. What is left must start with
  // one slash and have speaking-peer as its complete first segment, so //speaking-peer and
  // /speaking-peerx both fail. The broken escape %zz rejects the path even though its prefix fits.
  for (const auto& c :
       {Case{"  /speaking-peer/host  ", "/speaking-peer/host"}, Case{"//speaking-peer", std::nullopt},
        Case{"/home", std::nullopt}, Case{"/speaking-peerx", std::nullopt},
        Case{"/speaking-peer/call?sessionId=1", "/speaking-peer/call?sessionId=1"},
        Case{"/speaking-peer", "/speaking-peer"},
        Case{"/speaking-peer/join/x?roomId=a#f", "/speaking-peer/join/x?roomId=a#f"},
        Case{"speaking-peer/join", std::nullopt}, Case{"https://evil.example/speaking-peer", std::nullopt},
        Case{"   ", std::nullopt}, Case{"/speaking-peer/%zz", std::nullopt}}) {
    EXPECT_EQ(PostAuthReturn::sanitize(c.in), c.out) << c.in;
  }
}

TEST(PostAuthReturnTest, OnboardingLocationEncodesTheReturnPath) {
  // The return path travels as one query value, so its own slashes, question mark and equals sign
  // are escaped; otherwise they would mix with the outer location.
  EXPECT_EQ(PostAuthReturn::onboardingLocation("/speaking-peer/join?roomId=abc"),
            "/?returnTo=%2Fspeaking-peer%2Fjoin%3FroomId%3Dabc");
  // A path that sanitize refuses is replaced by the join page instead of being passed on.
  EXPECT_EQ(PostAuthReturn::onboardingLocation("/home"), "/?returnTo=%2Fspeaking-peer%2Fjoin");
  // The é becomes its two UTF-8 bytes, C3 and A9, and the blank becomes %20 rather than a plus
  // sign, while brackets and the exclamation mark stay.
  EXPECT_EQ(PostAuthReturn::onboardingLocation("/speaking-peer/call?partnerName=Zoé (x)!"),
            "/?returnTo=%2Fspeaking-peer%2Fcall%3FpartnerName%3DZo%C3%A9%20(x)!");
}

// The guard inside the app's router: start-up and redirect-only routes.
TEST(GuardInRouter, StartUpAndRedirectOnlyRoutes) {
  struct Case {
    bool signedIn, seen;
    const char* go;
    const char* lands;
  };
  // Here redirects chain. Signed out, /exams/day/attempt/x?y=1 first becomes /exam-day/attempt/x,
  // the guard then judges that path too, and the protected prefix leads on to "/". Signed in, the
  // second pass lets it stand.
  for (const auto& c :
       {Case{true, true, "/", "/home"}, Case{false, false, "/", "/app-intro"}, Case{false, true, "/", "/"},
        Case{false, true, "/mock-exams", "/"}, Case{true, true, "/mock-exams", "/exams"},
        Case{false, true, "/speaking/vessa-live", "/"}, Case{true, true, "/speaking/vessa-live", "/vessa"},
        Case{false, true, "/exams/day/attempt/x?y=1", "/"},
        Case{true, true, "/exams/day/attempt/x?y=1", "/exam-day/attempt/x"}}) {
    container::Container cont({routerSessionReadersProvider.overrideWithValue(
        {[c](container::Container&) -> async::Task<bool> { co_return c.signedIn; },
         [c](container::Container&) -> async::Task<bool> { co_return c.seen; }})});
    // The config is built with a pointer to cont, so cont is declared first and outlives the
    // router.
    router::Router r(buildAppRouterConfig(&cont));
    r.go(c.go);
    ASSERT_TRUE(async::runUntil([&] { return !r.navigating(); }));
    EXPECT_EQ(r.location(), c.lands) << c.go;
  }
}

}  // namespace
