// Links opened while the app runs, as the desktop opens them (the desktop entry's Exec line
// with the link for %u): the start hands the link to the running app and ends, the link's
// page opens in the running window, and nothing the running app stored is lost.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {
namespace {

namespace fs = std::filesystem;

// The app's processes: this test's children whose HOME is the app's own home directory.
std::vector<pid_t> appProcesses(const fs::path& home) {
  std::vector<pid_t> out;
  const std::string want = "HOME=" + home.string();
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const auto name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream statFile(it->path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), {});
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid != ::getpid() || state == "Z") continue;
    std::ifstream envFile(it->path() / "environ", std::ios::binary);
    std::string env((std::istreambuf_iterator<char>(envFile)), {});
    std::istringstream vars(env);
    for (std::string v; std::getline(vars, v, '\0');)
      if (v == want) out.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return out;
}

// The keys of the app's preference file as it is on disk now.
std::set<std::string> storedKeys(const RealApp& app) {
  std::ifstream in(app.home() / ".local/share/sorvani/preferences.json");
  auto j = nlohmann::json::parse(in, nullptr, false);
  std::set<std::string> keys;
  if (j.is_object())
    for (auto& [k, v] : j.items()) keys.insert(k);
  return keys;
}

std::vector<std::string> missing(const std::set<std::string>& want, const std::set<std::string>& have) {
  std::vector<std::string> out;
  for (const auto& k : want)
    if (!have.count(k)) out.push_back(k);
  return out;
}

class LinksE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend = new DevBackend(); }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }
  void SetUp() override { backend->reset(); }
  static inline DevBackend* backend = nullptr;
};

TEST_F(LinksE2eTest, AResetOrVerificationLinkOpenedWhileTheAppRunsOpensInItsWindow) {
  auto r = backend->request("POST", "/api/auth/register",
                            {{"firstName", "Kira"},
                             {"lastName", "Keller"},
                             {"email", "kira@sorvani.test"},
                             {"password", "Kira2024!"},
                             {"level", "B1"}});
  ASSERT_EQ(r.status, 201);
  const auto token = backend->get("/__dev/auth/tokens?email=kira@sorvani.test")["verificationToken"].get<std::string>();

  auto app = startApp(*backend, Start::signedOut);
  ASSERT_EQ(appProcesses(app->home()).size(), 1u);
  EXPECT_EQ(app->openLink("zarn://reset-password"), 0);
  ASSERT_TRUE(app->waitRoute("/reset-password"));
  EXPECT_EQ(appProcesses(app->home()).size(), 1u);

  // The mailed link verifies the new learner and signs her in, in the same window.
  EXPECT_EQ(app->openLink("zarn://verify-email?token=" + token), 0);
  ASSERT_TRUE(app->waitRoute("/home", 20s));
  EXPECT_EQ(backend->requests("/api/auth/verify-email").size(), 1u);
  EXPECT_EQ(appProcesses(app->home()).size(), 1u);
}

TEST_F(LinksE2eTest, LinksOpenedAgainAndAgainWhileTheLearnerWorksLoseNothingStored) {
  auto app = startApp(*backend, Start::signedIn);
  app->waitStill();
  std::set<std::string> stored;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // The learner moves on (the pages store what they keep), then a link comes in.
    app->click("zr-sidebar-item-" + std::to_string(1 + round));
    app->waitStill();
    ASSERT_TRUE(app->waitFor([&](const AppState&) { return missing(stored, storedKeys(*app)).empty(); }, 5s));
    stored = storedKeys(*app);
    ASSERT_FALSE(stored.empty());
    const std::string room = "5f0c7d1e-2b3a-4c5d-8e9f-00000000000" + std::to_string(round);
    EXPECT_EQ(app->openLink("zarn://speaking-peer/join?roomId=" + room), 0);
    EXPECT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/speaking-peer/join"); }))
        << app->state().route;
    app->waitStill();
    EXPECT_EQ(appProcesses(app->home()).size(), 1u);
    EXPECT_EQ(missing(stored, storedKeys(*app)), std::vector<std::string>{});
  }
  // And after the app has ended and started again.
  app->restart();
  ASSERT_TRUE(app->waitRoute("/home"));
  EXPECT_EQ(missing(stored, storedKeys(*app)), std::vector<std::string>{});
}

}  // namespace
}  // namespace sorvani::testing
