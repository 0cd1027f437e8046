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
#include "app/features/sprachbausteine/presentation/luckentext_gap_dropdown.h"
#include "app/features/sprachbausteine/presentation/luckentext_styles.h"

namespace sorvani::app {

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

}  // namespace sorvani::app
