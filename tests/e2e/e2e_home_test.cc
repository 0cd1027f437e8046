// The learner's hub through real input against tools/dev-backend: the practice hub reached
// from the shell's navigation opens each module's branch; the dashboard's layouts either
// side of the desktop width, its refresh, its cached copy when the answer is unreadable or
// the back end does not answer, its error and its empty state; the tip sheets.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {
namespace {

class HomeE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend = new DevBackend(); }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }
  void SetUp() override { backend->reset(); }

  // A text of the page by its widget name.
  static const Text* textById(const AppState& s, const std::string& id) {
    for (const auto& t : s.texts)
      if (t.id == id && !t.visible.empty()) return &t;
    return nullptr;
  }
  // Laid out on the page, on screen or further down.
  static bool laidOut(const AppState& s, const std::string& id) {
    for (const auto& t : s.texts)
      if (t.id == id && !t.rect.empty()) return true;
    return false;
  }
  static bool shows(RealApp& app, const std::string& id, std::chrono::milliseconds limit = 15s) {
    return app.waitFor([&](const AppState& s) { return textById(s, id) != nullptr || s.find(id) != nullptr; }, limit);
  }
  static std::size_t progressRequests() { return backend->requests("/api/progress/me").size(); }

  static inline DevBackend* backend = nullptr;
};

TEST_F(HomeE2eTest, PracticeHubCardsOpenTheirModules) {
  struct Card {
    const char* id;
    const char* route;
  };
  // In the hub's order; the route is the module's own hub.
  const Card cards[] = {{"ueben-card-schreiben", "/writing"}, {"ueben-card-hoeren", "/listening"},
                        {"ueben-card-lesen", "/reading"},     {"ueben-card-sprachbausteine", "/sprachbausteine"},
                        {"ueben-card-sprechen", "/speaking"}, {"ueben-card-enrich", "/enrich"}};
  for (int width : {1280, 360}) {
    SCOPED_TRACE(width);
    auto app = startApp(*backend, Start::signedIn, width, 720);
    ASSERT_TRUE(app->waitRoute("/home"));
    for (const auto& card : cards) {
      SCOPED_TRACE(card.id);
      app->click("Üben");
      ASSERT_TRUE(app->waitRoute("/ueben"));
      ASSERT_TRUE(app->waitControl(card.id));
      app->click(card.id);
      EXPECT_TRUE(app->waitRoute(card.route)) << "now on " << app->state().route;
    }
  }
}

TEST_F(HomeE2eTest, DashboardEitherSideOfTheDesktopWidth) {
  auto app = startApp(*backend, Start::signedIn, 1024, 720);
  ASSERT_TRUE(app->waitRoute("/home"));
  // Desktop: both rows side by side, the cards expanded, the session's second button.
  auto desktop = [&](bool expect) {
    SCOPED_TRACE(expect ? "desktop" : "below desktop");
    ASSERT_TRUE(app->waitFor([&](const AppState& s) { return (s.find("home-session-other") != nullptr) == expect; }));
    app->waitStill();
    AppState s = app->state();
    EXPECT_EQ(laidOut(s, "home-pass-caption"), expect);
    EXPECT_EQ(s.find("home-skills-header") != nullptr, !expect) << "the skills card is collapsible below desktop only";
    const Text* greeting = textById(s, "home_dashboard_greeting");
    ASSERT_NE(greeting, nullptr);
    EXPECT_EQ(greeting->text, "Hallo Dana");
    const Control* start = s.find("home-session-start");
    const Text* goal = textById(s, "home-goal-percent");
    ASSERT_TRUE(start && goal);
    // Side by side: the goal's figure is right of the session's button; stacked: below it.
    if (expect) EXPECT_GT(goal->rect.x, start->rect.x + start->rect.w);
    else EXPECT_GT(goal->rect.y, start->rect.y);
    // Collapsed below desktop: no readiness line until the header is clicked.
    EXPECT_EQ(textById(s, "home-readiness-line") != nullptr, expect);
  };
  desktop(true);
  app->shot("home-dashboard-1024");
  ASSERT_TRUE(app->resize(1023, 720));
  desktop(false);
  app->shot("home-dashboard-1023");
  app->click("home-skills-header");
  EXPECT_TRUE(shows(*app, "home-readiness-line"));
  ASSERT_TRUE(app->resize(1024, 720));
  desktop(true);
}

