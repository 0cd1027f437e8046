#pragma once
// A multiple-choice card: the prompt and lettered option tiles inside the answer effect's frame.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/grammar_daily/presentation/grammar_answer_fx_card.h"

namespace sorvani::app {

// ---- states of an option tile ----
enum class GrammarOptionState { idle, selected, shownCorrect, shownWrong, dimmed };
// `correctAnswer` empty before the check; "correct" follows the grading (trimmed, case-insensitive).
GrammarOptionState grammarOptionState(const std::string& option, const std::optional<std::string>& selected,
                                      const std::string& correctAnswer, bool revealed);
// "A", "B", ... for 0, 1, ...
std::string grammarOptionLetter(std::size_t index);

struct GrammarMcqCardProps {
  std::string prompt;
  std::vector<std::string> options;
  std::optional<std::string> selected;
  std::function<void(const std::string&)> onSelect;
  std::string title;
  std::string correctAnswer;  // empty before the check
  std::optional<bool> checked;
  std::optional<std::string> explanation;
  // Keys pressed on a tile, before the tile's own handling (true: used).
  std::function<bool(GdkEventKey*)> onKey;
};

class GrammarMcqCard : public Gtk::Box {
 public:
  explicit GrammarMcqCard(GrammarMcqCardProps props);
  // The page's state after a tap or a check.
  void update(const std::optional<std::string>& selected, std::optional<bool> checked, const std::string& correctAnswer,
              const std::optional<std::string>& explanation);
  // The next question on the same card: its prompt and options, unselected, on the front face.
  void setQuestion(const std::string& prompt, const std::vector<std::string>& options);
  const std::vector<Gtk::Button*>& tiles() const { return tiles_; }
  GrammarAnswerFxCard& fx() { return *fx_; }

 private:
  void restyle();
  void addTile();
  // One tile per option (the ones already there are kept), each arriving anew.
  void fitTiles();
  GrammarMcqCardProps props_;
  Gtk::Box* col_ = nullptr;
  Gtk::Label* prompt_ = nullptr;
  std::vector<Gtk::Button*> tiles_;
  std::vector<Gtk::Label*> texts_;
  std::vector<Gtk::Label*> marks_;
  GrammarAnswerFxCard* fx_ = nullptr;
  std::vector<std::unique_ptr<ZrTween>> arrivals_;
};

}  // namespace sorvani::app
