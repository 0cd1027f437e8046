/*
 * Declares a pane that shows the situations of one part from a match state given to it and reports
 * a tapped one through a callback.
 */
#pragma once
// Part 3's situations, each matched to a notice.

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

class ReadingTeil3SourcePane : public ReadingPaneBase {
 public:
  ReadingTeil3SourcePane(ReadingTeil3 teil, ReadingMatchPaneState state, std::string placeholder,
                         std::function<void(const std::string&)> onSituationTap);
  // Takes a whole new state by value, not a change to the old one.
  void update(ReadingMatchPaneState state);

 protected:
  void fill(Gtk::Box& column) override;

 private:
  ReadingTeil3 teil_;
  ReadingMatchPaneState state_;
  std::string placeholder_;
  std::function<void(const std::string&)> onTap_;
  // A string key has at most one card.
  std::map<std::string, LiveCard> cards_;
};

}  // namespace sorvani::app