TEST_F(HomeE2eTest, AnUnreadableAnswerKeepsTheDashboardAndTheRefreshShowsANewOne) {
  auto app = startApp(*backend, Start::signedIn);
  ASSERT_TRUE(app->waitRoute("/home"));
  ASSERT_TRUE(shows(*app, "home-streak"));
  EXPECT_TRUE(app->state().findText("4 Tage in Folge · Rekord 11"));

  // F5 with an answer that cannot be read: the cached dashboard stays, no error notice.
  backend->post("/__dev/progress", {{"body", {{"streakDays", "vier"}}}});
  auto before = progressRequests();
  app->key("F5");
  ASSERT_TRUE(app->waitFor([&](const AppState&) { return progressRequests() > before; }));
  app->waitStill(5s, 500ms);
  AppState s = app->state();
  EXPECT_EQ(s.find("home-retry"), nullptr);
  EXPECT_TRUE(s.findText("4 Tage in Folge · Rekord 11"));
  app->shot("home-dashboard-error-with-cache-1280x720");

  // The refresh button with a good answer: the new figures replace the old.
  auto fresh = Json{{"streakDays", 9},        {"streakRecord", 12},        {"weekMinutesDone", 65},
                    {"weekMinutesGoal", 120}, {"attempts", Json::array()}, {"skills", {{"lesen", 70}}}};
  backend->post("/__dev/progress", {{"body", fresh}});
  app->click("home-refresh");
  EXPECT_TRUE(app->waitFor([](const AppState& st) { return st.findText("9 Tage in Folge · Rekord 12") != nullptr; }));
  EXPECT_TRUE(app->state().findText("1\u00a0Std.\u00a005 / 2\u00a0Std."));
}

TEST_F(HomeE2eTest, WithTheBackEndSilentTheCachedDashboardShowsAtOnce) {
  auto app = startApp(*backend, Start::signedIn);
  ASSERT_TRUE(app->waitRoute("/home"));
  ASSERT_TRUE(shows(*app, "home-streak"));
  // The back end takes the connection but never answers (the client gives up after 30 s).
  backend->fault({{"path", "/api/progress/me"}, {"delayMs", 120000}});
  app->restart();
  ASSERT_TRUE(app->waitRoute("/home", 20s));
  // Well within the client's time-out: the dashboard from the cache, not the skeleton.
  EXPECT_TRUE(shows(*app, "home-streak", 10s)) << "the first paint waited for the back end";
  EXPECT_TRUE(app->state().findText("4 Tage in Folge · Rekord 11"));
}

TEST_F(HomeE2eTest, ANewLearnerSeesTheErrorThenTheEmptyDashboard) {
  backend->post(
      "/__dev/users",
      {{"email", "neu@sorvani.test"}, {"password", "Neu12345!"}, {"firstName", "  Nora "}, {"emailVerified", true}});
  backend->post("/__dev/progress", {{"email", "neu@sorvani.test"}, {"body", {{"skills", {{"lesen", "gut"}}}}}});
  for (const auto& run :
       std::vector<std::pair<int, std::string>>{{1280, "light"}, {360, "light"}, {1280, "dark"}, {360, "dark"}}) {
    const int width = run.first;
    const std::string& theme = run.second;
    SCOPED_TRACE(std::to_string(width) + " " + theme);
    auto app = startApp(*backend, Start::signedOut, width, 720);
    signInFromWelcome(*app, "neu@sorvani.test", "Neu12345!");
    ASSERT_TRUE(app->waitControl("home-retry"));
    if (theme == "dark") {
      app->click("Profil");
      ASSERT_TRUE(app->waitRoute("/reglages"));
      app->click("reglages-theme");
      app->click("settings-theme-sheet-1");
      app->waitStill(5s, 500ms);
      app->click("Startseite");
      ASSERT_TRUE(app->waitControl("home-retry"));
    }
    const std::string suffix = std::to_string(width) + (theme == "dark" ? "-dark" : "");
    EXPECT_TRUE(app->state().findText("Etwas ist schiefgelaufen. Bitte versuchen Sie es erneut."));
    app->shot("home-error-" + suffix);
    backend->post("/__dev/progress", {{"email", "neu@sorvani.test"}, {"delete", true}});
    app->click("home-retry");
    ASSERT_TRUE(shows(*app, "home-streak"));
    AppState s = app->state();
    EXPECT_TRUE(s.findText("Hallo Nora"));
    EXPECT_TRUE(s.findText("0 Tage in Folge · Rekord 0"));
    EXPECT_TRUE(s.findText("0 %"));
    if (width == 360) app->click("home-attempts-header");
    EXPECT_TRUE(shows(*app, "home-no-attempts"));
    app->shot("home-empty-" + suffix);
    // Sign out for the next width: the next start signs in again.
    app.reset();
    backend->post("/__dev/progress", {{"email", "neu@sorvani.test"}, {"body", {{"skills", {{"lesen", "gut"}}}}}});
  }
}

