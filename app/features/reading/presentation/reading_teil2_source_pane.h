/*
 * Declares the e-mail pane, whose only changing state is whether the body is open.
 */
#pragma once
// Part 2's e-mail.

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

class ReadingTeil2SourcePane : public ReadingPaneBase {
 public:
  explicit ReadingTeil2SourcePane(ReadingTeil2 teil);
  bool expandedBody() const { return expanded_; }

 protected:
  void fill(Gtk::Box& column) override;

 private:
  ReadingTeil2 teil_;
  bool expanded_ = false;
  // Owned by the column; kept so that the click handler can redraw the arrow.
  Gtk::Button* expand_ = nullptr;
};

}  // namespace sorvani::app
