#pragma once
// The answer chips of one question: its own options, else plus and minus.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/listening/data/listening_exercise_payload.h"

namespace sorvani::app {

// The question's own options, else the two plus/minus options.
std::vector<ListeningAnswerOption> listeningOptionsForQuestion(const ListeningQuestion& q, const std::string& plusLabel,
                                                               const std::string& minusLabel);

class ListeningPlusMinusSelector : public Gtk::FlowBox {
 public:
  ListeningPlusMinusSelector(std::optional<std::string> selectedId, std::vector<ListeningAnswerOption> options,
                             std::function<void(const std::string&)> onSelected);
  const std::vector<Gtk::Button*>& chips() const { return chips_; }
  // Marks the chip of this option as chosen (none: no chip).
  void setSelected(const std::optional<std::string>& selectedId);

 private:
  std::vector<ListeningAnswerOption> options_;
  std::vector<Gtk::Button*> chips_;
};

}  // namespace sorvani::app
