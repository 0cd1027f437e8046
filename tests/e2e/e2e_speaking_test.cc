// The speaking module through real input: from the practice hub to a part's configuration,
// the exercise with "Ich bin bereit" and the 3-2-1, and the refusal of the live session on
// this desktop (its message shown, the page closed, nothing sent to the back end); the
// topic choice before a conversation with Vessa (the arrows by pointer and keyboard, a drag
// of the carousel, the draw and its landing) up to the same refusal; and every page at
// 1280x720 and the narrowest width, light and dark.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {
namespace {

class SpeakingE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend = new DevBackend(); }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }
  void SetUp() override { backend->reset(); }

  static bool liveRequestSent() {
    for (auto& r : backend->requests())
      if (r["path"].get<std::string>().rfind("/api/speaking/live", 0) == 0) return true;
    return false;
  }

  static inline DevBackend* backend = nullptr;
};

// The card whose label contains `text` (the hub's cards read "Teil N : <title>").
std::optional<Control> cardWith(RealApp& app, const std::string& text) {
  std::optional<Control> found;
  app.waitFor([&](const AppState& s) {
    for (const auto& c : s.controls)
      if (c.name.find(text) != std::string::npos || c.text.find(text) != std::string::npos) {
        found = c;
        return true;
      }
    return false;
  });
  return found;
}

// Any label with this widget name showing exactly `text` (a step leaving by cross-fade may
// still show its own for a moment).
bool showsText(const AppState& s, const std::string& id, const std::string& text) {
  for (const auto& t : s.texts)
    if (t.id == id && t.text == text) return true;
  return false;
}

std::string textOf(const AppState& s, const std::string& id) {
  const Text* t = textWithId(s, id);
  return t ? t->text : std::string();
}

// This desktop refuses live audio (e2e_speaking_live_test walks a run past it).
const char* kWebOnly =
    "Vessa-Live-Audio ist vorerst in der Web-App verfügbar. Nutzen Sie den Browser oder Teile / einen Partner.";

TEST_F(SpeakingE2eTest, AnExerciseRunsUpToTheCountdownAndTheLiveRefusalClosesIt) {
  auto app = startApp(*backend, Start::signedIn);
  ASSERT_TRUE(app->waitRoute("/home"));
  app->click("Üben");
  ASSERT_TRUE(app->waitRoute("/ueben"));
  ASSERT_TRUE(app->scrollIntoView("ueben-card-sprechen"));
  app->click("ueben-card-sprechen");
  ASSERT_TRUE(app->waitRoute("/speaking"));
  // The card title is the topic without its "Aufgabe:" prefix.
  auto card = cardWith(*app, "Ein Abschiedsfest");
  ASSERT_TRUE(card) << app->state().raw.dump().substr(0, 2000);
  EXPECT_EQ(card->name.find("Aufgabe"), std::string::npos);
  app->click(*card);
  ASSERT_TRUE(app->waitRoute("/speaking/config?type=1"));
  ASSERT_TRUE(app->waitControl("Training"));
  app->click("Training");
  ASSERT_TRUE(app->scrollIntoView("Übung starten"));
  app->click("Übung starten");
  ASSERT_TRUE(app->waitRoute("/speaking/exercise?type=1"));
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return s.findText("Punkte zu behandeln"); }));
  ASSERT_TRUE(app->scrollIntoView("Ich bin bereit"));
  app->click("Ich bin bereit");
  // The 3-2-1 is drawn (no control to read); the page stays on it for three seconds.
  EXPECT_FALSE(app->waitFor([](const AppState& s) { return s.route != "/speaking/exercise?type=1"; }, 2s));
  // After 3-2-1 the live start is refused: its text as an error notice, and the page closes.
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return s.snack.find(kWebOnly) != std::string::npos; }, 10s))
      << app->state().snack;
  ASSERT_TRUE(app->waitRoute("/speaking/config?type=1"));
  EXPECT_FALSE(liveRequestSent());
  // Training was kept for this part: back on the page it is still chosen.
  auto training = app->waitControl("Training");
  ASSERT_TRUE(training);
  EXPECT_EQ(training->active, std::optional<bool>(true));
}

TEST_F(SpeakingE2eTest, TheSpeakingPagesAtTheNarrowestWidth) {
  auto app = startApp(*backend, Start::signedIn, 360, 720);
  ASSERT_TRUE(app->waitRoute("/home"));
  app->click("Üben");
  ASSERT_TRUE(app->waitRoute("/ueben"));
  ASSERT_TRUE(app->scrollIntoView("ueben-card-sprechen"));
  app->click("ueben-card-sprechen");
  ASSERT_TRUE(app->waitRoute("/speaking"));
  auto card = cardWith(*app, "Über ein Thema");
  ASSERT_TRUE(card);
  app->shot("speaking_hub_360");
  ASSERT_TRUE(app->scrollIntoView("Teil 3 : Über ein Thema sprechen"));
  app->click("Teil 3 : Über ein Thema sprechen");
  ASSERT_TRUE(app->waitRoute("/speaking/config?type=3"));
  app->shot("speaking_config_360");
}

