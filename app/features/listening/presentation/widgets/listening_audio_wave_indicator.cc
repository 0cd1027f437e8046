#include "app/features/listening/presentation/widgets/listening_audio_wave_indicator.h"

#include <algorithm>
#include <cmath>

#include "app/ui/widgets/zr_paint.h"

namespace sorvani::app {

namespace {
constexpr double kWaveStepsPerSecond = 30;
}  // namespace

double listeningWaveLevel(bool active, double t, int i) {
  if (!active) return 0.12;
  return (std::sin(2 * M_PI * t + 0.85 * i) + 1) / 2;
}

ListeningAudioWaveIndicator::ListeningAudioWaveIndicator(bool isActive, int barCount, double width, double height)
    : active_(isActive), barCount_(barCount) {
  set_size_request(static_cast<int>(width), static_cast<int>(height));
  set_halign(Gtk::ALIGN_START);
  setActive(isActive);
}

void ListeningAudioWaveIndicator::setActive(bool active) {
  active_ = active;
  if (active && !anim_) {
    // Bars a few pixels tall move at most ~2.5 px a step at 30 steps a second: the screen's
    // full rate would only repaint them more often.
    anim_ = std::make_unique<ZrPacedAnimation>(*this, 900, kWaveStepsPerSecond, [this](double) { queue_draw(); });
  } else if (!active) {
    anim_.reset();
  }
  queue_draw();
}

bool ListeningAudioWaveIndicator::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  auto c = zrColorsOf(*this);
  const double W = get_allocated_width(), H = get_allocated_height();
  const double t = anim_ ? anim_->value() : 0;
  const double gap = barCount_ > 1 ? (W - 4.0 * barCount_) / (barCount_ - 1) : 0;
  // At rest the bars take the card's text colour: the accent faded out vanishes on the dark theme's light card.
  if (active_) zrSetSource(cr, c.secondary, 0.92);
  else zrSetSource(cr, c.onPrimary, 0.45);
  for (int i = 0; i < barCount_; ++i) {
    double h = std::min(H, listeningWaveBarHeight(listeningWaveLevel(active_, t, i)));
    zrRoundedRect(cr, i * (4 + gap), H - h, 4, h, 2);
    cr->fill();
  }
  return true;
}

}  // namespace sorvani::app
