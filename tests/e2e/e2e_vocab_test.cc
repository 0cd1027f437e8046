// The vocabulary of the week through real input, reached as a learner reaches it (practice
// hub → vocabulary and grammar → vocabulary): search and an entry marked known; the deck
// dragged left and right with the pointer and decided with the keyboard to its end; a quiz
// round, its result and the next round. At 1280x720 and at the narrowest width.
// SORVANI_SHOTS=<dir> keeps screenshots (home, entry, deck at rest, mid-drag and mid-flip,
// quiz, result) in light, and the same pages in dark.

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <thread>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {
namespace {

using Size = WindowSize;

// "3 / 12" → {3, 12}; {0, 0} when the text is not shown.
std::pair<int, int> positionOf(const AppState& s, const std::string& id) {
  for (const auto& t : s.texts) {
    if (t.id != id) continue;
    std::smatch m;
    if (std::regex_search(t.text, m, std::regex(R"((\d+)\s*/\s*(\d+))"))) return {std::stoi(m[1]), std::stoi(m[2])};
  }
  return {0, 0};
}

bool hasText(const AppState& s, const std::string& id) { return textWithId(s, id) != nullptr; }

class VocabE2eTest : public ::testing::TestWithParam<Size> {
 protected:
  static void SetUpTestSuite() { backend = new DevBackend(); }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }
  void SetUp() override {
    backend->reset();
    backend->del("/__dev/vocab/progress");
    app = startApp(*backend, Start::signedIn, GetParam().width, GetParam().height);
  }

  // From the signed-in home to the vocabulary home, by clicks only.
  void openVocabHome() {
    app->click("Üben");
    ASSERT_TRUE(app->waitRoute("/ueben"));
    ASSERT_TRUE(app->waitControl("ueben-card-enrich", 10s));
    app->click("ueben-card-enrich");
    ASSERT_TRUE(app->waitRoute("/enrich"));
    app->click("Wortschatz");
    ASSERT_TRUE(app->waitRoute("/vocab", 20s));
    ASSERT_TRUE(app->waitControl("Wörter-Stapel", 20s));
    app->waitStill(5s, 300ms);
    // A page that asks more than the window for a moment widens it for good (a GTK3 window
    // never shrinks back by itself), and a narrow shell then loses its bottom bar.
    EXPECT_EQ(app->state().window.w, GetParam().width) << "the vocabulary home widened the window";
  }
  std::string tag(const std::string& what) const { return "vocab_" + what + "_" + GetParam().name; }
  nlohmann::json uploads() { return backend->get("/__dev/vocab/progress")["uploads"]; }

  static inline DevBackend* backend = nullptr;
  std::unique_ptr<RealApp> app;
};

TEST_P(VocabE2eTest, SearchOpenAnEntryAndMarkItKnown) {
  openVocabHome();
  if (HasFatalFailure() || IsSkipped()) return;
  app->shot(tag("home"));
  // One letter searches nothing; two do, once the typing rests.
  app->click("vocab-search");
  ASSERT_TRUE(app->waitFocus("vocab-search"));
  app->type("b");
  std::this_thread::sleep_for(700ms);
  EXPECT_TRUE(backend->requests("/api/vocab/search").empty());
  app->type("ahn");
  ASSERT_TRUE(app->waitFor([&](const AppState&) { return backend->requests("/api/vocab/search").size() == 1; }));
  ASSERT_TRUE(app->waitControl("Bahnhof"));
  app->shot(tag("search"));
  // The clear cross at the end of the field empties it and brings the word grid back.
  auto field = app->waitControl("vocab-search");
  ASSERT_TRUE(field);
  app->clickAt(field->rect.x + field->rect.w - 16, field->rect.cy());
  ASSERT_TRUE(app->waitFor([](const AppState& s) {
    const Control* f = s.find("vocab-search");
    return f && f->text.empty();
  }));

  // The first word of the grid, marked known.
  app->click("vocab-word-tile");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return s.route.rfind("/vocab/entry/", 0) == 0; }));
  ASSERT_TRUE(app->waitControl("Kann ich"));
  app->shot(tag("entry"));
  app->click("Kann ich");
  ASSERT_TRUE(app->waitFor([&](const AppState&) { return uploads().size() == 1; }));
  EXPECT_EQ(uploads()[0]["status"], "known");
  app->click("vocab-entry-back");
  ASSERT_TRUE(app->waitRoute("/vocab"));
  // The hero counts the word as known.
  EXPECT_TRUE(app->waitFor([](const AppState& s) {
    for (const auto& t : s.texts)
      if (t.id == "vocab-hero-counts") return t.text.rfind("Gekonnt 1 ", 0) == 0;
    return false;
  }));
}

