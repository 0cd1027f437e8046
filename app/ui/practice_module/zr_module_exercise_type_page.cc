/*
 * Shows a module's exercise types as a list on mobile widths and as a grid of two or four columns
 * on wider ones, with separate states for loading, failure and an empty list. render rebuilds the
 * page from props_, and zrModuleEntryOf turns a type into the values that a tile or card displays.
 * Rows are made on demand: ZrLazyRows calls showEntry, which reads the list held in props_ and
 * adds to a widget on the page. lazy_ therefore has to be dropped before that list or those
 * widgets go.
 */
#include "app/ui/practice_module/zr_module_exercise_type_page.h"

#include "app/ui/widgets/zr_child_helpers.h"

#include <algorithm>
#include <cmath>

#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/network/network_error_l10n.h"
#include "app/foundation/utils/time_format.h"
#include "app/ui/utils/exercise_progress_stats.h"
#include "app/ui/widgets/module_image_paths.h"
#include "app/ui/widgets/product_tour_overlay.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_aspect_grid.h"
#include "app/ui/widgets/zr_lazy_rows.h"
#include "app/ui/widgets/zr_module_card.h"
#include "app/ui/widgets/zr_module_list_tile.h"
#include "app/ui/widgets/zr_paint.h"
#include "app/ui/widgets/zr_empty_state_body.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {

// Empty text counts as blank too: the search finds no character and returns npos.
bool blank(const std::string& s) { return s.find_first_not_of(" \t\n\r\f\v") == std::string::npos; }

}  // namespace

ZrModuleEntry zrModuleEntryOf(const ExerciseType& type, const ZrModuleExerciseTypePageData& data) {
  ZrModuleEntry e;
  e.id = type.id;
  e.progress = std::clamp(type.progress, 0, 100);
  // Taken from the raw value: 99 is not done, 100 is, and 130 is done while its progress is cut to
  // 100.
  e.done = type.progress > 99;
  e.part = std::clamp(type.part, 1, 99);
  std::string label = data.partLabelBuilder ? data.partLabelBuilder(e.part) : std::string();
  e.title = modulePartCardTitle(label, type.title);
  e.subtitle = type.subtitle;
  e.moduleKey = data.moduleKey ? *data.moduleKey : type.id;
  e.picture = resolvePreferredModuleTeilImagePath(data.moduleKey, type.part, type.imagePath);
  return e;
}

ZrModuleExerciseTypePage::ZrModuleExerciseTypePage(ZrModuleExerciseTypePageProps props)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), props_(std::move(props)) {
  ensureZrStyles();
  set_name("zr-module-hub-page");
  zrAddClasses(*this, {"zr-page"});
  render();
  zrOnWindowWidthChanged(*this, [this](double width) {
    // 0 stands for the list. This mapping has to agree with the columns_ values that render sets,
    // or the page would rebuild on width changes that alter nothing or miss a real switch.
    int cols = isMobileWidth(width) ? 0 : isTabletWidth(width) ? 2 : 4;
    if ((view_ == View::list || view_ == View::grid) && cols != columns_) render();
  });
}

// Drops the lazy rows while props_ and the child widgets that their callback uses still exist.
ZrModuleExerciseTypePage::~ZrModuleExerciseTypePage() { lazy_.reset(); }

void ZrModuleExerciseTypePage::setExerciseTypes(ExerciseTypesValue value) {
  // Its rows read the list that goes now.
  lazy_.reset();
  props_.exerciseTypes = std::move(value);
  render();
}

