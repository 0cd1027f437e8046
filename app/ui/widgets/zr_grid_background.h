#pragma once

#include <cstdint>

#include <gtkmm.h>

namespace sorvani::app {

// A faint square grid in the primary colour.
class ZrGridBackground : public Gtk::DrawingArea {
 public:
  explicit ZrGridBackground(double cellSize = 22);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_unrealize() override;

 private:
  double cell_;
  Cairo::RefPtr<Cairo::Surface> lines_;
  int linesW_ = 0, linesH_ = 0;
  std::uint32_t linesArgb_ = 0;
};

}  // namespace sorvani::app
