/*
 * Paints a percentage bar with Cairo. The constructor clamps both values to 0..100, so drawing can
 * scale them by the allocated width without checking them again.
 */
#include "app/features/home/presentation/home_bar.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include <glib.h>

#include "app/l10n/app_localizations.h"
#include "app/features/home/domain/home_dashboard_labels.h"
#include "app/ui/widgets/zr_paint.h"
#include "app/ui/widgets/zr_style.h"
#include "app/features/home/presentation/home_dashboard_cards.h"

namespace sorvani::app {

HomeBar::HomeBar(int height, std::optional<int> percent, std::optional<int> marker)
    : percent_(percent ? std::optional<int>(std::clamp(*percent, 0, 100)) : std::nullopt),
      marker_(marker ? std::optional<int>(std::clamp(*marker, 0, 100)) : std::nullopt) {
  set_size_request(-1, height);
  set_hexpand(true);
}

bool HomeBar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  auto colors = zrColorsOf(*this);
  double w = get_allocated_width(), h = get_allocated_height();
  bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
  zrRoundedRect(cr, 0, 0, w, h, h / 2);
  zrSetSource(cr, colors.surfaceContainerHighest);
  cr->fill();
  // An absent percentage and 0 both leave the bare track.
  if (percent_ && *percent_ > 0) {
    double fw = w * *percent_ / 100.0;
    zrRoundedRect(cr, rtl ? w - fw : 0, 0, fw, h, h / 2);
    zrSetSource(cr, colors.primary);
    cr->fill();
  }
  if (marker_) {
    // Centres the 2-wide marker on its percentage but keeps it inside the track: at width 200, 60
    // percent gives 119, 0 gives 0 and 100 gives 198. Right to left, 119 is mirrored to 79.
    double x = std::clamp(w * *marker_ / 100.0 - 1, 0.0, std::max(0.0, w - 2));
    if (rtl) x = w - 2 - x;
    cr->rectangle(x, -2, 2, h + 4);
    zrSetSource(cr, colors.secondary);
    cr->fill();
  }
  return true;
}

}  // namespace sorvani::app