TEST_P(VocabE2eTest, TheDeckByPointerAndKeyboardToItsEnd) {
  openVocabHome();
  if (HasFatalFailure() || IsSkipped()) return;
  app->click("Wörter-Stapel");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return s.route.rfind("/vocab/flashcards", 0) == 0; }));
  auto card = app->waitControl("vocab-swipe-card");
  ASSERT_TRUE(card);
  app->waitStill(5s, 300ms);
  auto at = [&] { return positionOf(app->state(), "vocab-deck-position"); };
  const int n = at().second;
  ASSERT_GE(n, 4);
  EXPECT_EQ(at().first, 1);
  app->shot(tag("deck"));
  const int cx = card->rect.cx(), cy = card->rect.cy(), w = card->rect.w;
  // A screen reader reads the drawn card by its word, not by the hint.
  const std::string firstWord = card->name;
  EXPECT_FALSE(firstWord.empty());
  EXPECT_EQ(firstWord.find("Tippe"), std::string::npos) << firstWord;
  auto cardName = [&] {
    const auto* c = app->state().find("vocab-swipe-card");
    return c ? c->name : std::string();
  };

  // A short slow drag springs back.
  app->drag(cx, cy, cx + 30, cy, {.steps = 6, .stepDelay = 60ms});
  app->waitStill(3s, 400ms);
  EXPECT_EQ(at().first, 1);
  // Past the threshold to the right: known. Half-way, a look at the card mid-drag.
  app->drag(cx, cy, cx + w / 5, cy, {.steps = 6, .stepDelay = 16ms, .release = false});
  app->shot(tag("deck_mid_drag"));
  app->drag(cx + w / 5, cy, cx + w / 2, cy, {.steps = 6, .stepDelay = 16ms, .release = false});
  app->release();
  ASSERT_TRUE(app->waitFor([&](const AppState&) { return at().first == 2; }, 5s));
  EXPECT_TRUE(app->waitFor([&](const AppState&) { return !cardName().empty() && cardName() != firstWord; }, 5s))
      << "the next card is still named " << cardName();
  // To the left: to review.
  app->drag(cx, cy, cx - w / 2, cy, {.steps = 10, .stepDelay = 16ms});
  ASSERT_TRUE(app->waitFor([&](const AppState&) { return at().first == 3; }, 5s));
  EXPECT_TRUE(app->waitFor([](const AppState& s) {
    for (const auto& t : s.texts)
      if (t.id == "vocab-deck-tally") return t.text == "Gekonnt 1 · Üben 1";
    return false;
  }));

  // The keyboard: a click gives the card the focus (and turns it), Space turns it again,
  // the arrows decide.
  app->click("vocab-swipe-card");
  ASSERT_TRUE(app->waitFocus("vocab-swipe-card"));
  {
    // Turned: its back shows the word it is named by.
    app->waitStill(3s, 400ms);
    const std::string name = cardName();
    const std::string lemma = name.substr(name.rfind(' ') == std::string::npos ? 0 : name.rfind(' ') + 1);
    EXPECT_TRUE(app->waitFor([&](const AppState& s) { return s.findText(lemma) != nullptr; }, 3s))
        << "the back does not show " << lemma;
  }
  app->key("space");
  std::this_thread::sleep_for(200ms);
  app->shot(tag("deck_mid_flip"));
  app->waitStill(3s, 400ms);
  app->key("Right");
  ASSERT_TRUE(app->waitFor([&](const AppState&) { return at().first == 4; }, 5s));
  // With one of the deck's buttons focused the arrows still decide the card.
  for (const char* button : {"Nochmal üben", "Kann ich"}) {
    if (at().first >= n - 1) break;
    SCOPED_TRACE(button);
    ASSERT_TRUE(app->tabTo(button));
    const int before = at().first;
    app->key("Right");
    ASSERT_TRUE(app->waitFor([&](const AppState&) { return at().first == before + 1; }, 5s));
  }
  while (at().first >= 4 && at().first < n) {
    const int before = at().first;
    app->key("Left");
    ASSERT_TRUE(app->waitFor([&](const AppState&) { return at().first == before + 1; }, 5s));
  }
  app->key("Left");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return hasText(s, "vocab-deck-done"); }, 8s));
  app->shot(tag("deck_done"));
  ASSERT_TRUE(app->waitFor([&](const AppState&) { return uploads().size() == static_cast<std::size_t>(n); }, 15s))
      << uploads().dump();
  app->click("Nochmal");
  EXPECT_TRUE(app->waitControl("vocab-swipe-card"));
}

