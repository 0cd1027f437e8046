#pragma once
// The tour's last page: what a result looks like, from sample figures and the writing
// module's correction view over a sample correction. Nothing of the learner's is read.

#include <gtkmm.h>

#include "sorvani/container/container.h"

namespace sorvani::app {

class ProductTourScorePreviewPage : public Gtk::Box {
 public:
  explicit ProductTourScorePreviewPage(container::Container& c);
};

}  // namespace sorvani::app
