// Signing out stops everything of the session: with a page of each section open (and the
// pages kept on the sidebar's other branches), the sidebar's sign-out by pointer is the last
// thing the dev back end hears of this app. Only the reachability check, which is not a
// session's, may follow (the back end keeps it out of its request log).

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {
namespace {

struct OpenSection {
  const char* name;
  std::vector<std::string> steps;  // from the signed-in home, as runStep takes them
  const char* route;               // where they land (a prefix)
};
void PrintTo(const OpenSection& s, std::ostream* os) { *os << s.name; }

const std::vector<OpenSection> kSections = {
    {"home", {}, "/home"},
    {"reading_exercise", {"Üben", "ueben-card-lesen", "Teil 1", "Übung starten"}, "/reading/exercise"},
    {"listening_exercise",
     {"Üben", "ueben-card-hoeren", "Teil 1", "Übung starten", waitShown("listening-action-button")},
     "/listening/exercise"},
    {"sprachbausteine_exercise",
     {"Üben", "ueben-card-sprachbausteine", "Teil 1", "Übung starten"},
     "/sprachbausteine/exercise"},
    {"writing_exercise",
     {"Üben", "ueben-card-schreiben", "Teil 1 : E-Mail", "Übung starten", "Weiter"},
     "/writing/exercise"},
    {"speaking_exercise",
     {"Üben", "ueben-card-sprechen", "Teil 1 : Ein Abschiedsfest für eine Kollegin", "Übung starten"},
     "/speaking/exercise"},
    {"exams", {"Exams", waitShown("exams-open-horen-mt1-t1")}, "/exams"},
    {"exam_day_block",
     {"Prüfungstag", "exam-session-action-sess-open", "exam-block-open-LESEN_SPRACHBAUSTEINE", "exam-dialog-primary"},
     "/exam-day/attempt/"},
    // An answer chosen moments before: its autosave is still to come when the page goes.
    {"exam_day_block_unsaved_answer",
     {"Prüfungstag", "exam-session-action-sess-open", "exam-block-open-LESEN_SPRACHBAUSTEINE", "exam-dialog-primary",
      "card-1", "card-A"},
     "/exam-day/attempt/"},
    {"grammar_exercise",
     {"Üben", "Wortschatz & Grammatik", "Grammatik", "Grammatik QCM", "Stufe 1", "Starten"},
     "/grammar-daily/"},
    {"vocabulary", {"Üben", "Wortschatz & Grammatik", "Wortschatz", waitShown("Wörter-Stapel")}, "/vocab"},
    {"peer_room_host", {"Sprechen Live", "speaking-peer-choice-create"}, "/speaking-peer/"},
};

std::string describe(const Json& entry) {
  std::string out = entry.value("at", "") + " " + entry.value("method", "") + " " + entry.value("path", "");
  if (entry.contains("query") && entry["query"].is_object() && !entry["query"].empty())
    out += " " + entry["query"].dump();
  return out;
}

class SignOutE2eTest : public DevBackendSuite<OpenSection> {};

TEST_P(SignOutE2eTest, NothingOfTheSessionReachesTheServerAfterTheSignOut) {
  const auto& section = GetParam();
  backend->reset();
  auto app = startApp(*backend, Start::signedIn);
  for (const auto& step : section.steps) ASSERT_TRUE(runStep(*app, step)) << step;
  ASSERT_TRUE(app->waitFor([&](const AppState& s) { return routeStarts(s, section.route); }, 20s))
      << "on " << app->state().route;
  // The page has what it asked for.
  app->waitStill(5s, 500ms);

  app->click("zr-sidebar-sign-out");
  ASSERT_TRUE(app->waitRoute("/", 20s)) << "on " << app->state().route;
  // Whatever was still to come has had time to come.
  app->waitStill(5s, 500ms);
  g_usleep(1500 * 1000);

  const auto log = backend->requests();
  std::size_t logout = log.size();
  for (std::size_t i = 0; i < log.size(); ++i)
    if (log[i].value("method", "") == "POST" && log[i].value("path", "") == "/api/auth/logout") logout = i;
  ASSERT_LT(logout, log.size()) << "the server was not told of the sign-out";
  std::vector<std::string> after;
  for (std::size_t i = logout + 1; i < log.size(); ++i)
    if (log[i].value("path", "") != "/health") after.push_back(describe(log[i]));
  EXPECT_EQ(after, std::vector<std::string>{}) << "sent after the sign-out at " << log[logout].value("at", "");
}

INSTANTIATE_TEST_SUITE_P(Sections, SignOutE2eTest, ::testing::ValuesIn(kSections),
                         [](const ::testing::TestParamInfo<OpenSection>& info) { return info.param.name; });

}  // namespace
}  // namespace sorvani::testing