// ---- the topic choice before a conversation with Vessa ----

// The dev back end's catalogue, in its order.
const std::vector<std::string> kTopics = {"Handyverbot an Schulen",       "Vier-Tage-Woche",
                                          "Fleischlose Kantine",          "Autofreie Innenstadt",
                                          "Haustiere in der Mietwohnung", "Online-Unterricht"};

// The topic card nearest the middle of the carousel band (between the two arrows).
std::string centredCard(const AppState& s) {
  const Control* left = s.find("speaking-pick-left");
  const Control* right = s.find("speaking-pick-right");
  if (!left || !right) return {};
  int mid = (left->rect.x + left->rect.w + right->rect.x) / 2;
  const Control* best = nullptr;
  for (const auto& c : s.controls)
    if (c.id == "speaking-topic-card" && c.onScreen() &&
        (!best || std::abs(c.rect.cx() - mid) < std::abs(best->rect.cx() - mid)))
      best = &c;
  return best ? best->name : std::string();
}

// The pick step has settled on card `index` (counted from 0): its counter and its centred card.
bool pickShows(RealApp& app, std::size_t index) {
  const std::string counter = std::to_string(index + 1) + " / " + std::to_string(kTopics.size());
  bool ok = app.waitFor([&](const AppState& s) {
    return showsText(s, "speaking-pick-counter", counter) && centredCard(s) == kTopics[index];
  });
  if (!ok) {
    auto s = app.state();
    ADD_FAILURE() << "wanted " << counter << " on " << kTopics[index] << "; shows "
                  << textOf(s, "speaking-pick-counter") << " on " << centredCard(s);
  }
  return ok;
}

// The start button of the intro and of the pick step (its widget name sits on a wrapper).
const char* kStartWithVessa = "Mit Vessa starten";

bool webOnlyShown(const AppState& s) { return showsText(s, "speaking-vessa-error-text", kWebOnly); }

// One back arrow on the page, named in the interface's language.
bool oneBackArrow(const AppState& s) {
  int named = 0;
  for (const auto& c : s.controls) {
    if (c.area != "page") continue;
    const bool backId = c.id.size() > 5 && c.id.compare(c.id.size() - 5, 5, "-back") == 0;
    if (c.name == "Back" || (backId && c.id != "speaking-vessa-back")) {
      ADD_FAILURE() << "another back control: " << c.id << " \"" << c.name << "\"";
      return false;
    }
    if (c.name == "Zurück") ++named;
  }
  const Control* back = s.find("speaking-vessa-back");
  EXPECT_TRUE(back && back->name == "Zurück");
  return named == 1;
}

class SpeakingVessaE2eTest : public SpeakingE2eTest {
 protected:
  static bool liveTokenAsked() { return !backend->requests("/api/speaking/live-token").empty(); }
  // From home through the live speaking hub to the Vessa page, then its start to the choice of mode.
  static void openTopicChoice(RealApp& app) {
    app.click("Sprechen Live");
    ASSERT_TRUE(app.waitRoute("/speaking-peer"));
    ASSERT_TRUE(app.scrollIntoView("speaking-peer-choice-vessa"));
    app.click("speaking-peer-choice-vessa");
    ASSERT_TRUE(app.waitRoute("/vessa"));
    // The start answers once the catalogue is in.
    ASSERT_TRUE(runStep(app, kStartWithVessa));
    ASSERT_TRUE(app.waitControl("speaking-mode-choose"));
    ASSERT_TRUE(app.waitControl("speaking-mode-random"));
  }
};

