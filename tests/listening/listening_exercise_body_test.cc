// The exercise body under X: built once, it follows answers, the width, the check and the
// review in place, keeping the widgets the learner's focus and scroll place are on.

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <vector>

#include "app/features/listening/presentation/widgets/listening_answer_review_chip.h"
#include "app/features/listening/presentation/widgets/listening_exercise_body.h"
#include "app/features/listening/presentation/widgets/listening_exercise_question_card.h"
#include "app/features/listening/presentation/widgets/listening_plus_minus_selector.h"
#include "support/widget_finders.h"

namespace sorvani::app::testing {
namespace {

using sorvani::testing::findAs;

void collectCards(Gtk::Widget& w, std::vector<ListeningExerciseQuestionCard*>& out) {
  if (auto* card = dynamic_cast<ListeningExerciseQuestionCard*>(&w)) out.push_back(card);
  if (auto* box = dynamic_cast<Gtk::Container*>(&w))
    for (auto* child : box->get_children()) collectCards(*child, out);
}

bool hasClass(Gtk::Widget& w, const char* name) { return w.get_style_context()->has_class(name); }

TEST(ListeningExerciseBody, FollowsAnswersWidthCheckAndReviewInPlace) {
  sorvani::testing::initGtkOnce();
  const std::vector<ListeningQuestion> questions{{"q1", "Der Zug fährt um acht.", {}},
                                                 {"q2", "Welches Gleis?", {{"a", "Gleis 2"}, {"b", "Gleis 5"}}}};
  ListeningExerciseBodyState state;
  state.card = ListeningExerciseAudioCardProps{};
  state.card->title = "Teil 1";
  std::vector<std::pair<std::string, std::string>> chosen;
  Gtk::Window window;
  auto* body = Gtk::make_managed<ListeningExerciseBody>(
      questions, [&](const std::string& q, const std::string& o) { chosen.emplace_back(q, o); }, state);
  window.add(*body);
  window.show_all();

  auto* audio = body->card();
  auto* scroller = body->scroller();
  auto* plus = findAs<Gtk::Button>(body, "listening-answer-q1-+");
  auto* minus = findAs<Gtk::Button>(body, "listening-answer-q1--");
  auto* gleis5 = findAs<Gtk::Button>(body, "listening-answer-q2-b");
  ASSERT_TRUE(audio && plus && minus && gleis5);
  EXPECT_FALSE(audio->is_ancestor(*scroller)) << "wide: the card has a column of its own";
  EXPECT_TRUE(plus->is_visible() && plus->is_sensitive());

  state.answers = {{"q1", "+"}, {"q2", "b"}};
  body->update(state);
  EXPECT_EQ(findAs<Gtk::Button>(body, "listening-answer-q1-+"), plus) << "the chosen chip is the one clicked";
  EXPECT_TRUE(hasClass(*plus, "zr-selected"));
  EXPECT_FALSE(hasClass(*minus, "zr-selected"));
  EXPECT_TRUE(hasClass(*gleis5, "zr-selected"));
  state.answers["q1"] = "-";
  body->update(state);
  EXPECT_FALSE(hasClass(*plus, "zr-selected"));
  EXPECT_TRUE(hasClass(*minus, "zr-selected"));

  // Narrow: the same card moves above the questions, into the one scrolled column.
  state.narrow = true;
  body->update(state);
  EXPECT_EQ(body->card(), audio);
  EXPECT_TRUE(audio->is_ancestor(*scroller));
  state.narrow = false;
  body->update(state);
  EXPECT_EQ(body->card(), audio);
  EXPECT_FALSE(audio->is_ancestor(*scroller));

  std::vector<ListeningExerciseQuestionCard*> cards;
  collectCards(*body, cards);
  ASSERT_EQ(cards.size(), 2u);
  // While the answers are checked they cannot be changed.
  state.selectable = false;
  body->update(state);
  for (auto* c : cards) EXPECT_EQ(c->selector(), nullptr);

  // The review: no card, a review chip per question the key names, the same scroller.
  state.card.reset();
  state.reviewing = true;
  state.answerKey = {{"q1", "+"}, {"q2", "b"}};
  body->update(state);
  EXPECT_EQ(body->card(), nullptr);
  EXPECT_EQ(body->scroller(), scroller);
  ASSERT_TRUE(cards[0]->reviewChip() && cards[1]->reviewChip());
  EXPECT_FALSE(cards[0]->reviewChip()->correct());
  EXPECT_TRUE(cards[1]->reviewChip()->correct());
  for (auto* c : cards) EXPECT_EQ(c->selector(), nullptr);
  EXPECT_TRUE(chosen.empty()) << "updates report no answers";
}

// A window cannot be smaller than its content's minimum: a long prompt in the recording's
// card grew the window past the screen, and the check button under it out of reach.
TEST(ListeningExerciseBody, ALongPromptScrollsInItsHalf) {
  sorvani::testing::initGtkOnce();
  std::string prompt = "Sie hören kurze Gespräche.";
  while (prompt.size() < 20000) prompt += " Überlange Zeile";
  ListeningExerciseBodyState state;
  state.card = ListeningExerciseAudioCardProps{};
  state.card->title = prompt;
  Gtk::Window window;
  auto* body = Gtk::make_managed<ListeningExerciseBody>(
      std::vector<ListeningQuestion>{{"q1", prompt, {}}}, [](const std::string&, const std::string&) {}, state);
  window.add(*body);
  window.show_all();
  int minWidth = 0, naturalWidth = 0, minHeight = 0, naturalHeight = 0;
  body->get_preferred_width(minWidth, naturalWidth);
  body->get_preferred_height_for_width(minWidth, minHeight, naturalHeight);
  EXPECT_LT(minHeight, 400) << "at its narrowest the body asks for " << minHeight << " px";
  ASSERT_NE(body->card(), nullptr);
  EXPECT_TRUE(body->card()->get_is_drawable());
}

}  // namespace
}  // namespace sorvani::app::testing
