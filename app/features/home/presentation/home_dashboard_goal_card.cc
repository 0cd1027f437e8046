/*
 * Builds a card that shows overall progress, the streak and two figures for the week and the
 * attempts. Everything is read from the data once, in the constructor, and packed from top to
 * bottom; the card keeps no state, so new data needs a new card. The desktop form adds a row of
 * day dots and a hint below the streak.
 */
#include "app/features/home/presentation/home_dashboard_goal_card.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <glib.h>

#include "app/l10n/app_localizations.h"
#include "app/features/home/domain/home_dashboard_labels.h"
#include "app/ui/widgets/zr_paint.h"
#include "app/ui/widgets/zr_style.h"
#include "app/features/home/presentation/home_dashboard_cards.h"
#include "app/features/home/presentation/home_bar.h"

namespace sorvani::app {

using namespace home_cards;

namespace {

// "1 Std. 01 / 2 Std. 30" may break only at the slash: each figure stays on one line.
std::string wholeFigures(const std::string& metric) {
  static const std::string nbsp = "\u00a0";
  std::string out;
  for (std::size_t i = 0; i < metric.size(); ++i) {
    // Looks at both neighbours, so only the two spaces around the slash remain breakable; in "1
    // Std. 01 / 2 Std. 30" the other four become no-break spaces. Going byte by byte is sound in
    // UTF-8, where neither character can occur inside a longer sequence.
    const bool beside = (i > 0 && metric[i - 1] == '/') || (i + 1 < metric.size() && metric[i + 1] == '/');
    if (metric[i] == ' ' && !beside) out += nbsp;
    else out += metric[i];
  }
  return out;
}

}  // namespace

HomeDashboardGoalCard::HomeDashboardGoalCard(const HomeData& data, const std::string& language, bool desktop)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
  asCard(*this, false, "home_dashboard_goal_card");
  const auto& t = texts(language);
  // Clamped here for the label, since the bar clamps only its own copy: 130 reads "100 %" beside a
  // full bar.
  int percent = std::clamp(data.overallPercent, 0, 100);

  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  top->pack_start(*homeSmallCaps(t.text("homeGoalEyebrow"), {"zr-muted"}), true, true);
  auto* value = zrLabel(std::to_string(percent) + " %", {"zr-title-large", "zr-bold", "home-tabular"});
  value->set_name("home-goal-percent");
  top->pack_start(*value, Gtk::PACK_SHRINK);
  pack_start(*top, Gtk::PACK_SHRINK);
  auto* bar = Gtk::make_managed<HomeBar>(8, percent, std::nullopt);
  bar->set_name("home-goal-bar");
  pack_start(*bar, Gtk::PACK_SHRINK);

  if (desktop) {
    auto* dots = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    dots->set_name("home-week-dots");
    dots->set_homogeneous(true);
    std::vector<std::string> initials;
    std::stringstream in(t.text("homeWeekdayInitials"));
    // The translated, comma-separated text decides how many columns there are: "M,D,M" gives
    // three. A trailing comma adds no empty column.
    for (std::string day; std::getline(in, day, ',');) initials.push_back(day);
    for (std::size_t i = 0; i < initials.size(); ++i) {
      // Days without an entry count as not done: with seven initials and five entries, the last
      // two dots stay empty.
      bool done = i < data.weekActivity.size() && data.weekActivity[i];
      auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
      auto* dot = Gtk::make_managed<Gtk::DrawingArea>();
      dot->set_size_request(10, 10);
      dot->set_halign(Gtk::ALIGN_CENTER);
      // The handler belongs to the dot it captures, so the pointer is valid whenever it runs;
      // `done` is copied because the loop variable is gone by then.
      dot->signal_draw().connect([dot, done](const Cairo::RefPtr<Cairo::Context>& cr) {
        auto c = zrColorsOf(*dot);
        // An open dot gets radius 4.5 because half of its 1-wide outline lies outside the path,
        // which brings it to the same 5 as a filled one.
        cr->arc(5, 5, done ? 5 : 4.5, 0, 2 * G_PI);
        zrSetSource(cr, done ? c.primary : c.surfaceContainerHighest);
        // Keeps the path after filling, so the outline below can stroke the same circle.
        cr->fill_preserve();
        if (!done) {
          cr->set_line_width(1);
          zrSetSource(cr, c.outline);
          cr->stroke();
        }
        return true;
      });
      col->pack_start(*dot, Gtk::PACK_SHRINK);
      col->pack_start(*zrLabel(initials[i], {"zr-label-small", "zr-muted"}), Gtk::PACK_SHRINK);
      dots->pack_start(*col, true, true);
    }
    pack_start(*dots, Gtk::PACK_SHRINK);
  }

  auto* streak =
      textLabel(homeStreakLine(language, data.streakDays, data.streakRecord), {"zr-body-medium", "zr-semibold"});
  streak->set_name("home-streak");
  pack_start(*streak, Gtk::PACK_SHRINK);
  if (desktop) pack_start(*textLabel(t.text("homeStreakHint"), {"zr-body-small", "zr-muted"}), Gtk::PACK_SHRINK);

  pack_start(*divider(), Gtk::PACK_SHRINK);
  auto* metrics = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
  metrics->set_homogeneous(true);
  // Captures by reference, which is fine because it is called only within this constructor.
  auto metric = [&](const std::string& caption, const std::string& v, const char* name) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    box->set_name(name);
    box->set_valign(Gtk::ALIGN_START);
    box->pack_start(*homeSmallCaps(caption, {"zr-muted"}), Gtk::PACK_SHRINK);
    box->pack_start(*textLabel(v, {"zr-body-medium", "zr-semibold"}), Gtk::PACK_SHRINK);
    metrics->pack_start(*box, true, true);
  };
  metric(t.text("homeMetricWeek"),
         wholeFigures(homeWeekMinutesMetric(language, data.weekMinutesDone, data.weekMinutesGoal)), "home-metric-week");
  metric(t.text("homeMetricAttempts"), homeAttemptsMetric(language, data.attemptsTotal, data.attemptsBelowThreshold),
         "home-metric-attempts");
  pack_start(*metrics, Gtk::PACK_SHRINK);
}

}  // namespace sorvani::app
