#pragma once
// One gap of the gap-fill text: its chooser, or its review chip.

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

}  // namespace sorvani::app
