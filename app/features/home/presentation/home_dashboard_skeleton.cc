/*
 * Lays out empty boxes in the rough shape of the dashboard: a heading of three bars, then two
 * groups of blocks. On desktop the blocks of a group share a row, otherwise they are stacked. It
 * reads no data and has no handlers, so it can be built before anything is loaded.
 */
#include "app/features/home/presentation/home_dashboard_skeleton.h"

#include <algorithm>
#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/l10n/app_localizations.h"
#include "app/foundation/utils/shown_text.h"
#include "app/features/home/presentation/home_dashboard_attempts_card.h"
#include "app/features/home/presentation/home_dashboard_cards.h"
#include "app/features/home/presentation/home_dashboard_goal_card.h"
#include "app/features/home/presentation/home_dashboard_session_card.h"
#include "app/features/home/presentation/home_dashboard_skills_card.h"
#include "app/foundation/providers/product_tour.h"
#include "app/ui/widgets/zr_style.h"
#include "app/features/home/presentation/home_ratio_row.h"

namespace sorvani::app {

namespace {

Gtk::Widget* stacked(Gtk::Widget& a, Gtk::Widget& b) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  box->pack_start(a, Gtk::PACK_SHRINK);
  box->pack_start(b, Gtk::PACK_SHRINK);
  return box;
}

Gtk::Widget* block(int width, int height, bool outlined = false) {
  auto* b = Gtk::make_managed<Gtk::Box>();
  b->set_size_request(width, height);
  // A fixed-width block is aligned to the start, or the vertical box would stretch it to its full
  // width; with -1 the block is meant to fill that width.
  if (width > 0) b->set_halign(Gtk::ALIGN_START);
  zrAddClasses(*b, {outlined ? "zr-outlined-box" : "zr-rounded-box"});
  return b;
}

}  // namespace

HomeDashboardSkeleton::HomeDashboardSkeleton(bool desktop) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16) {
  // Needed here because asCard, which loads the styles for the cards, is not called.
  ensureHomeStyles();
  set_name("home-skeleton");
  auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  head->pack_start(*block(72, 16), Gtk::PACK_SHRINK);
  head->pack_start(*block(-1, 36), Gtk::PACK_SHRINK);
  head->pack_start(*block(140, 20), Gtk::PACK_SHRINK);
  pack_start(*head, Gtk::PACK_SHRINK);
  if (desktop) {
    pack_start(*Gtk::make_managed<HomeRatioRow>(*block(-1, 220, true), 155, *block(-1, 220, true), 100, 16),
               Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<HomeRatioRow>(*block(-1, 200), 140, *block(-1, 200), 100, 16), Gtk::PACK_SHRINK);
  } else {
    pack_start(*stacked(*block(-1, 180, true), *block(-1, 160, true)), Gtk::PACK_SHRINK);
    pack_start(*stacked(*block(-1, 72), *block(-1, 72)), Gtk::PACK_SHRINK);
  }
  // Shows the children only; the skeleton's own visibility is left to its owner.
  show_all_children();
}

}  // namespace sorvani::app
