#pragma once
// The grammar choice: the lesson of the day or the multiple-choice levels.

#include <gtkmm.h>

#include "sorvani/container/container.h"

namespace sorvani::app {

class GrammarDailyChoicePage : public Gtk::Box {
 public:
  explicit GrammarDailyChoicePage(container::Container& c);
};

}  // namespace sorvani::app
