// Rules of the result view and the brief panel, in English and German.

#include <algorithm>

#include <gtest/gtest.h>

#include "app/foundation/extensions/context_ext.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/locale_provider.h"
#include "app/storage/session/app_container.h"
#include "app/features/writing/presentation/pages/writing_exercise_page.h"
#include "app/features/writing/presentation/writing_exam_brief_panel.h"
#include "app/features/writing/presentation/writing_text_panel.h"
#include "app/features/writing/presentation/writing_result_view.h"
#include "support/widget_finders.h"

using namespace sorvani::app;
using namespace sorvani::app::writing_result;

namespace {

// What the view shows: every label below it, in tree order, and its fact cards (label, value).
void collectLabels(Gtk::Widget* w, std::vector<std::string>& out) {
  // The two casts are independent, so a widget that is both a label and a container would be
  // recorded and then searched as well.
  if (auto* l = dynamic_cast<Gtk::Label*>(w)) out.push_back(l->get_text());
  if (auto* c = dynamic_cast<Gtk::Container*>(w))
    for (auto* ch : c->get_children()) collectLabels(ch, out);
}
// Walks down until it meets a fact card, reads the labels inside and goes no deeper there. A card
// without exactly two labels is left out, so it shows up as a missing entry in the comparison.
void collectFacts(Gtk::Widget* w, std::vector<std::pair<std::string, std::string>>& out) {
  if (w->get_style_context()->has_class("zr-fact-card")) {
    std::vector<std::string> texts;
    collectLabels(w, texts);
    if (texts.size() == 2) out.emplace_back(texts[0], texts[1]);
    return;
  }
  if (auto* c = dynamic_cast<Gtk::Container*>(w))
    for (auto* ch : c->get_children()) collectFacts(ch, out);
}
// Compares whole labels, not parts of them: "Gut." is not found in a label reading "  Gut.  ", and
// the trimming check below relies on that.
bool has(const std::vector<std::string>& labels, const std::string& text) {
  return std::find(labels.begin(), labels.end(), text) != labels.end();
}

// The verdict tab as the correction page builds it.
TEST(WritingResultViewShown, VerdictAndFactCards) {
  // GTK must be running before a widget is created, and the language must be set before the view
  // builds its labels.
  sorvani::testing::initGtkOnce();
  appContainer().read(localeProvider.notifier()).changeLocale({"en"});
  using Facts = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::optional<int> score, duration, points;
    std::size_t attempts;
    const char* threshold;
    const char* status;
    Facts facts;
  };
  // The score is limited to 0 through 100 before it is compared with the threshold of 60: 130
  // shows as 100 and lies 40 above, -5 shows as 0 and lies 60 below. A missing score counts as 0.
  // The time card disappears for 0 seconds as well as for no duration, while 0 points still get a
  // card and only a missing count hides it. 125 seconds read as 2 min 05 s.
  const Case cases[] = {
      {60,
       125,
       3,
       2,
       "right at the threshold",
       "This part is acquired",
       {{"SCORE", "60 %"}, {"TIME", "2 min 05 s"}, {"ATTEMPTS", "2"}, {"POINTS COVERED", "3/5"}}},
      {59,
       std::nullopt,
       std::nullopt,
       0,
       "1 points below the threshold",
       "This part is not acquired yet",
       {{"SCORE", "59 %"}, {"ATTEMPTS", "0"}}},
      // A count beyond the five is shown as it came.
      {130,
       0,
       7,
       1,
       "40 points above the threshold",
       "This part is acquired",
       {{"SCORE", "100 %"}, {"ATTEMPTS", "1"}, {"POINTS COVERED", "7/5"}}},
      {-5,
       45,
       0,
       1,
       "60 points below the threshold",
       "This part is not acquired yet",
       {{"SCORE", "0 %"}, {"TIME", "45s"}, {"ATTEMPTS", "1"}, {"POINTS COVERED", "0/5"}}},
      {std::nullopt,
       std::nullopt,
       std::nullopt,
       0,
       "60 points below the threshold",
       "This part is not acquired yet",
       {{"SCORE", "0 %"}, {"ATTEMPTS", "0"}}},
  };
  for (const auto& c : cases) {
    WritingResultViewProps p;
    p.result.score = c.score;
    p.result.durationSeconds = c.duration;
    p.result.pointsAddressed = c.points;
    p.result.feedback = "  Gut.  ";
    // Default attempts are enough, as just their number reaches the card being checked.
    p.attempts.resize(c.attempts);
    p.onLeave = [] {};
    p.onOpenTips = [] {};
    // The view is never added to a parent that would own it, so the test deletes it itself.
    auto* view = new WritingResultView(p);
    std::vector<std::string> labels;
    collectLabels(view, labels);
    Facts facts;
    collectFacts(view, facts);
    const std::string at = c.score ? std::to_string(*c.score) : "none";
    EXPECT_TRUE(has(labels, c.threshold)) << at;
    EXPECT_TRUE(has(labels, c.status)) << at;
    EXPECT_TRUE(has(labels, "Gut.")) << at;
    EXPECT_EQ(facts, c.facts) << at;
    delete view;
  }
  // Labels already built are not expected to change, so the German check makes a new view. A score
  // of 55 is 60 - 55 = 5 points short.
  appContainer().read(localeProvider.notifier()).changeLocale({"de"});
  WritingResultViewProps p;
  p.result.score = 55;
  p.result.pointsAddressed = 4;
  p.onLeave = [] {};
  p.onOpenTips = [] {};
  auto* view = new WritingResultView(p);
  std::vector<std::string> labels;
  collectLabels(view, labels);
  Facts facts;
  collectFacts(view, facts);
  EXPECT_TRUE(has(labels, "5 Punkte unter der Schwelle"));
  // Calling back() on an empty vector is undefined, so the test has to stop here if no card was
  // found.
  ASSERT_FALSE(facts.empty());
  EXPECT_EQ(facts.back(), (std::pair<std::string, std::string>{"BEARBEITETE PUNKTE", "4/5"}));
  delete view;
}

