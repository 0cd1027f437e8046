#pragma once
// The correction tab of the reading and Sprachbausteine results: one bordered row per item
// (the prompt, the learner's answer and, when wrong, the expected one), or the empty text.

#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/models/correction_item.h"

namespace sorvani::app {

class CorrectionRowsTab : public Gtk::Box {
 public:
  CorrectionRowsTab(std::vector<CorrectionRowFields> rows, const std::string& emptyText);
};

}  // namespace sorvani::app
