#pragma once

#include <gtkmm.h>

namespace sorvani::app {

// A tappable surface with the card look: rounded, bordered (thicker when selected), shadowed.
class ZrCardSurface : public Gtk::Button {
 public:
  ZrCardSurface(double radius, bool selected);
  void setSelected(bool selected);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  double radius_;
  bool selected_;
};

}  // namespace sorvani::app
