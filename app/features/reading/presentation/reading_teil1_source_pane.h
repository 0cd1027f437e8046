/*
 * Declares the text pane, which holds the match state it was last given along with its own record
 * of opened texts.
 */
#pragma once
// Part 1's texts, each matched to a heading.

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

class ReadingTeil1SourcePane : public ReadingPaneBase {
 public:
  ReadingTeil1SourcePane(ReadingTeil1 teil, ReadingMatchPaneState state, std::string placeholder,
                         std::function<void(const std::string&)> onTextTap);
  void update(ReadingMatchPaneState state);
  const std::set<std::string>& expanded() const { return expanded_; }

 protected:
  void fill(Gtk::Box& column) override;

 private:
  ReadingTeil1 teil_;
  ReadingMatchPaneState state_;
  std::string placeholder_;
  std::function<void(const std::string&)> onTap_;
  // Ids of the opened texts. fill() reads it but doesn't clear it, so texts opened while answering
  // are still open after the review rebuild.
  std::set<std::string> expanded_;
  // Non-owning pointers into the current column, renewed by each fill().
  std::map<std::string, LiveCard> cards_;
};

}  // namespace sorvani::app