TEST_F(SpeakingVessaE2eTest, ATopicPickedByArrowsKeysAndDragThenStartedMeetsTheWebOnlyMessage) {
  auto app = startApp(*backend, Start::signedIn);
  ASSERT_TRUE(app->waitRoute("/home"));
  openTopicChoice(*app);
  app->click("speaking-mode-choose");
  ASSERT_TRUE(app->waitControl("speaking-pick-right"));
  ASSERT_TRUE(pickShows(*app, 0));
  EXPECT_FALSE(app->state().find("speaking-pick-left")->sensitive);

  // The right arrow by pointer, then by keyboard from where the click left the focus.
  app->click("speaking-pick-right");
  ASSERT_TRUE(pickShows(*app, 1));
  ASSERT_TRUE(app->waitFocus("speaking-pick-right"));
  app->key("space");
  ASSERT_TRUE(pickShows(*app, 2));
  // The left arrow reached with Tab and pressed with Return.
  ASSERT_TRUE(app->tabTo("speaking-pick-left"));
  app->key("Return");
  ASSERT_TRUE(pickShows(*app, 1));

  // A drag on the centred card, by most of a card's page, moves one card on; the other way, one back.
  auto dragCentred = [&](std::size_t index, int direction) {
    // The cards must have come to rest: a press where a moving card was misses it.
    app->waitStill(3s, 300ms);
    auto s = app->state();
    const Control* left = s.find("speaking-pick-left");
    const Control* right = s.find("speaking-pick-right");
    const Control* card = nullptr;
    for (const auto& c : s.controls)
      if (c.id == "speaking-topic-card" && c.name == kTopics[index]) card = &c;
    ASSERT_TRUE(left && right && card);
    const int band = right->rect.x - (left->rect.x + left->rect.w);
    const int page = std::max(228, band * 55 / 100);
    const int x = card->rect.cx(), y = card->rect.cy();
    app->drag(x, y, x + direction * page * 7 / 10, y, {.steps = 16});
  };
  dragCentred(1, -1);
  ASSERT_TRUE(pickShows(*app, 2));
  dragCentred(2, +1);
  ASSERT_TRUE(pickShows(*app, 1));
  app->shot("speaking_pick_dragged");

  // The start with the centred topic is refused on this desktop before anything is asked.
  ASSERT_TRUE(app->scrollIntoView(kStartWithVessa));
  app->click(kStartWithVessa);
  ASSERT_TRUE(app->waitFor(webOnlyShown)) << textOf(app->state(), "speaking-vessa-error-text");
  EXPECT_FALSE(liveTokenAsked());
  // The pick stays where it was, ready for another try.
  ASSERT_TRUE(pickShows(*app, 1));
  ASSERT_TRUE(app->waitControl(kStartWithVessa));

  // The page's one back arrow steps back: pick, choice of mode, introduction, then the hub.
  EXPECT_TRUE(oneBackArrow(app->state()));
  app->click("speaking-vessa-back");
  ASSERT_TRUE(app->waitControl("speaking-mode-choose"));
  EXPECT_TRUE(oneBackArrow(app->state()));
  app->click("speaking-vessa-back");
  ASSERT_TRUE(app->waitControl(kStartWithVessa));
  EXPECT_FALSE(app->state().find("speaking-mode-choose"));
  EXPECT_TRUE(oneBackArrow(app->state()));
  app->click("speaking-vessa-back");
  ASSERT_TRUE(app->waitRoute("/speaking-peer"));
}

TEST_F(SpeakingVessaE2eTest, ARandomDrawLandsOnATopicAndItsStartMeetsTheWebOnlyMessage) {
  auto app = startApp(*backend, Start::signedIn);
  ASSERT_TRUE(app->waitRoute("/home"));
  openTopicChoice(*app);
  app->click("speaking-mode-random");
  // The draw lands by itself: the title of the drawn topic replaces "Thema wird gezogen…", the
  // skip goes, the back arrow no longer answers.
  std::string landed;
  ASSERT_TRUE(app->waitFor([&](const AppState& st) {
    landed = textOf(st, "speaking-spin-label");
    return std::find(kTopics.begin(), kTopics.end(), landed) != kTopics.end() && !st.find("speaking-spin-skip");
  })) << "the draw shows "
      << landed;
  // Half a second after landing the conversation is started with it, and refused here.
  ASSERT_TRUE(app->waitFor(webOnlyShown)) << textOf(app->state(), "speaking-vessa-error-text");
  EXPECT_FALSE(liveTokenAsked());
  // The landed card stays, with its title.
  EXPECT_EQ(textOf(app->state(), "speaking-spin-label"), landed);
  app->shot("speaking_spin_landed");
  // Once landed, the page's back arrow no longer steps back to the draw: it leads to the hub.
  EXPECT_TRUE(oneBackArrow(app->state()));
  app->click("speaking-vessa-back");
  ASSERT_TRUE(app->waitRoute("/speaking-peer"));
}

// ---- every page in every form ----

