// What the learner sees, checked on screenshots of the real bundle: text and icons stand out
// from what is behind them on a placeholder page in the light theme, on the selected
// sidebar item under the pointer, and in the sidebar right after a switch to the dark
// theme. The PNGs go to $SORVANI_SHOTS when it is set, for looking at.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {
namespace {

// Large-text level of the usual guideline: well above what an unreadable pairing gives
// (white on light grey or dark grey on black is below 1.5).
constexpr double kReadable = 3.0;

class VisualE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend = new DevBackend(); }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }
  void SetUp() override { backend->reset(); }

  // The label shown inside a control (by rectangle).
  static std::vector<Text> textsIn(const AppState& s, const Rect& r) {
    std::vector<Text> out;
    for (const auto& t : s.texts)
      if (t.glyphs.x >= r.x && t.glyphs.y >= r.y && t.glyphs.x + t.glyphs.w <= r.x + r.w &&
          t.glyphs.y + t.glyphs.h <= r.y + r.h && !t.glyphs.empty())
        out.push_back(t);
    return out;
  }

  // The icon of a sidebar entry: the square at the start of its row.
  static Rect iconOf(const Control& item) { return {item.rect.x + 12, item.rect.cy() - 10, 20, 20}; }

  static inline DevBackend* backend = nullptr;
};

TEST_F(VisualE2eTest, PlaceholderSelectedItemAndThemeSwitchStayReadable) {
  auto app = startApp(*backend, Start::signedIn);
  ASSERT_TRUE(app->waitRoute("/home"));
  // Past the page's entrance (a fade of about half a second): still for longer than that.
  app->waitStill(5s, 700ms);

  // The home page (a placeholder until its module lands) in the light theme: its texts
  // against what is really behind them.
  {
    AppState s = app->state();
    auto shot = app->screenshot();
    app->shot("placeholder-light-1280x720");
    int checked = 0;
    for (const auto& t : s.texts) {
      if (t.glyphs.empty() || t.visible.empty()) continue;
      if (t.area != "page") continue;
      // A text cut by the window's edge (the page scrolls on) cannot be judged from its pixels.
      if (t.glyphs.y < t.visible.y || t.glyphs.y + t.glyphs.h > t.visible.y + t.visible.h) continue;
      const double c = strongestContrast(shot, t.glyphs);
      EXPECT_GE(c, kReadable) << "\"" << t.text << "\" on " << s.page;
      ++checked;
    }
    EXPECT_GT(checked, 0) << "no text on the page " << s.page;
  }

  // The selected sidebar item under the pointer.
  {
    app->hover("zr-sidebar-item-0");
    app->waitStill();
    AppState s = app->state();
    const Control* item = s.find("zr-sidebar-item-0");
    ASSERT_NE(item, nullptr);
    auto shot = app->screenshot();
    app->shot("sidebar-selected-hover-1280x720");
    auto labels = textsIn(s, item->rect);
    ASSERT_FALSE(labels.empty());
    for (const auto& t : labels)
      EXPECT_GE(strongestContrast(shot, t.glyphs), kReadable) << "\"" << t.text << "\" hovered";
  }

  // The dark theme from the settings; the sidebar right after the switch.
  app->click("zr-sidebar-item-5");
  ASSERT_TRUE(app->waitRoute("/reglages"));
  app->click("reglages-theme");
  app->click("settings-theme-sheet-1");  // dark
  // The sidebar's background has turned dark.
  ASSERT_TRUE(app->waitFor(
      [&](const AppState& s) {
        const Control* so = s.find("zr-sidebar-sign-out");
        if (!so) return false;
        auto p = app->screenshot().dominant(so->rect);
        return p.r + p.g + p.b < 3 * 80;
      },
      10s))
      << "the theme did not turn dark";
  app->waitStill();
  app->moveTo(app->state().window.x + app->state().window.w - 5, app->state().window.y + 5);  // off the sidebar
  AppState s = app->state();
  auto shot = app->screenshot();
  app->shot("sidebar-after-dark-switch-1280x720");
  int icons = 0;
  for (const auto& c : s.controls) {
    if (c.id.rfind("zr-sidebar-item-", 0) != 0 && c.id != "zr-sidebar-sign-out") continue;
    EXPECT_GE(strongestContrast(shot, iconOf(c)), kReadable) << "icon of " << c.id << " after the switch";
    for (const auto& t : textsIn(s, c.rect))
      EXPECT_GE(strongestContrast(shot, t.glyphs), kReadable) << "\"" << t.text << "\" after the switch";
    ++icons;
  }
  EXPECT_GE(icons, 2);
}

