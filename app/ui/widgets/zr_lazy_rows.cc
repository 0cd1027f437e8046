#include "app/ui/widgets/zr_lazy_rows.h"

#include <algorithm>
#include <utility>

#include <glibmm/main.h>

namespace sorvani::app {

ZrLazyRows::ZrLazyRows(Gtk::ScrolledWindow& scroll, std::size_t count, ShowRow showRow, Pace pace)
    : scroll_(scroll), count_(count), showRow_(std::move(showRow)), pace_(pace) {
  pace_.batch = std::max<std::size_t>(1, pace_.batch);
  showNext(pace_.first);
  if (rows_.size() >= count_) return;
  // A scroll, a new layout (the rows just shown take their places) or a resize may bring the
  // last rows near the bottom edge.
  auto adjustment = scroll_.get_vadjustment();
  watches_.push_back(adjustment->signal_value_changed().connect(sigc::mem_fun(*this, &ZrLazyRows::schedule)));
  watches_.push_back(adjustment->signal_changed().connect(sigc::mem_fun(*this, &ZrLazyRows::schedule)));
  watches_.push_back(scroll_.signal_map().connect(sigc::mem_fun(*this, &ZrLazyRows::schedule)));
  schedule();
}

ZrLazyRows::~ZrLazyRows() {
  idle_.disconnect();
  for (auto& w : watches_) w.disconnect();
}

void ZrLazyRows::schedule() {
  if (idle_.connected() || rows_.size() >= count_) return;
  // Below the redraw's priority: a frame is laid out and painted before the next batch.
  idle_ = Glib::signal_idle().connect(sigc::mem_fun(*this, &ZrLazyRows::step), Glib::PRIORITY_DEFAULT_IDLE);
}

bool ZrLazyRows::step() {
  const std::size_t below = belowView();
  if (rows_.size() >= count_ || below >= pace_.ahead) {
    // Until a scroll or a layout moves the rows.
    if (rows_.size() >= count_) {
      for (auto& w : watches_) w.disconnect();
    }
    return false;
  }
  showNext(std::min(pace_.batch, pace_.ahead - below));
  return rows_.size() < count_;
}

void ZrLazyRows::showNext(std::size_t n) {
  const std::size_t end = std::min(count_, rows_.size() + n);
  while (rows_.size() < end) rows_.push_back(&showRow_(rows_.size()));
}

// Rows from the last one up that lie below the bottom edge, counting the ones not laid out yet
// (they will be at the end); no further than the bound needs.
std::size_t ZrLazyRows::belowView() const {
  const int bottom = scroll_.get_allocated_height();
  std::size_t n = 0;
  for (auto it = rows_.rbegin(); it != rows_.rend() && n < pace_.ahead; ++it) {
    Gtk::Widget& row = **it;
    int x = 0, y = 0;
    const bool placed = row.get_allocated_height() > 1 && row.translate_coordinates(scroll_, 0, 0, x, y);
    if (placed && y < bottom) break;
    ++n;
  }
  return n;
}

}  // namespace sorvani::app
