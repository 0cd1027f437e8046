/*
 * Builds a card that lists attempts in batches. The constructor copies what later clicks need,
 * then builds either a notice for an empty list or the first rows, and puts the body in a
 * revealer. addRows serves both the first batch and each press of the more button, continuing from
 * built_. That counter is also what onRowsShown_ receives, so a rebuilt card can start with as
 * many rows as before.
 */
#include "app/features/home/presentation/home_dashboard_attempts_card.h"

#include <algorithm>

#include "app/l10n/app_localizations.h"
#include "app/features/home/domain/home_dashboard_labels.h"
#include "app/ui/widgets/zr_paint.h"
#include "app/ui/widgets/zr_style.h"
#include "app/features/home/presentation/home_dashboard_cards.h"
#include "app/ui/widgets/zr_more_button.h"

namespace sorvani::app {

using namespace home_cards;

HomeDashboardAttemptsCard::HomeDashboardAttemptsCard(const HomeData& data, HomeCollapsibleProps props,
                                                     std::function<void(const std::string&)> onOpenModule,
                                                     std::size_t rows, std::function<void(std::size_t)> onRowsShown)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      attempts_(data.attempts),
      passThreshold_(data.passThresholdPercent),
      language_(props.language),
      onOpenModule_(std::move(onOpenModule)),
      onRowsShown_(std::move(onRowsShown)) {
  asCard(*this, false, "home_dashboard_attempts_card");
  const auto& t = texts(props.language);
  pack_start(*cardHeader(t.text("homeAttemptsTitle"), nullptr, props, "home-attempts-header"), Gtk::PACK_SHRINK);

  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  content->set_name("home-attempts-body");
  content->set_margin_top(8);
  // In this branch rows_ and more_ stay null, so addRows must not be called for an empty list.
  if (attempts_.empty()) {
    auto* none = textLabel(t.text("homeNoAttempts"), {"zr-body-medium", "zr-semibold"});
    none->set_name("home-no-attempts");
    content->pack_start(*none, Gtk::PACK_SHRINK);
    auto* hint = textLabel(t.text("homeNoAttemptsHint"), {"zr-body-small", "zr-muted"});
    hint->set_margin_top(4);
    content->pack_start(*hint, Gtk::PACK_SHRINK);
  } else {
    rows_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    content->pack_start(*rows_, Gtk::PACK_SHRINK);
    // The button is made only if attempts remain after the first batch: 45 attempts with `rows` 20
    // need it, with `rows` 60 they do not. It must exist before the first addRows, which updates
    // it through more_.
    if (attempts_.size() > std::max(rows, kRowsPerPage)) {
      auto* button = Gtk::make_managed<ZrMoreButton>(t.text("homeAttemptsMore"), "home-attempts-more", [this] {
        addRows(kRowsPerPage);
        if (onRowsShown_) onRowsShown_(built_);
      });
      button->set_halign(Gtk::ALIGN_START);
      button->set_margin_top(4);
      content->pack_start(*button, Gtk::PACK_SHRINK);
      more_ = button;
    }
    // A smaller `rows`, even 0, still gives a full page of 20.
    addRows(std::max(rows, kRowsPerPage));
  }
  revealer_ = cardBody(*content, props.expanded || !props.collapsible);
  pack_start(*revealer_, Gtk::PACK_SHRINK);
}

// Appends at most `count` rows and stops at the end of the list: with 45 attempts and 40 built, a
// request for 20 adds 5.
void HomeDashboardAttemptsCard::addRows(std::size_t count) {
  const std::size_t end = std::min(attempts_.size(), built_ + count);
  for (std::size_t i = built_; i < end; ++i) {
    const auto& a = attempts_[i];
    // Tested against the whole list and not the batch, so the first row of a later batch also gets
    // a line above it.
    if (i > 0) {
      auto* line = divider();
      rows_->pack_start(*line, Gtk::PACK_SHRINK);
      // GTK 3 widgets start hidden, and a later batch joins a card already on screen, so each new
      // child is shown here.
      line->show_all();
    }
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->set_margin_top(8);
    row->set_margin_bottom(8);
    auto* badge = Gtk::make_managed<Gtk::Box>();
    badge->set_size_request(40, 40);
    badge->set_valign(Gtk::ALIGN_CENTER);
    zrAddClasses(*badge, {"home-badge"});
    // A score equal to the threshold passes: with a threshold of 60, 60 passes and 59 does not.
    bool pass = a.score >= passThreshold_;
    if (pass) zrAddClasses(*badge, {"home-badge-pass"});
    badge->set_name(pass ? "home-attempt-badge-pass" : "home-attempt-badge");
    auto* score = zrLabel(std::to_string(a.score), {"zr-body-medium", "home-tabular"});
    score->set_halign(Gtk::ALIGN_CENTER);
    badge->pack_start(*score, true, true);
    row->pack_start(*badge, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    std::string title = homeDashboardPartTitle(language_, a.moduleId, a.teilNumber);
    texts->pack_start(*textLabel(title, {"zr-body-medium", "zr-semibold"}), Gtk::PACK_SHRINK);
    texts->pack_start(*textLabel(homeAttemptSubtitle(language_, a), {"zr-body-small", "zr-muted"}), Gtk::PACK_SHRINK);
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
    // The click handler captures its own copy of the id, not the loop's reference.
    std::string moduleId = a.moduleId;
    button->signal_clicked().connect([this, moduleId] {
      if (onOpenModule_) onOpenModule_(moduleId);
    });
    rows_->pack_start(*button, Gtk::PACK_SHRINK);
    button->show_all();
  }
  // Advance the counter first, because the button is then told the new count.
  built_ = end;
  if (more_) more_->follow(built_, attempts_.size());
}

}  // namespace sorvani::app
