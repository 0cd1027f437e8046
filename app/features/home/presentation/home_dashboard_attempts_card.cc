#include "app/features/home/presentation/home_dashboard_attempts_card.h"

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

using namespace home_cards;

HomeDashboardAttemptsCard::HomeDashboardAttemptsCard(const HomeData& data, HomeCollapsibleProps props,
                                                     std::function<void(const std::string&)> onOpenModule)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  asCard(*this, false, "home_dashboard_attempts_card");
  const auto& t = texts(props.language);
  pack_start(*cardHeader(t.text("homeAttemptsTitle"), nullptr, props, "home-attempts-header"), Gtk::PACK_SHRINK);

  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  content->set_name("home-attempts-body");
  content->set_margin_top(8);
  if (data.attempts.empty()) {
    auto* none = textLabel(t.text("homeNoAttempts"), {"zr-body-medium", "zr-semibold"});
    none->set_name("home-no-attempts");
    content->pack_start(*none, Gtk::PACK_SHRINK);
    auto* hint = textLabel(t.text("homeNoAttemptsHint"), {"zr-body-small", "zr-muted"});
    hint->set_margin_top(4);
    content->pack_start(*hint, Gtk::PACK_SHRINK);
  } else {
    for (std::size_t i = 0; i < data.attempts.size(); ++i) {
      const auto& a = data.attempts[i];
      if (i > 0) content->pack_start(*divider(), Gtk::PACK_SHRINK);
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
      row->set_margin_top(8);
      row->set_margin_bottom(8);
      auto* badge = Gtk::make_managed<Gtk::Box>();
      badge->set_size_request(40, 40);
      badge->set_valign(Gtk::ALIGN_CENTER);
      zrAddClasses(*badge, {"home-badge"});
      bool pass = a.score >= data.passThresholdPercent;
      if (pass) zrAddClasses(*badge, {"home-badge-pass"});
      badge->set_name(pass ? "home-attempt-badge-pass" : "home-attempt-badge");
      auto* score = zrLabel(std::to_string(a.score), {"zr-body-medium", "home-tabular"});
      score->set_halign(Gtk::ALIGN_CENTER);
      badge->pack_start(*score, true, true);
      row->pack_start(*badge, Gtk::PACK_SHRINK);
      auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
      texts->set_valign(Gtk::ALIGN_CENTER);
      std::string title = homeDashboardPartTitle(props.language, a.moduleId, a.teilNumber);
      texts->pack_start(*textLabel(title, {"zr-body-medium", "zr-semibold"}), Gtk::PACK_SHRINK);
      texts->pack_start(*textLabel(homeAttemptSubtitle(props.language, a), {"zr-body-small", "zr-muted"}),
                        Gtk::PACK_SHRINK);
      row->pack_start(*texts, true, true);
      auto* next = chevron("go-next-symbolic");
      next->set_valign(Gtk::ALIGN_CENTER);
      row->pack_start(*next, Gtk::PACK_SHRINK);
      auto* button = Gtk::make_managed<Gtk::Button>();
      button->set_name("home-attempt-" + std::to_string(i));
      button->set_relief(Gtk::RELIEF_NONE);
      zrAddClasses(*button, {"home-flat-row"});
      button->get_accessible()->set_name(title);
      button->add(*row);
      std::string moduleId = a.moduleId;
      button->signal_clicked().connect([onOpenModule, moduleId] {
        if (onOpenModule) onOpenModule(moduleId);
      });
      content->pack_start(*button, Gtk::PACK_SHRINK);
    }
  }
  revealer_ = cardBody(*content, props.expanded || !props.collapsible);
  pack_start(*revealer_, Gtk::PACK_SHRINK);
}

}  // namespace sorvani::app