// Every speaking page at 1280x720 and at the narrowest width, light and dark, for looking at
// (SORVANI_SHOTS names the directory). The walk holds in each form, and no page widens the
// window beyond the width it was given.
class SpeakingShots : public SpeakingVessaE2eTest, public ::testing::WithParamInterface<std::pair<int, bool>> {
 protected:
  void clickWhenShown(RealApp& app, const std::string& id) {
    ASSERT_TRUE(app.waitControl(id)) << id;
    ASSERT_TRUE(app.scrollIntoView(id)) << id;
    app.click(id);
  }
  void shoot(RealApp& app, const std::string& page) {
    app.waitStill();
    EXPECT_LE(app.state().window.w, homeWidth) << page << " widens the window; widest way down: " << [&] {
      std::string out;
      const auto path = app.widthPath();
      for (std::size_t i = path.size() > 6 ? path.size() - 6 : 0; i < path.size(); ++i)
        out += "\n  " + path[i].value("id", "") + " [" + path[i].value("classes", "") + "] min " +
               std::to_string(path[i].value("min", 0));
      return out;
    }();
    app.shot("speaking-" + page + "-" + tag);
  }
  // The live speaking hub from the shell: its navigation item, behind the menu on a narrow page.
  void openLiveHub(RealApp& app) {
    if (!app.state().find("Sprechen Live")) clickWhenShown(app, "Menü");
    clickWhenShown(app, "Sprechen Live");
    ASSERT_TRUE(app.waitRoute("/speaking-peer"));
  }
  // The notice of a refusal is closed, as a learner would, before going on beneath it.
  void closeNotice(RealApp& app) {
    clickWhenShown(app, "zr-snack-bar-close");
    ASSERT_TRUE(app.waitFor([](const AppState& s) { return !s.find("zr-snack-bar-close") && s.snack.empty(); }))
        << app.state().snack;
  }
  int width = GetParam().first;
  int homeWidth = 0;  // the shell's own width on the home page, where the walk starts
  bool dark = GetParam().second;
  std::string tag = std::string(dark ? "dark" : "light") + "-" + std::to_string(width);
};

TEST_P(SpeakingShots, EveryPage) {
  auto app = startApp(*backend, Start::signedIn, width, 720);
  ASSERT_TRUE(app->waitRoute("/home"));
  app->waitStill();
  // The shell's bottom bar may hold the window wider than asked; no speaking page may add to it.
  homeWidth = std::max(width, app->state().window.w);
  if (dark) {
    app->click("Profil");
    ASSERT_TRUE(app->waitRoute("/reglages"));
    clickWhenShown(*app, "reglages-theme");
    clickWhenShown(*app, "settings-theme-sheet-1");
    app->waitStill();
  }
  app->click("Üben");
  ASSERT_TRUE(app->waitRoute("/ueben"));
  clickWhenShown(*app, "ueben-card-sprechen");
  ASSERT_TRUE(app->waitRoute("/speaking"));
  auto card = cardWith(*app, "Ein Abschiedsfest");
  ASSERT_TRUE(card);
  shoot(*app, "hub");
  ASSERT_TRUE(app->scrollIntoView(card->name));
  app->click(card->name);
  ASSERT_TRUE(app->waitRoute("/speaking/config?type=1"));
  ASSERT_TRUE(app->waitControl("Training"));
  shoot(*app, "config");
  clickWhenShown(*app, "Training");
  clickWhenShown(*app, "Übung starten");
  ASSERT_TRUE(app->waitRoute("/speaking/exercise?type=1"));
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return s.findText("Punkte zu behandeln"); }));
  shoot(*app, "exercise");
  clickWhenShown(*app, "Ich bin bereit");
  app->shot("speaking-countdown-" + tag);
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return s.snack.find(kWebOnly) != std::string::npos; }, 10s));
  ASSERT_TRUE(app->waitRoute("/speaking/config?type=1"));
  closeNotice(*app);

  // The conversation with Vessa.
  openLiveHub(*app);
  clickWhenShown(*app, "speaking-peer-choice-vessa");
  ASSERT_TRUE(app->waitRoute("/vessa"));
  ASSERT_TRUE(app->waitControl(kStartWithVessa));
  shoot(*app, "vessa");
  ASSERT_TRUE(runStep(*app, kStartWithVessa));
  ASSERT_TRUE(app->waitControl("speaking-mode-choose"));
  shoot(*app, "topic-mode");
  clickWhenShown(*app, "speaking-mode-choose");
  ASSERT_TRUE(pickShows(*app, 0));
  shoot(*app, "topic-pick");
  clickWhenShown(*app, kStartWithVessa);
  ASSERT_TRUE(app->waitFor(webOnlyShown));
  shoot(*app, "topic-pick-refused");
  clickWhenShown(*app, "speaking-vessa-back");
  clickWhenShown(*app, "speaking-mode-random");
  app->shot("speaking-topic-spin-" + tag);
  ASSERT_TRUE(app->waitFor([](const AppState& s) {
    return std::find(kTopics.begin(), kTopics.end(), textOf(s, "speaking-spin-label")) != kTopics.end() &&
           webOnlyShown(s);
  }));
  shoot(*app, "topic-landed-refused");
}

INSTANTIATE_TEST_SUITE_P(Forms, SpeakingShots,
                         ::testing::Values(std::pair<int, bool>{1280, false}, std::pair<int, bool>{360, false},
                                           std::pair<int, bool>{1280, true}, std::pair<int, bool>{360, true}),
                         [](const auto& info) {
                           return std::string(info.param.second ? "dark" : "light") + std::to_string(info.param.first);
                         });

}  // namespace
}  // namespace sorvani::testing
