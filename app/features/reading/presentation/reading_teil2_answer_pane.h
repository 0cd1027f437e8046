/*
 * Declares the question pane, which takes answers from outside and holds the radio buttons needed
 * to display them.
 */
#pragma once
// Part 2's questions, one choice each.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/reading/presentation/reading_pane_base.h"
#include "app/features/reading/presentation/reading_labels.h"

namespace sorvani::app {

class ReadingTeil2AnswerPane : public ReadingPaneBase {
 public:
  ReadingTeil2AnswerPane(ReadingTeil2 teil, ReadingAnswerMap answers, bool review, bool locked,
                         std::function<void(const std::string&, const std::string&)> onChoice);
  void update(ReadingAnswerMap answers, bool review, bool locked);

 protected:
  void fill(Gtk::Box& column) override;

 private:
  // The buttons of one question, with options keyed by option id. They belong to the column and
  // are replaced on a rebuild.
  struct Radios {
    Gtk::RadioButton* none = nullptr;  // active while nothing is chosen
    std::map<std::string, Gtk::RadioButton*> options;
  };
  // Sets the buttons to the answers held.
  void showAnswers();
  ReadingTeil2 teil_;
  std::map<std::string, Radios> questions_;
  ReadingAnswerMap answers_;
  // Either flag makes a click spring back; review_ also adds the verdict colours and forces a
  // rebuild when it changes.
  bool review_, locked_;
  std::function<void(const std::string&, const std::string&)> onChoice_;
  // True while code, not the user, sets the buttons.
  bool filling_ = false;
};

}  // namespace sorvani::app
