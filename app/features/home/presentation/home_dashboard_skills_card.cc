/*
 * Builds a card with one bar per skill, the pass threshold marked on each, and a readiness summary
 * in the header. The constructor decides first whether the header gets the summary, then whether
 * the body shows rows or a notice that data is lacking. Skills come from the data's own list, or
 * from its modules if that is empty. The body goes into a revealer, which opens according to the
 * props.
 */
#include "app/features/home/presentation/home_dashboard_skills_card.h"

#include <algorithm>
#include <sstream>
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

HomeDashboardSkillsCard::HomeDashboardSkillsCard(const HomeData& data, HomeCollapsibleProps props)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  asCard(*this, false, "home_dashboard_skills_card");
  const auto& t = texts(props.language);

  Gtk::Widget* readiness = nullptr;
  // A folded card leaves the summary out; cardHeader accepts the null pointer and packs only the
  // title and chevron.
  if (!props.collapsible || props.expanded) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    box->set_name("home-readiness");
    box->set_halign(Gtk::ALIGN_END);
    auto* label = zrLabel("zarn B1+ Beruf", {"zr-label-small", "zr-muted"});
    label->set_xalign(1);
    box->pack_start(*label, Gtk::PACK_SHRINK);
    if (!data.readinessScore) {
      auto* none = zrLabel(t.text("homeNotEnoughData"), {"zr-body-small", "zr-semibold"});
      none->set_xalign(1);
      box->pack_start(*none, Gtk::PACK_SHRINK);
    } else {
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
      row->set_halign(Gtk::ALIGN_END);
      auto* line = zrLabel(homeReadinessLine(props.language, *data.readinessScore, data.weeklyChange),
                           {"zr-body-small", "zr-semibold", "home-tabular"});
      line->set_name("home-readiness-line");
      row->pack_start(*line, Gtk::PACK_SHRINK);
      if (data.ready) {
        auto* chip = zrLabel(t.text("homeReadyChip"), {"zr-label-small", "home-ready-chip"});
        chip->set_name("home-ready-chip");
        row->pack_start(*chip, Gtk::PACK_SHRINK);
      }
      box->pack_start(*row, Gtk::PACK_SHRINK);
    }
    readiness = box;
  }
  pack_start(*cardHeader(t.text("homeSkillsTitle"), readiness, props, "home-skills-header"), Gtk::PACK_SHRINK);

  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  content->set_margin_top(16);
  content->set_name("home-skills-body");
  // The notice needs both conditions: no score with 4 attempts shows it, while no score with 5
  // attempts shows the rows, although the header still reports too little data.
  if (!data.readinessScore && data.attemptsTotal < 5) {
    auto* none = textLabel(t.text("homeNotEnoughData"), {"zr-body-medium", "zr-muted"});
    none->set_name("home-skills-not-enough");
    content->pack_start(*none, Gtk::PACK_SHRINK);
  } else {
    std::vector<HomeSkillItem> rows = data.skills;
    if (rows.empty()) {
      // The module's percentage takes the place of the score, so the loop below treats both
      // sources alike.
      for (const auto& m : data.modules) rows.push_back({m.moduleId, m.percent});
    }
    for (const auto& r : rows) {
      auto* item = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
      item->set_name("home-skill-" + r.moduleId);
      auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
      head->pack_start(*textLabel(homeDashboardModuleLabel(props.language, r.moduleId), {"zr-body-medium"}), true,
                       true);
      // A missing score is not the same as 0: a practised skill with 0 reads "0 %", one without a
      // score gets the words instead.
      Gtk::Label* value = r.score ? zrLabel(std::to_string(std::clamp(*r.score, 0, 100)) + " %",
                                            {"zr-body-medium", "zr-semibold", "home-tabular"})
                                  : zrLabel(t.text("homeNotPractised"), {"zr-body-small", "home-muted-70"});
      value->set_name("home-skill-value");
      head->pack_start(*value, Gtk::PACK_SHRINK);
      item->pack_start(*head, Gtk::PACK_SHRINK);
      // The raw score is passed because HomeBar clamps it itself: 120 reads "100 %" and fills the
      // bar. Without a score only the track and the threshold marker are drawn.
      item->pack_start(*Gtk::make_managed<HomeBar>(10, r.score, data.passThresholdPercent), Gtk::PACK_SHRINK);
      content->pack_start(*item, Gtk::PACK_SHRINK);
    }
    // The caption explaining the threshold is kept for the fixed form; a collapsible card omits it
    // even when open.
    if (!props.collapsible) {
      auto* caption =
          textLabel(homePassCaption(props.language, data.passThresholdPercent), {"zr-body-small", "zr-muted"});
      caption->set_name("home-pass-caption");
      content->pack_start(*caption, Gtk::PACK_SHRINK);
    }
  }
  // A card that cannot be folded is opened whatever `expanded` says, as its header offers no way
  // to open it.
  revealer_ = cardBody(*content, props.expanded || !props.collapsible);
  pack_start(*revealer_, Gtk::PACK_SHRINK);
}

}  // namespace sorvani::app
