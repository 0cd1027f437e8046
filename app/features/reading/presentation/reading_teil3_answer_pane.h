/*
 * Declares the notice pane, which combines the owner's match state with its own set of opened
 * notices.
 */
#pragma once
// Part 3's notices with the situations linked to them.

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

class ReadingTeil3AnswerPane : public ReadingPaneBase {
 public:
  ReadingTeil3AnswerPane(ReadingTeil3 teil, ReadingMatchPaneState state,
                         std::function<void(const std::string&)> onNoticeTap);
  void update(ReadingMatchPaneState state);

 protected:
  void fill(Gtk::Box& column) override;

 private:
  std::string contentOf(const ReadingAnnouncementItem& a) const;  // with the items linked to it
  ReadingTeil3 teil_;
  ReadingMatchPaneState state_;
  std::function<void(const std::string&)> onTap_;
  // Ids of opened notices; it outlasts a rebuild, so fill() can restore them.
  std::set<std::string> expanded_;
  // Rebuilt by fill() together with the widgets it points to; `line` holds the content label here.
  std::map<std::string, LiveCard> cards_;
};

}  // namespace sorvani::app