// The answer lists 35,714 attempts (some 3.6 MB, within the client's limit): the card builds
// one page of rows, in the answer's order, and "more" adds the next page below them.
TEST_F(HomeE2eTest, ThousandsOfAttemptsShowAPageAndMoreAddsTheNext) {
  Json attempts = Json::array();
  for (int i = 0; i < 35714; ++i)
    attempts.push_back({{"moduleId", i % 2 ? "lesen" : "horen"},
                        {"teil", 1 + i % 3},
                        {"score", i % 101},
                        {"relativeTimeKey", "thisWeek"},
                        {"mode", "exam"}});
  backend->post("/__dev/progress", {{"body", {{"streakDays", 4}, {"attemptsTotal", 35714}, {"attempts", attempts}}}});
  auto rows = [](const AppState& s) {
    std::vector<std::string> out;
    for (const auto& c : s.controls)
      if (c.id.rfind("home-attempt-", 0) == 0) out.push_back(c.id);
    return out;
  };
  auto app = startApp(*backend, Start::signedIn);
  ASSERT_TRUE(app->waitRoute("/home"));
  ASSERT_TRUE(app->waitControl("home-attempts-more", 60s));
  app->waitStill();
  auto first = rows(app->state());
  ASSERT_EQ(first.size(), 20u);
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], "home-attempt-" + std::to_string(i));
  ASSERT_TRUE(app->scrollIntoView("home-attempts-more"));
  app->waitStill();
  app->shot("home-attempts-more-1280x720");
  app->click("home-attempts-more");
  ASSERT_TRUE(app->waitFor([&](const AppState& s) { return rows(s).size() == 40; }));
  EXPECT_EQ(rows(app->state()).back(), "home-attempt-39");
}

TEST_F(HomeE2eTest, DashboardButtonsOpenTheirPlaces) {
  struct Case {
    const char* control;
    const char* route;
  };
  // The demo learner's session of the day is listening; the first recent attempt is reading.
  const Case cases[] = {{"home-session-start", "/listening"},
                        {"home-session-other", "/ueben"},
                        {"home-take-exam", "/exams"},
                        {"home-attempt-0", "/reading"},
                        {"home-attempt-2", "/sprachbausteine"}};
  auto app = startApp(*backend, Start::signedIn);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    app->click("zr-sidebar-item-0");
    ASSERT_TRUE(app->waitRoute("/home"));
    ASSERT_TRUE(app->waitControl(c.control));
    app->click(c.control);
    EXPECT_TRUE(app->waitRoute(c.route)) << "now on " << app->state().route;
  }
}

