// With a data directory the dev back end keeps accounts, sessions and tokens across a
// restart, as a real server does: a learner signed in before stays signed in after.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "support/dev_backend.h"

namespace sorvani::testing {
namespace {

namespace fs = std::filesystem;

TEST(DevBackendState, AccountsAndSessionsSurviveARestartWithADataDirectory) {
  const fs::path dir = fs::temp_directory_path() / ("dev-backend-" + std::to_string(std::random_device{}()));
  std::string access;
  {
    DevBackend first({"--data-dir", dir.string()});
    auto reg = first.request(
        "POST", "/api/auth/register",
        {{"firstName", "Ina"}, {"lastName", "Iser"}, {"email", "ina@sorvani.test"}, {"password", "Ina2024!x"}});
    ASSERT_EQ(reg.status, 201);
    const auto token = first.get("/__dev/auth/tokens?email=ina@sorvani.test")["verificationToken"].get<std::string>();
    auto verified = first.request("POST", "/api/auth/verify-email", {{"token", token}, {"deviceId", "d1"}});
    ASSERT_EQ(verified.status, 200) << verified.body.dump();
    access = verified.body["accessToken"].get<std::string>();
  }
  ASSERT_TRUE(fs::exists(dir / "accounts.json"));

  DevBackend second({"--data-dir", dir.string()});
  auto who = second.request("GET", "/__dev/whoami", nullptr, {{"Authorization", "Bearer " + access}});
  EXPECT_EQ(who.status, 200) << who.body.dump();
  auto login = second.request("POST", "/api/auth/login",
                              {{"email", "ina@sorvani.test"}, {"password", "Ina2024!x"}, {"deviceId", "d1"}});
  EXPECT_EQ(login.status, 200) << login.body.dump();

  // Without the directory nothing is kept.
  DevBackend memory;
  EXPECT_EQ(memory
                .request("POST", "/api/auth/login",
                         {{"email", "ina@sorvani.test"}, {"password", "Ina2024!x"}, {"deviceId", "d1"}})
                .status,
            401);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sorvani::testing
