// The hub's widgets under X: at the narrowest width nothing in the dashboard asks for more room
// than the window has (a wider minimum would push the window out of the phone layout), at the
// desktop width its rows hold their cards side by side with equal heights; the tip list and
// sheets against tools/dev-backend (a sheet that is missing or fails says which).

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/network/api_client.h"
#include "app/foundation/theme/app_theme.h"
#include "app/foundation/theme/theme_controller.h"
#include "app/features/home/presentation/prep_tips_list_page.h"
#include "app/features/home/presentation/prep_tip_detail_page.h"
#include "app/foundation/providers/prep_tips_providers.h"
#include "network/memory_token_store.h"
#include "support/dev_backend.h"
#include "app/features/home/presentation/home_dashboard_attempts_card.h"
#include "app/features/home/presentation/home_dashboard_view.h"
#include "support/widget_finders.h"
#include "sorvani/async/run.h"

using namespace sorvani;
using namespace sorvani::app;
using sorvani::testing::findByName;
using sorvani::testing::resizeAndSettle;

namespace {

HomeData demoData() {
  return HomeData::fromProgressMe(nlohmann::json::parse(R"({
    "readiness":{"score":64,"ready":true},"weeklyChange":-5,
    "skills":{"hoeren":58,"lesen":71,"schreiben":62,"sprachbausteine":49,"sprechen":null},
    "attempts":[{"moduleId":"sprachbausteine","teil":1,"score":60,"relativeTimeKey":"threeDaysAgo","mode":"practice"},
                {"moduleId":"lesen","teil":2,"score":78,"relativeTimeKey":"yesterday","mode":"exam"}],
    "attemptsTotal":23,"attemptsBelowThreshold":7,
    "sessionOfDay":{"moduleId":"hoeren","teil":2,"durationMinutes":12,"mode":"exam","maxListens":2,"weaknessPercent":35},
    "streakDays":4,"streakRecord":11,"weekMinutesDone":95,"weekMinutesGoal":150})"));
}

// The widgets whose minimum width is above `limit`, innermost last, for the failure message.
void wideOnes(Gtk::Widget& w, int limit, std::ostringstream& out, int depth = 0) {
  int min = 0, nat = 0;
  w.get_preferred_width(min, nat);
  if (min > limit)
    out << std::string(depth * 2, ' ') << G_OBJECT_TYPE_NAME(w.gobj()) << " '" << w.get_name() << "' " << min << "\n";
  if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
    for (auto* child : c->get_children()) wideOnes(*child, limit, out, depth + 1);
  }
}

class HomeWidgets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sorvani::testing::initGtkOnce(); }
  void SetUp() override { window_ = std::make_unique<Gtk::Window>(); }
  void TearDown() override { window_.reset(); }
  HomeDashboardView& show(int width) {
    window_->set_default_size(width, 720);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* view = Gtk::make_managed<HomeDashboardView>("Dana", demoData(), "de", HomeDashboardActions{});
    scroll->add(*view);
    window_->add(*scroll);
    window_->show_all();
    resizeAndSettle(*window_, width, 720);
    async::drainPending();
    return *view;
  }
  std::unique_ptr<Gtk::Window> window_;
};

TEST_F(HomeWidgets, TheNarrowestWindowHoldsTheDashboard) {
  for (const char* lang : {"de", "en", "fr"}) {
    SCOPED_TRACE(lang);
    SetUp();
    auto& view = show(360);
    view.setData("Dana", demoData(), lang);
    async::drainPending();
    int min = 0, nat = 0;
    view.get_preferred_width(min, nat);
    std::ostringstream wide;
    wideOnes(view, 360 - 32, wide);
    EXPECT_LE(min, 360 - 32) << "too wide for the phone layout:\n" << wide.str();
    EXPECT_EQ(window_->get_allocated_width(), 360) << "the dashboard pushed the window wider";
    EXPECT_FALSE(view.desktop());
    EXPECT_FALSE(view.skillsExpanded());
  }
}

