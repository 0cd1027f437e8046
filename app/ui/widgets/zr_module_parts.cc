/*
 * Builds the top bar with the back button and turns an exercise attempt into what its badge shows.
 * An attempt is first sorted into a tone, and the tone is then looked up in a colour scheme, so
 * the score limits stand in one place and the colours follow the scheme the caller passes.
 */
#include "app/ui/widgets/zr_module_parts.h"

#include <algorithm>
#include <cmath>

#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/network/network_error_l10n.h"
#include "app/foundation/utils/time_format.h"
#include "app/ui/utils/exercise_progress_stats.h"
#include "app/ui/widgets/module_image_paths.h"
#include "app/ui/widgets/zr_icon.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_paint.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

// Either argument may be empty: the button then does nothing when pressed, or the bar holds the
// button alone.
Gtk::Widget* buildZrBackTopBar(std::function<void()> onBack, const std::string& title) {
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  bar->set_name("zr-back-top-bar");
  zrAddClasses(*bar, {"zr-top-bar"});
  bar->set_size_request(-1, 56);
  ZrIconProps props;
  props.icon = "zr-arrow-back-symbolic";
  props.size = 24;
  props.interactive = true;
  props.tooltip = zrText("shellBack");
  props.onTap = [onBack] {
    if (onBack) onBack();
  };
  auto* back = Gtk::make_managed<ZrIcon>(props);
  back->set_name("zr-back-button");
  back->set_margin_start(8);
  bar->pack_start(*back, Gtk::PACK_SHRINK);
  if (!title.empty()) {
    auto* t = zrLabel(title, {"zr-title-large"});
    t->set_xalign(0);
    t->set_ellipsize(Pango::ELLIPSIZE_END);
    bar->pack_start(*t, true, true);
  }
  return bar;
}

bool isPendingAttempt(const ExerciseAttempt& a) { return a.feedback == "pending"; }

// Pending is tested first, so the score of an unfinished attempt does not count. After that 80 and
// up is primary, 50 to 79 tertiary, and 49 or less error.
AttemptTone attemptTone(const ExerciseAttempt& a) {
  if (isPendingAttempt(a)) return AttemptTone::muted;
  if (a.score >= 80) return AttemptTone::primary;
  if (a.score < 50) return AttemptTone::error;
  return AttemptTone::tertiary;
}

// A pending attempt shows an ellipsis in place of its score; a score of 80 reads "80%".
std::string attemptBadgeText(const ExerciseAttempt& a) {
  return isPendingAttempt(a) ? "\u2026" : std::to_string(a.score) + "%";
}

Color attemptToneColor(AttemptTone tone, const ColorScheme& s) {
  switch (tone) {
    case AttemptTone::muted: return s.onSurfaceVariant;
    case AttemptTone::primary: return s.primary;
    case AttemptTone::error: return s.error;
    case AttemptTone::tertiary:
    // Shares the tertiary case, so a value outside the enumerators still gets a colour.
    default: return s.tertiary;
  }
}

}  // namespace sorvani::app
