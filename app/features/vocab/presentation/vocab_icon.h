#pragma once
// The vocabulary feature's own outline glyphs, as a widget and as a painter.

#include <string>

#include <gtkmm.h>

#include "app/foundation/theme/color.h"

namespace sorvani::app {

// The feature's outline glyphs (tag, bolt, palette, speed, fork, cards, quiz, fire, trophy,
// touch, search, close, chevrons, quote, bulb, check, cross, refresh, arrows).
class VocabIcon : public Gtk::DrawingArea {
 public:
  VocabIcon(std::string name, double size, Color color);
  void setColor(Color c) {
    color_ = c;
    queue_draw();
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string name_;
  double size_;
  Color color_;
};
void vocabPaintIcon(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& name, double size, Color color,
                    double cx, double cy);

}  // namespace sorvani::app