// The hub's pages in both themes at the desktop size and the narrowest width: every text of
// the page stands out from what is behind it. The PNGs go to $SORVANI_SHOTS when it is set.
TEST_F(HomeE2eTest, HubPagesStayReadableInBothThemes) {
  constexpr double kReadable = 3.0;  // as the visual test: far above an unreadable pairing
  for (int width : {1280, 360}) {
    auto app = startApp(*backend, Start::signedIn, width, 720);
    ASSERT_TRUE(app->waitRoute("/home"));
    for (const char* theme : {"light", "dark"}) {
      if (std::string(theme) == "dark") {
        app->click("Profil");
        ASSERT_TRUE(app->waitRoute("/reglages"));
        app->click("reglages-theme");
        app->click("settings-theme-sheet-1");
        app->waitStill(5s, 500ms);
      }
      struct Place {
        const char* nav;
        const char* route;
        const char* ready;  // a widget that is there once the page has its content
        const char* name;
      };
      for (const auto& p : {Place{"Startseite", "/home", "home-streak", "dashboard"},
                            Place{"Üben", "/ueben", "ueben-card-enrich", "practice"}}) {
        SCOPED_TRACE(std::string(p.name) + " " + theme + " " + std::to_string(width));
        app->click(p.nav);
        ASSERT_TRUE(app->waitRoute(p.route));
        ASSERT_TRUE(shows(*app, p.ready));
        app->waitStill(5s, 700ms);  // past the dashboard's entrance
        AppState s = app->state();
        auto shot = app->screenshot();
        app->shot(std::string("hub-") + p.name + "-" + theme + "-" + std::to_string(width) + "x720");
        int checked = 0;
        for (const auto& t : s.texts) {
          if (t.area != "page" || t.glyphs.empty() || t.visible.empty()) continue;
          if (!t.visible.contains(t.glyphs.cx(), t.glyphs.cy())) continue;
          EXPECT_GE(strongestContrast(shot, t.glyphs), kReadable) << "\"" << t.text << "\" (" << t.id << ")";
          ++checked;
        }
        EXPECT_GT(checked, 3);
      }
      // The tip sheets: a reading part handed in unanswered, its result's tips button, then
      // the list of all sheets.
      SCOPED_TRACE(std::string("tips ") + theme + " " + std::to_string(width));
      for (const std::string step : {"Üben", "ueben-card-lesen", "Teil 1", "zr-mode-practice", "Übung starten",
                                     "reading-fab", "reading-fab", "Tipps zu diesem Teil"})
        ASSERT_TRUE(runStep(*app, step));
      ASSERT_TRUE(app->waitRoute("/prep-tips/lesen/1", 20s));
      ASSERT_TRUE(app->waitControl("prep-tips-all", 20s));
      app->waitStill(5s, 500ms);
      app->shot(std::string("tips-sheet-") + theme + "-" + std::to_string(width) + "x720");
      app->click("prep-tips-all");
      ASSERT_TRUE(app->waitRoute("/prep-tips"));
      ASSERT_TRUE(app->waitControl("prep-tip-12", 20s));
      app->waitStill(5s, 500ms);
      AppState s = app->state();
      auto shot = app->screenshot();
      app->shot(std::string("tips-list-") + theme + "-" + std::to_string(width) + "x720");
      for (const auto& t : s.texts) {
        if (t.area != "page" || t.glyphs.empty() || t.visible.empty()) continue;
        if (!t.visible.contains(t.glyphs.cx(), t.glyphs.cy())) continue;
        EXPECT_GE(strongestContrast(shot, t.glyphs), kReadable) << "\"" << t.text << "\" (" << t.id << ")";
      }
    }
  }
}

// A list of sheets grown to megabytes, at the narrowest width: the list shows a page of
// sheets, and the learner's click on "more" adds the next page below them.
TEST_F(HomeE2eTest, AGrownTipListShowsAPageAndMoreAddsTheNext) {
  backend->fault({{"path", "/api/prep-tips"}, {"grow", 3'500'000}});
  auto app = startApp(*backend, Start::signedIn, 360, 720);
  auto sheets = [](const AppState& s) {
    std::size_t n = 0;
    for (const auto& c : s.controls) n += c.id.rfind("prep-tip-", 0) == 0;
    return n;
  };
  for (const std::string step : {"Üben", "ueben-card-lesen", "Teil 1", "zr-mode-practice", "Übung starten",
                                 "reading-fab", "reading-fab", "Tipps zu diesem Teil", "prep-tips-all"})
    ASSERT_TRUE(runStep(*app, step));
  ASSERT_TRUE(app->waitRoute("/prep-tips"));
  ASSERT_TRUE(app->waitControl("prep-tips-more", 60s));
  app->waitStill();
  const std::size_t first = sheets(app->state());
  ASSERT_GT(first, 0u);
  ASSERT_TRUE(app->scrollIntoView("prep-tips-more"));
  app->waitStill();
  app->click("prep-tips-more");
  ASSERT_TRUE(app->waitFor([&](const AppState& s) { return sheets(s) >= 2 * first; }, 20s))
      << sheets(app->state()) << " sheets after more, " << first << " before";
  EXPECT_NE(app->state().find("prep-tips-more"), nullptr) << "the grown list has more than two pages";
}

