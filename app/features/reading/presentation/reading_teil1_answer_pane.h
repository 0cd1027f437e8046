/*
 * Declares the heading pane, which keeps its own copy of the part and of the match state and
 * reports taps by heading id.
 */
#pragma once
// Part 1's headings with the texts linked to them.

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

class ReadingTeil1AnswerPane : public ReadingPaneBase {
 public:
  ReadingTeil1AnswerPane(ReadingTeil1 teil, ReadingMatchPaneState state,
                         std::function<void(const std::string&)> onHeadingTap);
  void update(ReadingMatchPaneState state);

 protected:
  void fill(Gtk::Box& column) override;

 private:
  ReadingTeil1 teil_;
  ReadingMatchPaneState state_;
  std::function<void(const std::string&)> onTap_;
  // By heading id; fill() clears and refills it, since a rebuild deletes the widgets these point
  // to.
  std::map<std::string, LiveCard> cards_;
};

}  // namespace sorvani::app
