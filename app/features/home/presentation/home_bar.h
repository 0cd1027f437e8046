#pragma once
// A bar of the dashboard: its track and the part filled.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm.h>

namespace sorvani::app {

// A horizontal bar: the track, a part filled to `percent`, and optionally a 2-wide marker at
// `marker` percent in the secondary colour.
class HomeBar : public Gtk::DrawingArea {
 public:
  HomeBar(int height, std::optional<int> percent, std::optional<int> marker);
  std::optional<int> percent() const { return percent_; }
  std::optional<int> marker() const { return marker_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::optional<int> percent_;
  std::optional<int> marker_;
};

}  // namespace sorvani::app
