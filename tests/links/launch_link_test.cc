#include <gtest/gtest.h>

#include "app/launch_link.h"
#include "sorvani/async/run.h"
#include "sorvani/router/router.h"

namespace sorvani::app {
namespace {

TEST(LaunchLink, OpensOnlyTheVerificationAndResetRoutes) {
  struct Case {
    const char* argument;
    std::optional<std::string> route;
  };
  const Case cases[] = {
      {"zarn://verify-email?token=abc", "/verify-email?token=abc"},
      {"zarn:/verify-email?token=abc", "/verify-email?token=abc"},
      {"ZARN://verify-email/?token=abc", "/verify-email?token=abc"},
      {"http://127.0.0.1:8787/verify-email?token=abc", "/verify-email?token=abc"},
      {"https://app.sorvani.app/de/verify-email?token=a%2Bb%26c", "/verify-email?token=a%2Bb%26c"},
      {"/verify-email?token=abc&next=/home", "/verify-email?token=abc"},  // extras are dropped
      {"zarn://verify-email", "/verify-email"},
      {"zarn://verify-email?token=", "/verify-email"},
      {"zarn://reset-password?token=xyz", "/reset-password"},
      {"https://app.sorvani.app/reset-password", "/reset-password"},
      // Nothing else opens from outside.
      // Room join links: only a valid room id, normalised, reaches the join page.
      {"zarn://speaking-peer/join?roomId=C89BE56D-D3F7-4B70-BFDB-A70707B2C0ED",
       "/speaking-peer/join?roomId=c89be56d-d3f7-4b70-bfdb-a70707b2c0ed"},
      {"https://app.sorvani.app/de/speaking-peer/join?roomId=c89be56d-d3f7-4b70-bfdb-a70707b2c0ed&role=host",
       "/speaking-peer/join?roomId=c89be56d-d3f7-4b70-bfdb-a70707b2c0ed"},
      {"zarn://speaking-peer/join?roomId=../../reglages", std::nullopt},
      {"zarn://home", std::nullopt},
      {"zarn://reglages/change-password", std::nullopt},
      {"zarn://verify-email-now?token=a", std::nullopt},
      {"https://evil.example/verify-email.html?token=a", std::nullopt},
      {"file:///verify-email?token=a", std::nullopt},
      {"--verbose", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(routeOfLaunchLink(c.argument), c.route) << c.argument;
}

TEST(LaunchLink, TheFirstLinkAmongTheArgumentsWins) {
  EXPECT_EQ(launchRoute({"--x", "zarn://home", "zarn://verify-email?token=1", "zarn://reset-password"}),
            "/verify-email?token=1");
  EXPECT_EQ(launchRoute({}), std::nullopt);
}

router::GoRoute page(std::string path, std::string name) {
  router::GoRoute r;
  r.path = std::move(path);
  r.name = std::move(name);
  r.builder = [](const router::RouteState&) {
    return router::Page{std::nullopt, [] { return static_cast<Gtk::Widget*>(nullptr); }};
  };
  return r;
}

// A link handed to the running app while the learner works waits for the learner to leave.
TEST(HandedOverLink, WaitsWhileAPageHoldsWorkAndOpensOnceTheLearnerLeavesIt) {
  router::RouterConfig config;
  config.initialLocation = "/home";
  for (auto [path, name] : {std::pair{"/home", "home"},
                            {"/writing/config", "writingConfig"},
                            {"/writing/exercise", "writingExercise"},
                            {"/exam-day/block", "examDayBlock"},
                            {"/verify-email", "verifyEmail"},
                            {"/reset-password", "resetPassword"}})
    config.routes.push_back(page(path, name));
  router::Router r(config);
  r.start();
  auto settle = [&] { ASSERT_TRUE(async::runUntil([&] { return !r.navigating(); })); };
  settle();
  int held = 0;
  auto hand = [&](std::string route) { followHandedOverLink(r, std::move(route), [&] { ++held; }); };

  // Nothing at stake: the link opens at once.
  hand("/reset-password");
  settle();
  EXPECT_EQ(r.location(), "/reset-password");
  EXPECT_EQ(held, 0);

  for (const char* work : {"/writing/exercise?timed=true&type=1", "/exam-day/block"}) {
    SCOPED_TRACE(work);
    r.go(work);
    settle();
    hand("/verify-email?token=old");
    hand("/verify-email?token=new");  // the newer link takes the older one's place
    settle();
    EXPECT_EQ(r.location(), work);
    EXPECT_EQ(held, 2);
    held = 0;
    // Moving between pages that hold work keeps it waiting; leaving them opens the newest link.
    r.go("/exam-day/block");
    settle();
    EXPECT_EQ(r.location(), "/exam-day/block");
    r.go("/writing/config");
    settle();
    EXPECT_EQ(r.location(), "/verify-email?token=new");
    // Followed once: it does not come back after the next navigation.
    r.go("/home");
    settle();
    EXPECT_EQ(r.location(), "/home");
  }
}

}  // namespace
}  // namespace sorvani::app
