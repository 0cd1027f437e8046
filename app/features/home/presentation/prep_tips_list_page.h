#pragma once
// The list of every tip sheet ("/prep-tips"). A page of tiles is built at first and "more"
// adds the next (a server's list may be thousands of sheets long).

#include <cstddef>
#include <vector>

#include <gtkmm.h>

#include "app/foundation/providers/prep_tips_providers.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class ZrMoreButton;

class PrepTipsListPage : public Gtk::Box {
 public:
  static constexpr std::size_t kTilesPerPage = 20;

  explicit PrepTipsListPage(container::Container& c);
  enum class View { loading, failed, empty, list, grid };
  View view() const { return view_; }
  std::size_t tilesBuilt() const { return built_; }

 private:
  void render();
  void addTiles(std::size_t count);
  container::Container& c_;
  Gtk::Box* body_ = nullptr;
  View view_ = View::loading;
  int columns_ = -1;
  std::vector<PrepTipSummary> tips_;
  Gtk::Box* list_ = nullptr;        // the narrow layout's tiles
  Gtk::Container* grid_ = nullptr;  // the cards of the wider ones
  ZrMoreButton* more_ = nullptr;
  std::size_t built_ = 0;
  std::size_t tilesShown_ = kTilesPerPage;  // kept when the layout is built again
};

}  // namespace sorvani::app
