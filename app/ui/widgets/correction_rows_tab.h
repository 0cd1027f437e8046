#pragma once
// The correction tab of the reading and Sprachbausteine results: one bordered row per item
// (the prompt, the learner's answer and, when wrong, the expected one), or the empty text.
// A page of rows is built at first, and "more" adds the next page (a server's list may be
// thousands of items long).

#include <cstddef>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/models/correction_item.h"

namespace sorvani::app {

class ZrMoreButton;

class CorrectionRowsTab : public Gtk::Box {
 public:
  static constexpr std::size_t kRowsPerPage = 20;

  CorrectionRowsTab(std::vector<CorrectionRowFields> rows, const std::string& emptyText);

  std::size_t rowsBuilt() const { return built_; }

 private:
  void addRows(std::size_t count);

  std::vector<CorrectionRowFields> rows_;
  Gtk::Box* list_ = nullptr;
  ZrMoreButton* more_ = nullptr;
  std::size_t built_ = 0;
};

}  // namespace sorvani::app