TEST_F(HomeWidgets, DesktopRowsHoldTheirCardsSideBySideWithEqualHeights) {
  auto& view = show(1280);
  ASSERT_TRUE(view.desktop());
  auto* session = findByName(&view, "home_dashboard_session_card");
  auto* goal = findByName(&view, "home_dashboard_goal_card");
  auto* skills = findByName(&view, "home_dashboard_skills_card");
  auto* attempts = findByName(&view, "home_dashboard_attempts_card");
  ASSERT_TRUE(session && goal && skills && attempts);
  for (auto [a, b, ratio] : {std::tuple{session, goal, 155.0 / 100}, std::tuple{skills, attempts, 140.0 / 100}}) {
    auto ra = a->get_allocation(), rb = b->get_allocation();
    EXPECT_EQ(ra.get_y(), rb.get_y());
    EXPECT_EQ(ra.get_height(), rb.get_height());
    EXPECT_EQ(rb.get_x() - (ra.get_x() + ra.get_width()), 16);
    EXPECT_NEAR(static_cast<double>(ra.get_width()) / rb.get_width(), ratio, 0.02);
  }
}

// An answer within the size limit whose every text is 20,000 characters long: the module ids
// of the session of the day and of every attempt are shown as they are.
HomeData hugeTextData() {
  const std::string huge(20000, 'W');
  nlohmann::json answer = nlohmann::json::parse(R"({
    "readiness":{"score":64,"ready":true},"weeklyChange":-5,
    "skills":{"hoeren":58,"lesen":71,"schreiben":62,"sprachbausteine":49,"sprechen":null},
    "attemptsTotal":23,"attemptsBelowThreshold":7,"streakDays":4,"streakRecord":11})");
  answer["sessionOfDay"] = {{"moduleId", huge}, {"teil", 2}, {"mode", huge}};
  for (int i = 0; i < 15; ++i)
    answer["attempts"].push_back({{"moduleId", huge}, {"teil", 1}, {"score", 40 + i}, {"mode", huge}});
  return HomeData::fromProgressMe(answer);
}

// Huge texts cost what a label costs: the dashboard lays out in a moment where it once sat in
// layout for minutes (a generous bound, not a timing: the figures are in bench/home), at the
// desktop width and the narrowest, and a long text is shown cut rather than in full.
TEST_F(HomeWidgets, HugeTextsLayOutPromptlyAndShowCut) {
  for (int width : {1280, 360}) {
    SCOPED_TRACE(width);
    SetUp();
    const gint64 start = g_get_monotonic_time();
    auto& view = show(width);
    view.setData("Dana", hugeTextData(), "de");
    async::drainPending();
    int min = 0, nat = 0;
    window_->get_preferred_width(min, nat);
    auto* title = dynamic_cast<Gtk::Label*>(findByName(&view, "home-session-title"));
    ASSERT_NE(title, nullptr);
    EXPECT_LT(g_get_monotonic_time() - start, 20 * G_USEC_PER_SEC);
    EXPECT_LT(title->get_text().size(), 2000u);
    EXPECT_EQ(window_->get_allocated_width(), width) << "a long text pushed the window wider";
  }
}

// An answer that lists `count` attempts, the i-th scored i % 101.
HomeData dataWithAttempts(std::size_t count) {
  auto answer = nlohmann::json::parse(R"({"attemptsTotal":0,"zarnThresholdPercent":60})");
  answer["attempts"] = nlohmann::json::array();
  for (std::size_t i = 0; i < count; ++i)
    answer["attempts"].push_back({{"moduleId", i % 2 ? "lesen" : "horen"},
                                  {"teil", 1 + static_cast<int>(i % 3)},
                                  {"score", static_cast<int>(i % 101)},
                                  {"relativeTimeKey", "yesterday"},
                                  {"mode", "exam"}});
  return HomeData::fromProgressMe(answer);
}

// The attempt rows built below `root`, in their order ("home-attempt-<i>").
std::vector<std::string> attemptRows(Gtk::Widget* root) {
  std::vector<std::string> out;
  std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
    const std::string name = w->get_name();
    if (name.rfind("home-attempt-", 0) == 0 && name.find("badge") == std::string::npos) out.push_back(name);
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
      for (auto* child : c->get_children()) walk(child);
  };
  walk(root);
  return out;
}

