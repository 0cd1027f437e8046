#pragma once
// The gap-fill text: text runs and inline gap choosers in one flowing, wrapping paragraph
// on a letter-style sheet. Exam day shows it too, so it holds no page state: it shows the
// answers it is given and reports choices.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/sprachbausteine/domain/sprachbausteine_exercise_payload.h"

namespace sorvani::app {

using LuckentextChangeHandler = std::function<void(const std::string& gapId, const std::string& chosenId)>;

// One gap chooser: a compact drop-down of the gap's choices (or the word bank), the hint
// while nothing valid is chosen; a review chip while reviewing; nothing without choices.
class LuckentextGapDropdown : public Gtk::Box {
 public:
  LuckentextGapDropdown(const LuckentextGap* gap, std::vector<LuckentextWordBankItem> wordBank,
                        std::vector<LuckentextGapOption> wordBankOptions, std::optional<std::string> chosenId,
                        bool reviewing, std::string hint, std::string emptyLabel, LuckentextChangeHandler onChanged);
  // The label shown: the chosen choice's content, or the hint.
  std::string shownText() const;
  Gtk::MenuButton* button() { return button_; }
  bool empty() const { return empty_; }
  const std::string& gapId() const { return gapId_; }
  // The review chip of `chosenId` in place of the chooser.
  void showReview(const std::optional<std::string>& chosenId);

 private:
  void choose(const std::string& id, const std::string& content);
  std::string gapId_;
  const LuckentextGap* gap_ = nullptr;  // in the body's part, which outlives the chooser
  std::vector<LuckentextGapOption> choices_;
  std::vector<LuckentextWordBankItem> wordBank_;
  std::string emptyLabel_;
  bool reviewing_ = false;
  Gtk::MenuButton* button_ = nullptr;
  Gtk::Label* label_ = nullptr;
  bool empty_ = false;
  LuckentextChangeHandler onChanged_;
};

class LuckentextExerciseHeader : public Gtk::Box {
 public:
  explicit LuckentextExerciseHeader(const std::string& instruction);
};

class LuckentextBody : public Gtk::Box {
 public:
  LuckentextBody(LuckentextTeil teil, std::map<std::string, std::string> answers, bool reviewing,
                 LuckentextChangeHandler onChanged);
  // The choosers in text order (null entries where a marker has no chooser).
  const std::vector<LuckentextGapDropdown*>& dropdowns() const { return dropdowns_; }
  Gtk::TextView& paragraph() { return *text_; }
  // Turns the choosers into review chips of `answers`, in place.
  void showReview(const std::map<std::string, std::string>& answers);

 private:
  LuckentextTeil teil_;
  Gtk::TextView* text_ = nullptr;
  std::vector<Gtk::Widget*>* stops_ = nullptr;  // the paragraph's Tab stops
  std::vector<LuckentextGapDropdown*> dropdowns_;
};

void ensureLuckentextStyles();

}  // namespace sorvani::app