void ZrModuleExerciseTypePage::render() {
  // lazy_ was given the scroll area, and its callback adds to the list or grid inside it. clearBox
  // removes both, so the rows go first.
  lazy_.reset();
  clearBox(*this);
  const auto& d = props_.data;
  const auto& v = props_.exerciseTypes;
  // A reload that still has a value does not count as loading, so the entries stay up. The
  // emptiness test comes after loading and error are ruled out, because it dereferences the value.
  bool loading = v.isLoading() && !v.hasValue() && !v.hasError();
  bool empty = !loading && !v.hasError() && v.valueOrNull()->empty();
  if (loading || v.hasError() || empty) {
    pack_start(*buildZrBackTopBar(props_.onBack, d.stateTitle), Gtk::PACK_SHRINK);
    if (loading) {
      view_ = View::loading;
      auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
      col->set_name("zr-hub-loading");
      for (int i = 0; i < 3; ++i) {
        auto* block = Gtk::make_managed<Gtk::EventBox>();
        zrAddClasses(*block, {"zr-placeholder-block"});
        block->set_size_request(-1, 110);
        col->pack_start(*block, Gtk::PACK_SHRINK);
      }
      col->set_margin_start(16);
      col->set_margin_end(16);
      col->set_margin_top(16);
      col->set_margin_bottom(16);
      pack_start(*col, Gtk::PACK_SHRINK);
    } else {
      EmptyStateReason reason = EmptyStateReason::noData;
      if (v.hasError()) {
        view_ = View::failed;
        reason = isNoInternetError(v.error()) ? EmptyStateReason::noConnection : EmptyStateReason::loadFailed;
      } else {
        view_ = View::empty;
      }
      auto onRetry = props_.onRetry;
      auto* body = Gtk::make_managed<ZrEmptyStateBody>(reason, [onRetry] {
        if (onRetry) onRetry();
      });
      pack_start(*centered(body), true, true);
    }
    show_all_children();
    return;
  }

  pack_start(*buildZrBackTopBar(props_.onBack), Gtk::PACK_SHRINK);
  double width = zrWindowWidth(*this);
  int pad = static_cast<int>(responsiveHorizontalPaddingFor(width));
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_name("zr-hub-scroll");
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->set_vexpand(true);
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  body->set_margin_start(pad);
  body->set_margin_end(pad);
  body->set_margin_top(16);
  body->set_margin_bottom(16);
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  header->set_margin_end(24);
  if (!blank(d.eyebrow)) {
    auto* e = zrLabel(d.eyebrow, {"zr-label-small", "zr-muted", "zr-semibold"});
    e->set_xalign(0);
    Pango::AttrList attrs;
    // Pango measures letter spacing in units of 1/PANGO_SCALE, which is 1024, so 0.8 gives 819.2
    // and is cut to 819.
    auto spacing = Pango::Attribute::create_attr_letter_spacing(static_cast<int>(0.8 * PANGO_SCALE));
    attrs.insert(spacing);
    e->set_attributes(attrs);
    e->set_margin_bottom(4);
    header->pack_start(*e, Gtk::PACK_SHRINK);
  }
  auto* title = shownLabel(d.title, {"zr-headline-medium", "zr-bold", "zr-primary-text"});
  title->set_name("zr-hub-title");
  title->set_xalign(0);
  title->set_line_wrap(true);
  header->pack_start(*title, Gtk::PACK_SHRINK);
  if (!blank(d.subtitle)) {
    auto* s = shownLabel(d.subtitle, {"zr-body-medium", "zr-muted"});
    s->set_xalign(0);
    s->set_line_wrap(true);
    s->set_margin_top(8);
    header->pack_start(*s, Gtk::PACK_SHRINK);
  }
  header->set_margin_bottom(16);
  body->pack_start(*header, Gtk::PACK_SHRINK);

  // One card per part, built as it comes near the screen: a part list of thousands shows its
  // first screen at once and builds no card that is never scrolled to.
  const auto& types = *v.valueOrNull();
  // Each row's handler owns a copy of the callback and of the id, so a tap does not go back to the
  // list.
  auto tap = [select = props_.onSelectType](const std::string& id) {
    return [select, id] {
      if (select) select(id);
    };
  };
  ZrLazyRows::ShowRow showEntry;
  if (isMobileWidth(width)) {
    view_ = View::list;
    columns_ = 0;
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    list->set_name("zr-hub-list");
    body->pack_start(*list, Gtk::PACK_SHRINK);
    // types refers to the list inside props_, so the capture stays valid after render returns,
    // until setExerciseTypes replaces that list. Rows are appended in the order of the calls, so
    // they match the list when indexes arrive in ascending order.
    showEntry = [this, &types, list, tap](std::size_t i) -> Gtk::Widget& {
      const auto& data = props_.data;
      auto e = zrModuleEntryOf(types[i], data);
      ZrModuleListTileProps t;
      t.title = e.title;
      t.subtitle = e.subtitle;
      t.progressPercent = e.progress;
      t.progressLabel = data.progressLabel;
      t.moduleKey = e.moduleKey;
      t.teilNumber = e.part;
      t.imagePath = e.picture;
      t.isDone = e.done;
      t.showProgress = data.showProgress;
      t.onTap = tap(e.id);
      auto* tile = Gtk::make_managed<ZrModuleListTile>(t);
      list->pack_start(*tile, Gtk::PACK_SHRINK);
      // The page's children were shown before lazy_ was created, so a row added later has to be
      // shown by itself.
      tile->show_all();
      return *tile;
    };
  } else {
    view_ = View::grid;
    columns_ = isTabletWidth(width) ? 2 : 4;
    auto* grid = Gtk::make_managed<ZrAspectGrid>(columns_, 16, 0.85);
    grid->set_name("zr-hub-grid");
    body->pack_start(*grid, Gtk::PACK_SHRINK);
    showEntry = [this, &types, grid, tap](std::size_t i) -> Gtk::Widget& {
      const auto& data = props_.data;
      auto e = zrModuleEntryOf(types[i], data);
      ZrModuleCardProps c;
      c.moduleKey = e.moduleKey;
      c.title = e.title;
      c.subtitle = e.subtitle;
      c.progressPercent = e.progress;
      c.icon = data.icon;
      c.progressLabel = data.progressLabel;
      c.imagePath = e.picture;  // none: the module's default picture
      c.isDone = e.done;
      c.showProgress = data.showProgress;
      c.onTap = tap(e.id);
      auto* card = Gtk::make_managed<ZrModuleCard>(c);
      grid->append(*card);
      card->show_all();
      return *card;
    };
  }
  scroll->add(*body);
  markModuleHubTourTargets(*scroll, d.moduleKey);
  pack_start(*scroll, true, true);
  show_all_children();
  // Comes last, so that the scroll area is packed and its empty list or grid is in place before an
  // entry is asked for. The callback moves into lazy_, which keeps it alive after render returns.
  lazy_ = std::make_unique<ZrLazyRows>(*scroll, types.size(), std::move(showEntry));
}

}  // namespace sorvani::app
