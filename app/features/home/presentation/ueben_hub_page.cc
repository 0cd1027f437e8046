/*
 * Shows six fixed skill cards, and on a tap logs the choice and then goes to that skill's route.
 * render() builds the whole page anew, as a list or a grid, and stores the column count in
 * columns_; width changes and moves between windows call it again only when that count differs. A
 * tap runs open(), which starts logAndGo() as a detached task. That task may outlive the page, so
 * it works on its own copies and a liveness token.
 */
#include "app/features/home/presentation/ueben_hub_page.h"

#include "app/foundation/analytics/analytics_providers.h"
#include "app/foundation/analytics/analytics_service.h"
#include "app/foundation/constants/app_assets.h"
#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/models/logging/log.h"
#include "app/ui/router/app_router.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_aspect_grid.h"
#include "app/ui/widgets/zr_module_card.h"
#include "app/ui/widgets/zr_module_list_tile.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

std::vector<UebenSkill> uebenSkills() {
  auto skill = [](std::string id, std::string title, const char* image, std::string route, std::string icon) {
    UebenSkill s;
    // Copied, not moved, because the same id is moved into analyticsSkill below.
    s.id = id;
    s.title = std::move(title);
    s.imagePath = image;
    s.routeName = std::move(route);
    s.analyticsSkill = std::move(id);
    s.icon = std::move(icon);
    return s;
  };
  // The order here is the order on screen. Only one title goes through zrText(); the others are
  // German in every language.
  return {
      skill("schreiben", "Schreiben", AppAssets::uebenSchreiben, "writing", "zr-pen-symbolic"),
      skill("hoeren", "Hören", AppAssets::uebenHoeren, "listening", "zr-headphones-symbolic"),
      skill("lesen", "Lesen", AppAssets::uebenLesen, "reading", "zr-book-open-symbolic"),
      skill("sprachbausteine", zrText("uebenSprachbausteine"), AppAssets::uebenSprachbausteine, "sprachbausteine",
            "zr-spellcheck-symbolic"),
      skill("sprechen", "Sprechen", AppAssets::uebenSprechen, "speaking", "zr-mic-symbolic"),
      skill("enrich", "Wortschatz & Grammatik", AppAssets::uebenEnrich, "enrich", "zr-spellcheck-symbolic"),
  };
}

UebenHubPage::UebenHubPage(container::Container& c) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(c) {
  ensureZrStyles();
  set_name("ueben-hub");
  zrAddClasses(*this, {"zr-page"});
  // Sets columns_ before the handlers below compare against it, so they rebuild only on a real
  // difference.
  render();
  auto follow = [this](double width) {
    int cols = isMobileWidth(width) ? 0 : isTabletWidth(width) ? 2 : 4;
    // Moving from 2 columns to 4 rebuilds the page; a resize within one layout keeps its widgets
    // and scroll position.
    if (cols != columns_) render();
  };
  zrOnWindowWidthChanged(*this, follow);
  // Built before it is in a window: the window's own width decides before the first layout.
  signal_hierarchy_changed().connect([this, follow](Gtk::Widget*) {
    // get_toplevel() returns the topmost ancestor even when that is no window, so
    // get_is_toplevel() must confirm it. This also skips the signal sent when the page is taken
    // out of its window.
    if (auto* top = get_toplevel(); top && top->get_is_toplevel()) follow(zrWindowWidth(*this));
  });
}

void UebenHubPage::render() {
  // The page itself is the container here, so title and lead are rebuilt along with the cards.
  for (auto* child : get_children()) remove(*child);
  double width = zrWindowWidth(*this);
  int pad = static_cast<int>(responsiveHorizontalPaddingFor(width));

  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->set_vexpand(true);
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  body->set_margin_start(pad);
  body->set_margin_end(pad);
  body->set_margin_top(16);
  body->set_margin_bottom(24);

  auto* title = zrLabel(zrText("uebenTitle"), {"zr-headline-medium", "zr-bold", "zr-primary-text"});
  title->set_name("ueben-title");
  title->set_xalign(0);
  title->set_line_wrap(true);
  body->pack_start(*title, Gtk::PACK_SHRINK);
  auto* lead = zrLabel(zrText("uebenSubtitle"), {"zr-body-medium", "zr-muted"});
  lead->set_xalign(0);
  lead->set_line_wrap(true);
  lead->set_margin_top(8);
  lead->set_margin_bottom(16);
  body->pack_start(*lead, Gtk::PACK_SHRINK);

  const auto skills = uebenSkills();
  // The same split as in the constructor's follow; the two must agree, or each resize would
  // rebuild the page.
  if (isMobileWidth(width)) {
    columns_ = 0;
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    list->set_name("ueben-list");
    for (const auto& s : skills) {
      ZrModuleListTileProps t;
      t.title = s.title;
      t.imagePath = s.imagePath;
      t.moduleKey = s.id;
      t.progressPercent = 0;
      t.showProgress = true;  // an empty label, "0%" and an empty bar
      // Captures s by value, because skills is a local that ends with this call while the tile
      // stays.
      t.onTap = [this, s] { open(s); };
      auto* tile = Gtk::make_managed<ZrModuleListTile>(t);
      // Both layouts give a skill's card the same name, for example ueben-card-lesen.
      tile->set_name("ueben-card-" + s.id);
      zrAccessible(tile, shownText(s.title));
      list->pack_start(*tile, Gtk::PACK_SHRINK);
    }
    body->pack_start(*list, Gtk::PACK_SHRINK);
  } else {
    columns_ = isTabletWidth(width) ? 2 : 4;
    auto* grid = Gtk::make_managed<ZrAspectGrid>(columns_, 16, 0.85);
    grid->set_name("ueben-grid");
    for (const auto& s : skills) {
      ZrModuleCardProps c;
      c.moduleKey = s.id;
      c.title = s.title;
      c.imagePath = s.imagePath;
      c.icon = s.icon;
      // Unlike the list's tiles, the cards show no progress.
      c.showProgress = false;
      c.onTap = [this, s] { open(s); };
      auto* card = Gtk::make_managed<ZrModuleCard>(c);
      card->set_name("ueben-card-" + s.id);
      zrAccessible(card, shownText(s.title));
      grid->append(*card);
    }
    body->pack_start(*grid, Gtk::PACK_SHRINK);
  }
  scroll->add(*body);
  pack_start(*scroll, true, true);
  // New widgets start hidden, and render() also runs long after construction, so it shows them
  // itself.
  show_all_children();
}

// Returns at once; the token is taken at the tap, while the page surely exists.
void UebenHubPage::open(const UebenSkill& skill) {
  async::spawn(logAndGo(&container_, liveness_.token(), skill), "practice hub card");
}

// Static and with its own copy of the skill, since the page and the tapped card may be gone when
// the logging resumes it. Only the container must still exist.
async::Task<void> UebenHubPage::logAndGo(container::Container* c, async::LivenessToken alive, UebenSkill skill) {
  try {
    co_await c->read(analyticsServiceProvider)->logUebenSkillCardSelected(skill.analyticsSkill);
  } catch (const std::exception&) {
    // A failed log entry must not keep the user from the chosen module, so the error ends here and
    // navigation goes on.
    log::swallowed("practice hub", "logging the chosen skill");
  }
  // If the page went away during the logging, the user is elsewhere and must not be pulled to this
  // route.
  if (!alive) co_return;
  if (auto* r = rootRouter()) r->goNamed(skill.routeName);
}

}  // namespace sorvani::app