// A sheet whose sections were grown to thousands of points, at the narrowest width: each
// section shows its first points, and the learner's click on a section's "more" adds the next
// ones to that section alone.
TEST_F(HomeE2eTest, AGrownTipSheetShowsItsFirstPointsAndMoreAddsTheNext) {
  backend->fault({{"path", "/api/prep-tips/lesen/1"}, {"grow", 3'500'000}});
  auto app = startApp(*backend, Start::signedIn, 360, 720);
  auto points = [](const AppState& s) {
    std::size_t n = 0;
    for (const auto& t : s.texts) n += t.area == "page" && t.text.rfind("• ", 0) == 0;
    return n;
  };
  for (const std::string step : {"Üben", "ueben-card-lesen", "Teil 1", "zr-mode-practice", "Übung starten",
                                 "reading-fab", "reading-fab", "Tipps zu diesem Teil"})
    ASSERT_TRUE(runStep(*app, step));
  ASSERT_TRUE(app->waitRoute("/prep-tips/lesen/1"));
  ASSERT_TRUE(app->waitControl("prep-tip-strategy-more", 60s));
  ASSERT_TRUE(app->waitControl("prep-tip-traps-more", 20s));
  app->waitStill();
  const std::size_t first = points(app->state());
  EXPECT_EQ(first, 10u) << "five points of each section";
  ASSERT_TRUE(app->scrollIntoView("prep-tip-strategy-more"));
  app->waitStill();
  app->click("prep-tip-strategy-more");
  ASSERT_TRUE(app->waitFor([&](const AppState& s) { return points(s) == first + 5; }, 20s))
      << points(app->state()) << " points after more, " << first << " before";
  EXPECT_NE(app->state().find("prep-tip-strategy-more"), nullptr) << "the grown section has more";
  app->waitStill();
  app->shot("tip-sheet-grown-360x720");
}

// A sign-out while the progress is on its way: the next learner never sees the first one's
// figures, neither when the late answer lands nor from the cache at the next start.
TEST_F(HomeE2eTest, AnAnswerOfAnEndedSessionNeverReachesTheNextLearner) {
  backend->post(
      "/__dev/users",
      {{"email", "neu@sorvani.test"}, {"password", "Neu12345!"}, {"firstName", "Nora"}, {"emailVerified", true}});
  auto app = startApp(*backend, Start::signedIn);
  ASSERT_TRUE(shows(*app, "home-streak"));
  backend->fault({{"path", "/api/progress/me"}, {"delayMs", 2500}, {"times", 1}});
  auto before = progressRequests();
  app->key("F5");
  ASSERT_TRUE(app->waitFor([&](const AppState&) { return progressRequests() > before; }));
  app->click("Profil");
  ASSERT_TRUE(app->waitRoute("/reglages"));
  app->click("reglages-sign-out");
  ASSERT_TRUE(app->waitRoute("/", 20s));
  signInFromWelcome(*app, "neu@sorvani.test", "Neu12345!");
  ASSERT_TRUE(shows(*app, "home-streak"));
  // Past the moment the ended session's answer lands.
  app->waitStill(5s, 3000ms);
  AppState s = app->state();
  EXPECT_TRUE(s.findText("Hallo Nora"));
  EXPECT_TRUE(s.findText("0 Tage in Folge · Rekord 0"));
  EXPECT_FALSE(s.findText("4 Tage in Folge · Rekord 11"));
  // The next start shows the cache at once: it must be this learner's.
  backend->fault({{"path", "/api/progress/me"}, {"delayMs", 60000}});
  app->restart();
  ASSERT_TRUE(shows(*app, "home-streak", 10s));
  EXPECT_TRUE(app->state().findText("0 Tage in Folge · Rekord 0"));
}

}  // namespace
}  // namespace sorvani::testing
