/*
 * Shows one multiple-choice question as lettered tiles and recolours them as the page's state
 * changes. The card keeps no choice of its own: a tap only calls onSelect, and the page answers
 * through update, which stores the state, restyles the tiles and passes the check to the effect
 * frame. setQuestion reuses the card for the next question. Tiles, texts, marks and arrivals are
 * parallel vectors indexed like props_.options, so fitTiles must bring their sizes in line before
 * restyle runs.
 */
#include "app/features/grammar_daily/presentation/grammar_mcq_card.h"

#include "app/features/grammar_daily/domain/grammar_rules.h"
#include "app/features/grammar_daily/presentation/grammar_ui.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

// ---- option tiles ----

GrammarOptionState grammarOptionState(const std::string& option, const std::optional<std::string>& selected,
                                      const std::string& correctAnswer, bool revealed) {
  const bool isSelected = selected && *selected == option;
  if (!revealed) return isSelected ? GrammarOptionState::selected : GrammarOptionState::idle;
  // A blank correct answer matches no option. Correctness is tested before selection, so a right
  // choice shows as correct. With "der" chosen and "die" correct, "der" is shownWrong, "die"
  // shownCorrect and "das" dimmed.
  const bool isCorrect = !grammar_text::isBlank(correctAnswer) && grammarAnswersMatch(option, correctAnswer);
  if (isCorrect) return GrammarOptionState::shownCorrect;
  if (isSelected) return GrammarOptionState::shownWrong;
  return GrammarOptionState::dimmed;
}

// Index 0 gives "A" and 25 gives "Z"; past the alphabet it counts from one, so 26 gives "27".
std::string grammarOptionLetter(std::size_t index) {
  if (index < 26) return std::string(1, static_cast<char>('A' + index));
  return std::to_string(index + 1);
}

// ---- multiple choice ----

GrammarMcqCard::GrammarMcqCard(GrammarMcqCardProps props)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), props_(std::move(props)) {
  ensureGrammarStyles();
  set_name("grammar-mcq-card");
  col_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  col_->set_margin_top(16);
  col_->set_margin_bottom(16);
  col_->set_margin_start(16);
  col_->set_margin_end(16);
  auto* title = shownLabel(props_.title, {"zr-label-large", "zr-muted"});
  title->set_xalign(0);
  col_->pack_start(*title, false, false);
  auto* promptBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  promptBox->get_style_context()->add_class("grammar-prompt-box");
  prompt_ = shownLabel(props_.prompt, {"zr-title-medium"}, kShownParagraphMaxChars);
  prompt_->set_name("grammar-prompt");
  prompt_->set_xalign(0);
  prompt_->set_line_wrap(true);
  promptBox->pack_start(*prompt_, false, false);
  col_->pack_start(*promptBox, false, false);
  // The tiles go into col_ before the effect frame takes it as content, and restyle follows once
  // they exist.
  fitTiles();
  fx_ = Gtk::make_managed<GrammarAnswerFxCard>(col_, props_.checked);
  fx_->setChecked(props_.checked, props_.correctAnswer, props_.explanation);
  pack_start(*fx_, true, true);
  restyle();
  show_all();
}

void GrammarMcqCard::addTile() {
  const std::size_t i = tiles_.size();
  auto* b = Gtk::make_managed<Gtk::Button>();
  b->set_name("grammar-option-" + grammarOptionLetter(i));
  b->get_style_context()->add_class("grammar-option");
  b->set_relief(Gtk::RELIEF_NONE);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  auto* letter = zrLabel(grammarOptionLetter(i), {"grammar-letter"});
  letter->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*letter, false, false);
  auto* text = zrLabel("", {"zr-body-large"});
  text->set_xalign(0);
  text->set_line_wrap(true);
  row->pack_start(*text, true, true);
  auto* mark = zrLabel("", {"zr-title-medium"});
  row->pack_end(*mark, false, false);
  b->add(*row);
  // Connected ahead of the button's default handler, so a true result keeps the key from also
  // activating the tile.
  b->signal_key_press_event().connect([this](GdkEventKey* e) { return props_.onKey ? props_.onKey(e) : false; }, false);
  // Captures the index, not the option text, because the tile is reused and must read the current
  // question's option when clicked.
  b->signal_clicked().connect([this, i] {
    if (props_.checked || i >= props_.options.size()) return;  // revealed: taps do nothing
    // Passes the original option rather than the shown text, since restyle compares selected with
    // the original. The reference points into props_.options and lasts until setQuestion replaces
    // that list.
    if (props_.onSelect) props_.onSelect(props_.options[i]);
  });
  col_->pack_start(*b, false, false);
  row->show_all();
  b->show();
  tiles_.push_back(b);
  texts_.push_back(text);
  marks_.push_back(mark);
  arrivals_.push_back(std::make_unique<ZrTween>());
}