// However many attempts the answer lists, the card builds one page of rows in the answer's
// order; "more" adds the next page below them and goes away with the last row; a rebuild of
// the dashboard (a toggle, the width, new figures) keeps the rows the learner opened.
TEST_F(HomeWidgets, AttemptRowsAreBuiltAPageAtATime) {
  constexpr std::size_t page = HomeDashboardAttemptsCard::kRowsPerPage;
  struct Case {
    std::size_t attempts;
    std::size_t first;      // rows built with the card
    bool more;              // a "more" button
    std::size_t afterMore;  // rows after one press
  };
  const Case cases[] = {{0, 0, false, 0},
                        {1, 1, false, 1},
                        {page, page, false, page},
                        {page + 1, page, true, page + 1},
                        {35714, page, true, 2 * page}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attempts);
    HomeCollapsibleProps props;
    auto* card = Gtk::make_managed<HomeDashboardAttemptsCard>(dataWithAttempts(c.attempts), props, nullptr);
    window_ = std::make_unique<Gtk::Window>();
    window_->add(*card);
    window_->show_all();
    async::drainPending();
    EXPECT_EQ(card->rowsBuilt(), c.first);
    auto rows = attemptRows(card);
    ASSERT_EQ(rows.size(), c.first);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], "home-attempt-" + std::to_string(i));
    EXPECT_EQ(findByName(card, "home-no-attempts") != nullptr, c.attempts == 0);
    auto* more = dynamic_cast<Gtk::Button*>(findByName(card, "home-attempts-more"));
    ASSERT_EQ(more != nullptr && more->is_visible(), c.more);
    if (!more) continue;
    more->clicked();
    async::drainPending();
    rows = attemptRows(card);
    ASSERT_EQ(rows.size(), c.afterMore);
    EXPECT_EQ(rows.back(), "home-attempt-" + std::to_string(c.afterMore - 1));
    auto* last = findByName(card, rows.back());
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->is_visible()) << "a row added by \"more\" is shown";
    EXPECT_EQ(more->is_visible(), c.afterMore < c.attempts);
  }

  // Through the dashboard: the opened rows outlive a rebuild.
  SetUp();
  auto& view = show(1280);
  view.setData("Dana", dataWithAttempts(35714), "de");
  async::drainPending();
  EXPECT_EQ(attemptRows(&view).size(), page);
  auto* more = dynamic_cast<Gtk::Button*>(findByName(&view, "home-attempts-more"));
  ASSERT_NE(more, nullptr);
  more->clicked();
  async::drainPending();
  EXPECT_EQ(attemptRows(&view).size(), 2 * page);
  view.setData("Dana", dataWithAttempts(35714), "en");
  async::drainPending();
  EXPECT_EQ(attemptRows(&view).size(), 2 * page);
  resizeAndSettle(*window_, 360, 720);
  async::drainPending();
  EXPECT_EQ(attemptRows(&view).size(), 2 * page);
}

}  // namespace

// ---- tip sheets, against tools/dev-backend ----

namespace {

using sorvani::testing::DevBackend;

class TipsPages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sorvani::testing::initGtkOnce();
    backend = new DevBackend();
  }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }
  void SetUp() override {
    backend->reset();
    tokens = std::make_shared<sorvani::testing::MemoryTokenStore>();
    api = std::make_unique<ApiClient>(backend->baseUrl(), tokens);
    http::Options o;
    o.extras[ApiInterceptor::kSkipAuthHeader] = true;
    o.extras[ApiInterceptor::kSkipTokenRefreshRetry] = true;
    auto login = async::runUntilDone(api->client()->post(
        "/api/auth/login",
        nlohmann::json{{"email", "demo@sorvani.test"}, {"password", "Demo1234!"}, {"deviceId", "tips"}}, o));
    tokens->access = login.data["accessToken"].get<std::string>();
    tokens->refresh = login.data["refreshToken"].get<std::string>();
    container = std::make_unique<container::Container>(
        std::vector<container::Override>{apiClientProvider.overrideWithValue(api->client())});
    window = std::make_unique<Gtk::Window>();
  }
  void TearDown() override {
    window.reset();
    container.reset();
    AppThemeController::instance().apply(AppTheme::light(), false);
  }
  template <class Page, class... A>
  Page& show(int width, A&&... args) {
    window->set_default_size(width, 720);
    auto* page = Gtk::make_managed<Page>(*container, std::forward<A>(args)...);
    window->add(*page);
    window->show_all();
    resizeAndSettle(*window, width, 720);
    return *page;
  }
  template <class Page, class V>
  bool settle(Page& page, V loading) {
    return async::runUntil([&] { return page.view() != loading; }, std::chrono::seconds(10));
  }
  // A PNG of the window for looking at, when $SORVANI_SHOTS names a directory.
  void shot(const std::string& name) {
    async::drainPending();
    const char* dir = std::getenv("SORVANI_SHOTS");
    if (!dir || !*dir) return;
    auto gw = window->get_window();
    auto pix = Gdk::Pixbuf::create(gw, 0, 0, window->get_allocated_width(), window->get_allocated_height());
    if (pix) pix->save(std::string(dir) + "/" + name + ".png", "png");
  }

  static inline DevBackend* backend = nullptr;
  std::shared_ptr<sorvani::testing::MemoryTokenStore> tokens;
  std::unique_ptr<ApiClient> api;
  std::unique_ptr<container::Container> container;
  std::unique_ptr<Gtk::Window> window;
};

