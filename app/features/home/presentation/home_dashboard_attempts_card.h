#pragma once
// The dashboard card of the recent attempts.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/home/presentation/home_dashboard_cards.h"
#include "app/models/home_data.h"

namespace sorvani::app {

class ZrMoreButton;

// The rows are built a page at a time: the answer may list tens of thousands of attempts, and
// a row costs a dozen widgets, their style nodes and a layout pass. The first page is built
// with the card; "more" adds the next one below it, in the answer's order.
class HomeDashboardAttemptsCard : public Gtk::Box {
 public:
  static constexpr std::size_t kRowsPerPage = 20;

  // `rows`: how many rows to build at once (the learner's earlier "more" presses, kept across
  // rebuilds by the view); `onRowsShown` hears the new count after each "more".
  HomeDashboardAttemptsCard(const HomeData& data, HomeCollapsibleProps props,
                            std::function<void(const std::string& moduleId)> onOpenModule,
                            std::size_t rows = kRowsPerPage, std::function<void(std::size_t)> onRowsShown = {});
  Gtk::Revealer& body() { return *revealer_; }
  std::size_t rowsBuilt() const { return built_; }

 private:
  void addRows(std::size_t count);

  std::vector<HomeAttemptItem> attempts_;
  int passThreshold_ = 0;
  std::string language_;
  std::function<void(const std::string&)> onOpenModule_;
  std::function<void(std::size_t)> onRowsShown_;
  std::size_t built_ = 0;
  Gtk::Box* rows_ = nullptr;
  ZrMoreButton* more_ = nullptr;
  Gtk::Revealer* revealer_ = nullptr;
};

}  // namespace sorvani::app