TEST(WritingResultRules, TrackChangesEscapeAndMarkEachPart) {
  std::vector<WritingCorrectionDiffPart> diff{
      {WritingDiffOp::equal, "a <b> & "}, {WritingDiffOp::delete_, "ein"}, {WritingDiffOp::insert, "einen"}};
  // The result is markup, so a raw "<b>" in the learner's text would be taken for a tag; it has to
  // arrive escaped.
  auto m = trackChangesMarkup(diff, "#111111", "#222222", "#333333");
  EXPECT_NE(m.find("a &lt;b&gt; &amp; "), std::string::npos) << m;
  // Deleted and inserted text differ by more than colour: the first is struck through, the second
  // stands in square brackets, and the last check makes sure a deletion gets none.
  EXPECT_NE(m.find("strikethrough=\"true\">ein<"), std::string::npos) << m;
  EXPECT_NE(m.find(">[einen]<"), std::string::npos) << m;
  EXPECT_EQ(m.find("[ein]"), std::string::npos);
}

TEST(WritingBriefRules, LinesByContent) {
  using K = WritingBriefLine::Kind;
  // The same properties are changed step by step, so each expectation depends on what the steps
  // before it left set.
  WritingExamBriefPanelProps p;
  p.fallbackPrompt = " Prompt ";
  p.payload.intro = "   ";
  // Blank intro: neither intro nor fallback (the intro is not empty).
  EXPECT_TRUE(writingBriefLines(p).empty());
  p.payload.intro = "";
  EXPECT_EQ(writingBriefLines(p), (std::vector<WritingBriefLine>{{K::fallback, "Prompt"}}));

  // The heading is trimmed, while the feature and the contact line keep their blanks: "•" plus a
  // blank plus " f1" gives two blanks. The empty body, call to action and contact name make no
  // line. The fallback prompt is still set but gives way to the stimulus.
  p.payload.stimulus = WritingStimulus{" H ", "", {" f1"}, "", WritingStimulusContact{"", {"  line"}}};
  EXPECT_EQ(writingBriefLines(p),
            (std::vector<WritingBriefLine>{
                {K::letterHeading, "H"}, {K::letterFeature, "•  f1"}, {K::contactLine, "  line"}}));

  p.payload.stimulus.reset();
  p.payload.bulletPoints = {"A", "B"};
  // The planned order replaces the task's own, and the numbers follow the order shown: B becomes 1
  // although it is second in the task.
  p.bulletOrder = std::vector<std::string>{"B", "A"};
  p.checklistItems = std::vector<std::string>{"Betreff"};
  EXPECT_EQ(writingBriefLines(p),
            (std::vector<WritingBriefLine>{{K::point, "1. B"}, {K::point, "2. A"}, {K::check, "✓ Betreff"}}));
  p.bulletOrder = std::vector<std::string>{};  // an empty plan shows no points
  p.checklistItems.reset();
  EXPECT_TRUE(writingBriefLines(p).empty());
}

// Exam day keeps the text while it builds its panel again: a panel gone leaves nothing on the
// buffer that would reach it at the next keystroke.
TEST(WritingTextPanelRules, TheBufferOutlivesItsPanel) {
  sorvani::testing::initGtkOnce();
  auto buffer = Gtk::TextBuffer::create();
  // Created with new and without a parent, so that the test decides when the panel goes while its
  // own reference keeps the buffer alive.
  auto* panel = new WritingTextPanel(buffer, "Ihr Text");
  buffer->set_text("Liebe Ilka");
  delete panel;
  const guint changed = g_signal_lookup("changed", G_OBJECT_TYPE(buffer->gobj()));
  // The 0 stands for no signal detail, and TRUE makes blocked handlers count too, so a handler
  // that was merely blocked and not disconnected also fails the check.
  EXPECT_FALSE(g_signal_has_handler_pending(buffer->gobj(), changed, 0, TRUE));
  // Clearing the text emits "changed" once more, which would run a handler that still pointed at
  // the deleted panel.
  buffer->set_text("");
}

TEST(WritingExerciseTitle, PartTitles) {
  appContainer().read(localeProvider.notifier()).changeLocale({"en"});
  // Parts 1 and 2 have titles of their own; other numbers use the translated word for a part. Text
  // that is not a number, the empty string included, reads as 0.
  const std::pair<const char*, const char*> cases[] = {
      {"1", "E-Mail"}, {"2", "Beitrag"}, {"3", "Part 3"}, {"x", "Part 0"}, {"", "Part 0"}};
  for (auto [part, want] : cases) EXPECT_EQ(writingTeilAppBarTitle(part), want) << part;
  appContainer().read(localeProvider.notifier()).changeLocale({"de"});
  EXPECT_EQ(writingTeilAppBarTitle("3"), "Teil 3");
}

}  // namespace
