#pragma once
// The review line of a matched item: the learner's match and the right one.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/reading/presentation/reading_labels.h"

namespace sorvani::app {

class LesenMatchReviewLine : public Gtk::Box {
 public:
  LesenMatchReviewLine(bool correct, const std::optional<std::string>& chosenLabel, const std::string& correctLabel,
                       const std::string& placeholder = "\u2014");
  std::string text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace sorvani::app
