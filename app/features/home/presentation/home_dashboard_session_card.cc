/*
 * Builds the card that presents the session of the day and the buttons that start it or lead
 * elsewhere. The constructor reads the session once and packs an eyebrow, the title, optional
 * details and the button row. The props choose the language, the amount of detail and whether
 * there is a second button; their callbacks are handed on to the buttons. The card itself keeps
 * nothing.
 */
#include "app/features/home/presentation/home_dashboard_session_card.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include <glib.h>

#include "app/l10n/app_localizations.h"
#include "app/features/home/domain/home_dashboard_labels.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_secondary_button.h"
#include "app/ui/widgets/zr_paint.h"
#include "app/ui/widgets/zr_style.h"
#include "app/features/home/presentation/home_dashboard_cards.h"

namespace sorvani::app {

using namespace home_cards;

HomeDashboardSessionCard::HomeDashboardSessionCard(const HomeData& data, HomeSessionCardProps props)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
  asCard(*this, true, "home_dashboard_session_card");
  const auto& t = texts(props.language);
  const auto& s = data.sessionOfDay;

  auto* eyebrow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* dot = Gtk::make_managed<Gtk::Box>();
  dot->set_size_request(8, 8);
  dot->set_valign(Gtk::ALIGN_CENTER);
  zrAddClasses(*dot, {"home-dot"});
  eyebrow->pack_start(*dot, Gtk::PACK_SHRINK);
  eyebrow->pack_start(*homeSmallCaps(t.text("homeSessionEyebrow")), Gtk::PACK_SHRINK);
  pack_start(*eyebrow, Gtk::PACK_SHRINK);

  auto* title = textLabel(homeSessionTitle(props.language, s), {"zr-headline-small", "zr-bold"});
  title->set_name("home-session-title");
  pack_start(*title, Gtk::PACK_SHRINK);

  // Without details the card goes straight from the title to the buttons, with no divider or
  // figures.
  if (props.details) {
    // The label is made only if there is a sentence to show, so no empty line is left in the
    // spacing.
    if (auto weakness = homeSessionWeakness(props.language, s)) {
      auto* w = textLabel(*weakness, {"zr-body-medium", "home-dim"});
      w->set_name("home-session-weakness");
      pack_start(*w, Gtk::PACK_SHRINK);
    }
    pack_start(*divider(), Gtk::PACK_SHRINK);
    auto* stats = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 32);
    stats->set_name("home-session-stats");
    auto add = [&](Gtk::Widget* w) { stats->pack_start(*w, Gtk::PACK_SHRINK); };
    // Number and unit are joined directly, so a space between them has to come from the translated
    // unit.
    add(figure(t.text("homeStatDuration"), std::to_string(s.durationMinutes) + t.text("homeUnitMinutes"),
               "home-stat-duration"));
    add(figure(t.text("homeStatMode"), homeDashboardModeLabel(props.language, s.mode), "home-stat-mode"));
    // The number of listens is shown for this module only; other sessions have two figures instead
    // of three.
    if (s.moduleId == "horen") {
      add(figure(t.text("homeStatListens"), t.format("homeListensValue", {{"n", std::to_string(s.maxListens)}}),
                 "home-stat-listens"));
    }
    pack_start(*stats, Gtk::PACK_SHRINK);
  }

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
  buttons->set_name("home-session-buttons");
  buttons->set_margin_top(4);
  auto colors = zrDefaultColors();
  ZrPrimaryButtonProps start;
  start.label = t.text("homeStartSession");
  // Calling an empty std::function throws std::bad_function_call, so a missing callback is
  // replaced by one that does nothing.
  start.onPressed = props.onStart ? props.onStart : [] {};
  start.shrinkWrap = true;
  start.backgroundColor = colors.secondary;
  start.foregroundColor = colors.onSecondary;
  auto* startButton = Gtk::make_managed<ZrPrimaryButton>(start);
  // The name is set on the inner button, not on the wrapper that is packed into the row.
  startButton->button().set_name("home-session-start");
  buttons->pack_start(*startButton, Gtk::PACK_SHRINK);
  if (props.secondButton) {
    ZrSecondaryButtonProps other;
    other.label = t.text("homeChooseOther");
    other.onPressed = props.onSecond ? props.onSecond : [] {};
    other.shrinkWrap = true;
    other.foregroundColor = colors.onPrimary;
    other.borderColor = colors.onPrimary;
    auto* otherButton = Gtk::make_managed<ZrSecondaryButton>(other);
    otherButton->button().set_name("home-session-other");
    buttons->pack_start(*otherButton, Gtk::PACK_SHRINK);
  }
  pack_start(*buttons, Gtk::PACK_SHRINK);
}

}  // namespace sorvani::app