void GrammarMcqCard::fitTiles() {
  while (tiles_.size() < props_.options.size()) addTile();
  // Surplus tiles go from the back, so the indices captured by the remaining ones stay right. The
  // tween is stopped first because its callbacks hold the button's pointer.
  while (tiles_.size() > props_.options.size()) {
    arrivals_.back()->stop();
    arrivals_.pop_back();
    marks_.pop_back();
    texts_.pop_back();
    Gtk::Button* b = tiles_.back();
    tiles_.pop_back();
    col_->remove(*b);
    delete b;
  }
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    const std::string option = shownText(props_.options[i]);
    texts_[i]->set_text(option);
    tiles_[i]->get_accessible()->set_name(
        grammarFormat("grammarOptionName", {{"letter", grammarOptionLetter(i)}, {"text", option}}));
    // The options arrive one after another.
    Gtk::Button* b = tiles_[i];
    b->set_opacity(0);
    // All tweens start together but run longer by index: 380, 470, 560 and so on, so the options
    // settle in order.
    arrivals_[i]->start(
        *b, 380 + 90 * static_cast<int>(i), [b](double v) { b->set_opacity(easeOutCubic(v)); },
        [b] { b->set_opacity(1); });
  }
}

// Clears the old answer state along with the new texts, so nothing of the last question is
// revealed. Title and callbacks are kept.
void GrammarMcqCard::setQuestion(const std::string& prompt, const std::vector<std::string>& options) {
  props_.prompt = prompt;
  props_.options = options;
  props_.selected.reset();
  props_.checked.reset();
  props_.correctAnswer.clear();
  props_.explanation.reset();
  setShownText(*prompt_, prompt, kShownParagraphMaxChars);
  fx_->setChecked(std::nullopt, std::nullopt, std::nullopt);
  fitTiles();
  restyle();
}

// The options stay the same, so no tiles are rebuilt. Tiles care only whether checked has a value;
// whether it is true or false matters to the effect frame alone.
void GrammarMcqCard::update(const std::optional<std::string>& selected, std::optional<bool> checked,
                            const std::string& correctAnswer, const std::optional<std::string>& explanation) {
  props_.selected = selected;
  props_.checked = checked;
  props_.correctAnswer = correctAnswer;
  props_.explanation = explanation;
  restyle();
  fx_->setChecked(checked, correctAnswer, explanation);
}

void GrammarMcqCard::restyle() {
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    auto state =
        grammarOptionState(props_.options[i], props_.selected, props_.correctAnswer, props_.checked.has_value());
    auto ctx = tiles_[i]->get_style_context();
    // Removes earlier state classes first, so restyle can run any number of times without classes
    // piling up.
    for (const char* c : {"grammar-selected", "grammar-correct", "grammar-wrong"}) ctx->remove_class(c);
    std::string mark;
    double opacity = 1;
    switch (state) {
      case GrammarOptionState::selected: ctx->add_class("grammar-selected"); break;
      case GrammarOptionState::shownCorrect:
        ctx->add_class("grammar-correct");
        mark = "\u2714";
        break;
      case GrammarOptionState::shownWrong:
        ctx->add_class("grammar-wrong");
        mark = "\u2716";
        break;
      case GrammarOptionState::dimmed: opacity = 0.5; break;
      case GrammarOptionState::idle: break;
    }
    marks_[i]->set_text(mark);
    // While a tile is still arriving, its tween owns the opacity; setting it here as well would
    // make the tile flicker.
    if (i < arrivals_.size() && !arrivals_[i]->running()) tiles_[i]->set_opacity(opacity);
  }
}

}  // namespace sorvani::app
