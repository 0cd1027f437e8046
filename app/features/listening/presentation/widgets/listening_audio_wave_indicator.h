#pragma once
// The bars of the audio card that move while the recording plays.

#include <memory>

#include <gtkmm.h>

#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

// Level of wave bar i at animation value t (0..1): the travelling wave while active, 0.12 at rest.
double listeningWaveLevel(bool active, double t, int i);
inline double listeningWaveBarHeight(double level) { return 6 + 22 * level; }

class ListeningAudioWaveIndicator : public Gtk::DrawingArea {
 public:
  ListeningAudioWaveIndicator(bool isActive, int barCount = 5, double width = 52, double height = 36);
  void setActive(bool active);
  bool isActive() const { return active_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  bool active_;
  int barCount_;
  std::unique_ptr<ZrPacedAnimation> anim_;
};

}  // namespace sorvani::app
