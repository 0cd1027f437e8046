// The hostile answers the long-text walk relies on: "stretch" lengthens the texts of an
// answer, "grow" repeats its outermost lists until the answer is near a size, ids and all.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <glib.h>

#include "support/dev_backend.h"

namespace sorvani::testing {
namespace {

TEST(DevBackendFaults, GrowFillsTheAnswerToNearItsSizeAndStretchLengthensItsTexts) {
  DevBackend backend;
  auto login = backend.request("POST", "/api/auth/login",
                               {{"email", "demo@sorvani.test"}, {"password", "Demo1234!"}, {"deviceId", "d1"}});
  ASSERT_EQ(login.status, 200) << login.body.dump();
  const std::vector<std::pair<std::string, std::string>> auth = {
      {"Authorization", "Bearer " + login.body["accessToken"].get<std::string>()}};
  const auto plain = backend.request("GET", "/api/exams/sessions", nullptr, auth);
  ASSERT_EQ(plain.status, 200);
  ASSERT_TRUE(plain.body.is_array() && !plain.body.empty()) << plain.body.dump();

  constexpr std::size_t kBytes = 1'000'000;
  backend.fault({{"path", "/api/exams/sessions"}, {"stretch", 20000}, {"grow", kBytes}});
  const auto huge = backend.request("GET", "/api/exams/sessions", nullptr, auth);
  ASSERT_EQ(huge.status, 200);
  const std::size_t size = huge.body.dump().size();
  EXPECT_LE(size, kBytes);
  EXPECT_GT(size, kBytes * 9 / 10);
  ASSERT_GT(huge.body.size(), plain.body.size());
  // The list repeats the answer's own items in order, ids kept.
  for (std::size_t i = 0; i < huge.body.size(); ++i)
    EXPECT_EQ(huge.body[i]["sessionId"], plain.body[i % plain.body.size()]["sessionId"]) << i;
  const std::string name = huge.body[0]["name"].get<std::string>();
  EXPECT_EQ(g_utf8_strlen(name.c_str(), -1), 20000);
  EXPECT_EQ(name.rfind(plain.body[0]["name"].get<std::string>(), 0), 0u) << "the text itself first";
}

}  // namespace
}  // namespace sorvani::testing