// The keyboard focus shows as a solid ring in both themes: just outside the focused control,
// along the middle of each side, the ring stands out from what was there before the focus.
TEST_F(VisualE2eTest, TheKeyboardFocusRingStandsOutInBothThemes) {
  for (const auto& size : kWindowSizes) {
    SCOPED_TRACE(size.name);
    auto app = startApp(*backend, Start::signedIn, size.width, size.height);
    app->click(size.width < 600 ? "zr-shell-bar-item-5" : "zr-sidebar-item-5");
    ASSERT_TRUE(app->waitRoute("/reglages"));
    for (const auto& [theme, sheetItem] :
         {std::pair{"light", "settings-theme-sheet-0"}, std::pair{"dark", "settings-theme-sheet-1"}}) {
      SCOPED_TRACE(theme);
      app->click("reglages-theme");
      app->click(sheetItem);
      app->waitStill();
      std::this_thread::sleep_for(400ms);  // the theme's cross-fade
      auto target = app->waitControl("reglages-language");
      ASSERT_TRUE(target);
      app->moveTo(app->state().window.x + app->state().window.w - 5, app->state().window.y + 5);
      const Screenshot before = app->screenshot();
      ASSERT_TRUE(app->tabTo("reglages-language"));
      app->waitStill();
      const Rect r = app->waitControl("reglages-language")->rect;
      const Screenshot after = app->screenshot();
      app->shot(std::string("focus-ring-") + theme + "-" + size.name);
      // One line of pixels 2 px outside each side, its middle half.
      struct Side {
        const char* name;
        int x0, y0, dx, dy, n;
      };
      const Side sides[] = {{"top", r.x + r.w / 4, r.y - 2, 1, 0, r.w / 2},
                            {"bottom", r.x + r.w / 4, r.y + r.h + 1, 1, 0, r.w / 2},
                            {"left", r.x - 2, r.y + r.h / 4, 0, 1, r.h / 2},
                            {"right", r.x + r.w + 1, r.y + r.h / 4, 0, 1, r.h / 2}};
      for (const auto& side : sides) {
        int ringed = 0;
        for (int i = 0; i < side.n; ++i) {
          const int x = side.x0 + i * side.dx, y = side.y0 + i * side.dy;
          if (contrastRatio(before.at(x, y), after.at(x, y)) >= kReadable) ++ringed;
        }
        EXPECT_GE(ringed * 10, side.n * 9) << side.name << " side: " << ringed << " of " << side.n << " pixels ringed";
      }
      app->key("Escape");
    }
  }
}

// Labels with room beside or below them are shown whole at 1280 px and at the narrowest
// width, in both themes: the cards' titles and subtitles take the lines their card has room
// for, and a figure of the week's minutes is not broken over two lines.
TEST_F(VisualE2eTest, LabelsWithRoomAreShownWhole) {
  struct Label {
    std::string text;
    std::vector<std::string> whole;  // parts that must stay on one line
  };
  struct Page {
    std::string name;
    std::string way;  // the shell's entry
    std::string route;
    std::vector<Label> labels;
  };
  const std::vector<Page> pages = {
      {"dashboard", "Startseite", "/home", {{"1 Std. 01 / 2 Std. 30", {"1 Std. 01", "2 Std. 30"}}}},
      {"practice", "Üben", "/ueben", {{"Wortschatz & Grammatik", {}}}},
  };
  // The no-break spaces that hold a figure together read as blanks here.
  auto plain = [](std::string s) {
    for (std::size_t at; (at = s.find("\u00a0")) != std::string::npos;) s.replace(at, 2, " ");
    return s;
  };
  // 61 of 150 minutes: "1 Std. 01 / 2 Std. 30".
  const nlohmann::json progress = {{"streakDays", 4},
                                   {"streakRecord", 11},
                                   {"weekMinutesDone", 61},
                                   {"weekMinutesGoal", 150},
                                   {"attempts", nlohmann::json::array()},
                                   {"skills", {{"lesen", 70}}}};
  for (const auto& size : kWindowSizes) {
    SCOPED_TRACE(size.name);
    backend->reset();
    backend->post("/__dev/progress", {{"email", kDemoEmail}, {"body", progress}});
    auto app = startApp(*backend, Start::signedIn, size.width, size.height);
    ASSERT_TRUE(app->waitRoute("/home"));
    for (const std::string theme : {"light", "dark"}) {
      SCOPED_TRACE(theme);
      if (theme == "dark") {
        app->click("Profil");
        ASSERT_TRUE(app->waitRoute("/reglages"));
        app->click("reglages-theme");
        app->click("settings-theme-sheet-1");
        app->waitStill();
      }
      for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        app->click(page.way);
        ASSERT_TRUE(app->waitRoute(page.route));
        auto find = [&](const AppState& s, const std::string& key) -> const Text* {
          for (const auto& t : s.texts)
            if (plain(t.text) == key) return &t;
          return nullptr;
        };
        if (!app->waitFor([&](const AppState& s) { return find(s, page.labels.front().text); })) {
          ADD_FAILURE() << page.labels.front().text << " not shown";
          continue;
        }
        app->waitStill(5s, 400ms);
        app->shot("labels-" + page.name + "-" + size.name + "-" + theme);
        const AppState s = app->state();
        EXPECT_EQ(s.window.w, size.width);
        for (const auto& label : page.labels) {
          const Text* t = find(s, label.text);
          if (!t) {
            ADD_FAILURE() << label.text << " not shown";
            continue;
          }
          EXPECT_FALSE(t->cut) << "\"" << t->text << "\" is cut";
          for (const auto& part : label.whole) {
            bool onOneLine = false;
            for (const auto& line : t->lines) onOneLine |= plain(line).find(part) != std::string::npos;
            EXPECT_TRUE(onOneLine) << "\"" << part << "\" is broken over lines in \"" << t->text << "\"";
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace sorvani::testing
