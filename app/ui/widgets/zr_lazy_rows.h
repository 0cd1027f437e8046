#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <gtkmm/scrolledwindow.h>

namespace sorvani::app {

// Shows the rows of a list that grows with what the server sends as they come near the visible
// part of its scrolled window: the first screen at once, the rest from idle a batch at a time,
// and never more than `ahead` rows below the window's bottom edge. So a list of any length
// keeps the main loop free, and rows that were never near the screen take no memory; scrolling
// (by wheel, bar or focus) brings the next ones. A shown row stays shown.
//
// The rows must stand in order, top to bottom, with nothing below them that a row would have
// to pass: the list ends its scrolled content, or what follows is shown with the last row.
class ZrLazyRows : public sigc::trackable {
 public:
  struct Pace {
    std::size_t first = 12;  // shown at once: a tall window's first screen
    std::size_t batch = 6;   // per idle turn
    std::size_t ahead = 40;  // below the bottom edge, including rows not laid out yet
  };
  // Builds (or finds) row `index`, puts it in its place and shows it.
  using ShowRow = std::function<Gtk::Widget&(std::size_t index)>;

  // `scroll` must outlive this object (its owner drops this first).
  ZrLazyRows(Gtk::ScrolledWindow& scroll, std::size_t count, ShowRow showRow, Pace pace);
  ZrLazyRows(Gtk::ScrolledWindow& scroll, std::size_t count, ShowRow showRow)
      : ZrLazyRows(scroll, count, std::move(showRow), Pace{}) {}
  ~ZrLazyRows();
  ZrLazyRows(const ZrLazyRows&) = delete;
  ZrLazyRows& operator=(const ZrLazyRows&) = delete;

  std::size_t count() const { return count_; }
  std::size_t shown() const { return rows_.size(); }

 private:
  void schedule();
  bool step();
  void showNext(std::size_t n);
  std::size_t belowView() const;

  Gtk::ScrolledWindow& scroll_;
  std::size_t count_;
  ShowRow showRow_;
  Pace pace_;
  std::vector<Gtk::Widget*> rows_;
  sigc::connection idle_;
  std::vector<sigc::connection> watches_;
};

}  // namespace sorvani::app
