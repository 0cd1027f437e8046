#pragma once
// The call's voice band: 24 bars, bottom-aligned in a band 28 high; a fixed pattern while active.

#include <gtkmm.h>

namespace sorvani::app {

class SpeakingWaveform : public Gtk::DrawingArea {
 public:
  explicit SpeakingWaveform(bool active);
  void setActive(bool active);
  bool active() const { return active_; }
  static double barHeight(int index, bool active) { return active ? 10 + 4 * (index % 5) : 8; }
  static double barOpacity(int index) { return 0.45 + 0.1 * (index % 4); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  bool active_;
};

}  // namespace sorvani::app