TEST_F(TipsPages, ListShowsEverySheetAsCardsOrTiles) {
  struct Case {
    int width;
    PrepTipsListPage::View view;
    const char* theme;
  };
  for (auto c : {Case{1280, PrepTipsListPage::View::grid, "light"}, Case{360, PrepTipsListPage::View::list, "dark"}}) {
    SCOPED_TRACE(c.width);
    if (std::string(c.theme) == "dark") AppThemeController::instance().apply(AppTheme::dark(), false);
    SetUp();
    auto& page = show<PrepTipsListPage>(c.width);
    ASSERT_TRUE(settle(page, PrepTipsListPage::View::loading));
    EXPECT_EQ(page.view(), c.view);
    for (int i = 0; i < 13; ++i) EXPECT_NE(findByName(&page, "prep-tip-" + std::to_string(i)), nullptr) << i;
    EXPECT_EQ(findByName(&page, "prep-tip-13"), nullptr);
    shot(std::string("tips-list-") + c.theme + "-" + std::to_string(c.width));
  }
}

TEST_F(TipsPages, SheetNotFoundAndFailureEachSayWhatHappened) {
  struct Case {
    const char* skill;
    int teil;
    bool serverError;
    PrepTipDetailPage::View view;
  };
  const Case cases[] = {{"lesen", 2, false, PrepTipDetailPage::View::sheet},
                        {"lesen", 9, false, PrepTipDetailPage::View::notFound},
                        {"", 0, false, PrepTipDetailPage::View::notFound},
                        {"lesen", 1, true, PrepTipDetailPage::View::failed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.skill) + " " + std::to_string(c.teil));
    SetUp();
    if (c.serverError) backend->fault({{"pathPrefix", "/api/prep-tips/"}, {"status", 500}});
    auto& page = show<PrepTipDetailPage>(1280, c.skill, c.teil);
    ASSERT_TRUE(settle(page, PrepTipDetailPage::View::loading));
    EXPECT_EQ(page.view(), c.view);
    if (c.view == PrepTipDetailPage::View::sheet) {
      EXPECT_NE(findByName(&page, "prep-tip-strategy"), nullptr);
      EXPECT_NE(findByName(&page, "prep-tip-traps"), nullptr);
      EXPECT_NE(findByName(&page, "prep-tip-next"), nullptr);
      shot("tips-sheet-light-1280");
      AppThemeController::instance().apply(AppTheme::dark(), false);
      resizeAndSettle(*window, 360, 720);
      shot("tips-sheet-dark-360");
      AppThemeController::instance().apply(AppTheme::light(), false);
    }
    backend->reset();
  }
}

// A list of sheets grown to megabytes: a page of tiles or cards is built, with "more" below.
TEST_F(TipsPages, AGrownListBuildsAPageOfSheets) {
  for (int width : {1280, 360}) {
    SCOPED_TRACE(width);
    SetUp();
    backend->fault({{"pathPrefix", "/api/prep-tips"}, {"grow", 3'500'000}});
    auto& page = show<PrepTipsListPage>(width);
    ASSERT_TRUE(settle(page, PrepTipsListPage::View::loading));
    async::drainPending();
    EXPECT_EQ(page.tilesBuilt(), PrepTipsListPage::kTilesPerPage);
    const std::string last = "prep-tip-" + std::to_string(PrepTipsListPage::kTilesPerPage - 1);
    EXPECT_NE(findByName(&page, last), nullptr);
    EXPECT_EQ(findByName(&page, "prep-tip-" + std::to_string(PrepTipsListPage::kTilesPerPage)), nullptr);
    auto* more = findByName(&page, "prep-tips-more");
    ASSERT_NE(more, nullptr);
    EXPECT_TRUE(more->is_visible());
    backend->reset();
  }
}

}  // namespace
