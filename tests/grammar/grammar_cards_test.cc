// The answer cards of a multiple-choice session take each next question in place: the same
// card, its tiles fitted to the new options, its state back to unanswered.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "app/features/grammar_daily/presentation/grammar_cloze_card.h"
#include "app/features/grammar_daily/presentation/grammar_mcq_card.h"
#include "support/widget_finders.h"

using namespace sorvani::app;

namespace {

class GrammarCardReuse : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sorvani::testing::initGtkOnce(); }
};

// The cards live on screen: their effect runs on the frame clock, which only a realized
// widget has.
template <typename Card>
Card& onScreen(Gtk::OffscreenWindow& window, Card* card) {
  window.add(*card);
  window.show_all();
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
  return *card;
}

std::vector<std::string> tileNames(GrammarMcqCard& card) {
  std::vector<std::string> names;
  for (auto* t : card.tiles()) names.push_back(t->get_name());
  return names;
}

TEST_F(GrammarCardReuse, McqCardFitsItsTilesAndForgetsTheLastAnswer) {
  std::vector<std::string> picked;
  GrammarMcqCardProps p;
  p.prompt = "Ich gehe ___ Kino.";
  p.options = {"in das", "ins", "im"};
  p.onSelect = [&](const std::string& o) { picked.push_back(o); };
  Gtk::OffscreenWindow window;
  auto* card = &onScreen(window, Gtk::make_managed<GrammarMcqCard>(p));
  ASSERT_EQ(tileNames(*card), (std::vector<std::string>{"grammar-option-A", "grammar-option-B", "grammar-option-C"}));

  // Answered: the tiles' handler ignores activation until the next question (the learner's
  // real presses across reused tiles are walked in the grammar end-to-end test).
  card->update(std::string("ins"), true, "ins", std::nullopt);
  card->tiles()[0]->clicked();
  EXPECT_TRUE(picked.empty());

  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {{"der", "die", "das", "den"}, {"grammar-option-A", "grammar-option-B", "grammar-option-C", "grammar-option-D"}},
      {{"weil", "denn"}, {"grammar-option-A", "grammar-option-B"}},
  };
  for (const auto& c : cases) {
    const Gtk::Widget* first = card->tiles().front();
    card->setQuestion("Next", c.options);
    EXPECT_EQ(tileNames(*card), c.names);
    EXPECT_EQ(card->tiles().front(), first) << "the tiles already there are kept";
    EXPECT_FALSE(card->fx().backShown());
    card->tiles().back()->clicked();
    ASSERT_FALSE(picked.empty());
    EXPECT_EQ(picked.back(), c.options.back()) << "the reused tile's handler picks the new question's option";
    card->update(picked.back(), false, c.options.front(), std::nullopt);
  }
}

TEST_F(GrammarCardReuse, ClozeCardEmptiesAndReopensItsField) {
  int changes = 0;
  GrammarClozeCardProps p;
  p.prompt = "Er wartet ___ den Bus.";
  p.onChanged = [&](const std::string&) { ++changes; };
  Gtk::OffscreenWindow window;
  auto* card = &onScreen(window, Gtk::make_managed<GrammarClozeCard>(p));
  card->entry().set_text("auf");
  card->update(false, true, std::string("auf"), std::nullopt);
  EXPECT_FALSE(card->entry().is_sensitive());

  card->setPrompt("Sie denkt ___ ihn.");
  EXPECT_EQ(card->entry().get_text(), "");
  EXPECT_TRUE(card->entry().is_sensitive());
  EXPECT_FALSE(card->fx().backShown());
  EXPECT_EQ(changes, 2) << "typing and the emptying both reach the page";
}

// A later question from a hostile answer: its prompt and options are cut as the first one's
// are (a card once laid out a 20,000-character prompt of its second question whole, and its
// options lay a screen's height apart for every thousand characters).
TEST_F(GrammarCardReuse, LaterQuestionsCutLongTexts) {
  const std::string huge(20000, 'W');
  GrammarMcqCardProps m;
  m.prompt = "Ich gehe ___ Kino.";
  m.options = {"in das", "ins"};
  GrammarClozeCardProps c;
  c.prompt = "Er wartet ___ den Bus.";
  Gtk::OffscreenWindow mcqWindow, clozeWindow;
  auto* mcq = &onScreen(mcqWindow, Gtk::make_managed<GrammarMcqCard>(m));
  auto* cloze = &onScreen(clozeWindow, Gtk::make_managed<GrammarClozeCard>(c));
  mcq->setQuestion(huge + " ___", {huge, "im"});
  cloze->setPrompt(huge + " ___ " + huge);
  auto length = [](const Glib::ustring& s) { return s.size(); };
  for (Gtk::Widget* card : {static_cast<Gtk::Widget*>(mcq), static_cast<Gtk::Widget*>(cloze)}) {
    auto* prompt = sorvani::testing::findAs<Gtk::Label>(card, "grammar-prompt");
    ASSERT_NE(prompt, nullptr);
    EXPECT_LE(length(prompt->get_text()), kShownParagraphMaxChars) << card->get_name();
  }
  const auto labels = [](Gtk::Widget& w) {
    std::vector<Gtk::Label*> out;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& x) {
      if (auto* l = dynamic_cast<Gtk::Label*>(&x)) out.push_back(l);
      if (auto* box = dynamic_cast<Gtk::Container*>(&x))
        for (auto* child : box->get_children()) walk(*child);
    };
    walk(w);
    return out;
  };
  for (auto* tile : mcq->tiles())
    for (auto* l : labels(*tile)) EXPECT_LE(length(l->get_text()), kShownTextMaxChars) << tile->get_name();
}

}  // namespace