TEST_P(VocabE2eTest, AQuizRoundItsResultAndTheNextRound) {
  openVocabHome();
  if (HasFatalFailure() || IsSkipped()) return;
  app->click("Multiple-Choice-Quiz");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return s.route.rfind("/vocab/quiz", 0) == 0; }));
  ASSERT_TRUE(app->waitControl("vocab-quiz-option-0", 20s));
  const int n = positionOf(app->state(), "vocab-quiz-progress").second;
  ASSERT_GT(n, 0);
  app->shot(tag("quiz"));
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    // Answered: the button below the question is enabled ("Weiter", the last "Ergebnis ansehen").
    const std::string next = i + 1 < n ? "Weiter" : "Ergebnis ansehen";
    auto answered = [&next](const AppState& s) {
      const Control* b = s.find(next);
      return b && b->sensitive;
    };
    app->waitStill(5s, 300ms);
    app->click("vocab-quiz-option-0");
    ASSERT_TRUE(app->waitFor(answered, 10s));
    if (i == 0) app->shot(tag("quiz_answered"));
    app->click(next);
    if (i + 1 < n) {
      ASSERT_TRUE(app->waitFor([&](const AppState& s) { return positionOf(s, "vocab-quiz-progress").first == i + 2; }));
    }
  }
  ASSERT_TRUE(app->waitRoute("/vocab/quiz/result", 20s));
  ASSERT_TRUE(app->waitControl("10 neue Fragen"));
  app->shot(tag("result"));
  app->click("practice-result-tab-correction");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return s.find("practice-result-tab-correction") != nullptr; }));
  app->shot(tag("result_correction"));
  app->click("practice-result-tab-verdict");
  ASSERT_TRUE(app->waitControl("10 neue Fragen"));
  app->click("10 neue Fragen");
  ASSERT_TRUE(app->waitFor([](const AppState& s) {
    return s.route.rfind("/vocab/quiz", 0) == 0 && s.route.find("result") == std::string::npos;
  }));
  EXPECT_TRUE(app->waitFor([](const AppState& s) {
    for (const auto& t : s.texts)
      if (t.id == "vocab-quiz-progress") return t.text.rfind("Runde 2", 0) == 0;
    return false;
  }));
}

// The pages in the dark theme, chosen in the settings as a learner chooses it: each page
// and the card in the middle of a drag and of a turn, for looking at (SORVANI_SHOTS).
TEST_P(VocabE2eTest, ThePagesInTheDarkTheme) {
  app->click("Profil");
  ASSERT_TRUE(app->waitRoute("/reglages"));
  app->waitStill();
  EXPECT_EQ(app->screenshot().width, GetParam().width) << "the settings page is wider than the window";
  app->click("reglages-theme");
  app->waitStill();
  EXPECT_EQ(app->screenshot().width, GetParam().width) << "the theme sheet is wider than the window";
  app->click("settings-theme-sheet-1");  // dark
  app->waitStill();
  EXPECT_EQ(app->screenshot().width, GetParam().width) << "the dark theme made the window wider";
  openVocabHome();
  if (HasFatalFailure()) return;
  app->shot(tag("dark_home"));
  app->click("vocab-word-tile");
  ASSERT_TRUE(app->waitControl("Kann ich"));
  app->shot(tag("dark_entry"));
  app->click("vocab-entry-back");
  ASSERT_TRUE(app->waitRoute("/vocab"));
  app->click("Wörter-Stapel");
  auto card = app->waitControl("vocab-swipe-card");
  ASSERT_TRUE(card);
  app->waitStill(5s, 300ms);
  app->shot(tag("dark_deck"));
  const int cx = card->rect.cx(), cy = card->rect.cy(), w = card->rect.w;
  app->drag(cx, cy, cx + w / 5, cy, {.steps = 6, .stepDelay = 16ms, .release = false});
  app->shot(tag("dark_deck_mid_drag"));
  // Let go short of the threshold: the card springs back.
  app->drag(cx + w / 5, cy, cx, cy, {.steps = 6, .stepDelay = 16ms});
  app->waitStill(3s, 400ms);
  app->click("vocab-swipe-card");
  ASSERT_TRUE(app->waitFocus("vocab-swipe-card"));
  app->key("space");
  std::this_thread::sleep_for(200ms);
  app->shot(tag("dark_deck_mid_flip"));
  app->key("alt+Left");
  ASSERT_TRUE(app->waitRoute("/vocab"));
  app->click("Multiple-Choice-Quiz");
  ASSERT_TRUE(app->waitControl("vocab-quiz-option-0", 20s));
  app->waitStill(5s, 300ms);
  app->click("vocab-quiz-option-0");
  ASSERT_TRUE(app->waitFor([](const AppState& s) {
    const Control* b = s.find("Weiter");
    return b && b->sensitive;
  }));
  app->shot(tag("dark_quiz_answered"));
  const int n = positionOf(app->state(), "vocab-quiz-progress").second;
  for (int i = 1; i < n; ++i) {
    app->click("Weiter");
    ASSERT_TRUE(app->waitFor([&](const AppState& s) { return positionOf(s, "vocab-quiz-progress").first == i + 1; }));
    app->waitStill(5s, 300ms);
    app->click("vocab-quiz-option-0");
    const std::string next = i + 1 < n ? "Weiter" : "Ergebnis ansehen";
    ASSERT_TRUE(app->waitFor([&next](const AppState& s) {
      const Control* b = s.find(next);
      return b && b->sensitive;
    }));
  }
  app->click("Ergebnis ansehen");
  ASSERT_TRUE(app->waitControl("10 neue Fragen", 20s));
  app->shot(tag("dark_result"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, VocabE2eTest, ::testing::ValuesIn(kWindowSizes),
                         [](const ::testing::TestParamInfo<Size>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace sorvani::testing
