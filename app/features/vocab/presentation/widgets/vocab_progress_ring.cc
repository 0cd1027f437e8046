/*
 * Draws two arcs on a round track, with the known count over the total in the middle. The first
 * map starts a 900 ms tween that moves t_ from 0 to 1 and asks for a redraw at each step. on_draw
 * reads the counts and t_ afresh, so setCounts needs only to store new numbers and queue a redraw.
 */
#include "app/features/vocab/presentation/widgets/vocab_progress_ring.h"

#include <cmath>

#include "app/features/vocab/presentation/vocab_icon.h"
#include "app/features/vocab/presentation/vocab_ui.h"
#include "app/features/vocab/utils/vocab_text.h"

namespace sorvani::app {

std::pair<double, double> VocabProgressRing::fractions(int known, int learning, int total, double t) {
  // At least 1, so a total of 0 does not divide by zero. With 6 known and 3 learning of 12 at t
  // 0.5 the result is 0.25 and 0.125.
  const double divisor = std::max(total, 1);
  return {known / divisor * t, learning / divisor * t};
}

VocabProgressRing::VocabProgressRing(int known, int learning, int total, Colors colors, double size)
    : known_(known), learning_(learning), total_(total), colors_(colors), size_(size) {
  set_name("vocab-progress-ring");
  set_size_request(static_cast<int>(size), static_cast<int>(size));
  signal_map().connect_notify([this] {
    if (grown_) return;
    grown_ = true;
    tween_.start(
        *this, 900,
        [this](double v) {
          t_ = easeOutCubic(v);
          queue_draw();
        },
        [this] {
          t_ = 1;
          queue_draw();
        });
  });
}

void VocabProgressRing::setCounts(int known, int learning, int total) {
  known_ = known;
  learning_ = learning;
  total_ = total;
  queue_draw();
}

bool VocabProgressRing::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  const double side = std::min(w, h);
  if (side < 1 || size_ <= 0) return true;
  // Drawing below is in size_ units and scaled to fit: a ring of size 100 given 150 by 200 is
  // drawn 1.5 times as large, 25 px down.
  const double scale = side / size_;
  cr->save();
  cr->translate((w - side) / 2, (h - side) / 2);
  cr->scale(scale, scale);
  const double c = size_ / 2, r = size_ / 2 - 6;  // inset 6, the stroke centred on the circle
  auto [kf, lf] = fractions(known_, learning_, total_, t_);
  cr->set_line_width(12);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  zrSetSource(cr, colors_.track);
  cr->arc(c, c, r, 0, 2 * M_PI);
  cr->stroke();
  const double top = -M_PI / 2;
  // Learning starts where known ends, clockwise from the top, and is drawn first so that known's
  // round cap covers the join. A zero arc is skipped because round caps would leave a dot.
  if (lf > 0) {
    zrSetSource(cr, colors_.learning);
    cr->arc(c, c, r, top + kf * 2 * M_PI, top + kf * 2 * M_PI + lf * 2 * M_PI);
    cr->stroke();
  }
  if (kf > 0) {
    zrSetSource(cr, colors_.known);
    cr->arc(c, c, r, top, top + kf * 2 * M_PI);
    cr->stroke();
  }
  auto big = zrTextLayout(*this, std::to_string(static_cast<int>(std::lround(known_ * t_))), 30, 800);
  auto small = zrTextLayout(*this, "/ " + std::to_string(total_), 13, 500);
  int bw, bh, sw, sh;
  big->get_pixel_size(bw, bh);
  small->get_pixel_size(sw, sh);
  const double y0 = c - (bh + sh) / 2.0;
  zrSetSource(cr, colors_.text);
  cr->move_to(c - bw / 2.0, y0);
  big->show_in_cairo_context(cr);
  zrSetSource(cr, colors_.text, 0.75);
  cr->move_to(c - sw / 2.0, y0 + bh);
  small->show_in_cairo_context(cr);
  cr->restore();
  return true;
}

}  // namespace sorvani::app
