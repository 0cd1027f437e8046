#include <gtest/gtest.h>

#include "app/launch_link.h"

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

}  // namespace
}  // namespace sorvani::app
