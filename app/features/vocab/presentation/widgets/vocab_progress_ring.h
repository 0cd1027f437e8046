#pragma once
// The week's progress as a ring: known and learning arcs around the counts.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include <gtkmm.h>

#include "app/foundation/theme/color.h"
#include "app/features/vocab/domain/vocab_entities.h"
#include "app/features/vocab/utils/vocab_display_helpers.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

class VocabProgressRing : public Gtk::DrawingArea {
 public:
  struct Colors {
    Color known, learning, track, text;
  };
  VocabProgressRing(int known, int learning, int total, Colors colors, double size);
  // Later changes are drawn at once at their full value.
  void setCounts(int known, int learning, int total);
  double growth() const { return t_; }
  static std::pair<double, double> fractions(int known, int learning, int total, double t);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  int known_, learning_, total_;
  Colors colors_;
  double size_;
  double t_ = 0;
  bool grown_ = false;
  ZrTween tween_;
};

}  // namespace sorvani::app
