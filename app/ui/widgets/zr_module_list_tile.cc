/*
 * Lays out a module as a clickable row: the thumbnail at the start, then a centred column of
 * title, subtitle and optional progress footer. The constructor builds it all from the stored
 * props, and leaves the choice of picture to the thumbnail and the clamping of the percentage to
 * the footer builder.
 */
#include "app/ui/widgets/zr_module_list_tile.h"

#include <utility>

#include "app/ui/widgets/module_image_paths.h"
#include "app/ui/widgets/zr_module_thumbnail.h"
#include "app/ui/widgets/zr_module_card_parts.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

// The base reads isSelected before props is moved into props_; from then on only props_ may be
// used.
ZrModuleListTile::ZrModuleListTile(ZrModuleListTileProps props)
    : ZrCardSurface(16, props.isSelected), props_(std::move(props)) {
  set_name("zr-module-list-tile");
  // 110 is a lower bound, not a fixed height: longer texts can make the tile higher, while the
  // width is left to the parent.
  set_size_request(-1, 110);
  get_accessible()->set_name(shownText(props_.title));
  if (!props_.subtitle.empty()) get_accessible()->set_description(shownText(props_.subtitle, kShownParagraphMaxChars));
  auto tap = props_.onTap;
  signal_clicked().connect([tap] {
    if (tap) tap();
  });
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
  ZrModuleThumbnailProps t;
  t.imagePath = props_.imagePath;
  t.moduleKey = props_.moduleKey;
  t.teilNumber = props_.teilNumber;
  t.width = 72;
  t.height = 110;
  t.radius = 8;
  auto* thumb = Gtk::make_managed<ZrModuleThumbnail>(t);
  // Replaces the start alignment the thumbnail gives itself, so the picture fills the row when the
  // texts make it higher than 110.
  thumb->set_valign(Gtk::ALIGN_FILL);
  row->pack_start(*thumb, Gtk::PACK_SHRINK);
  auto* middle = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  middle->set_valign(Gtk::ALIGN_CENTER);
  middle->set_margin_top(8);
  middle->set_margin_bottom(8);
  auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* title = shownLabel(props_.title, {"zr-title-small", "zr-bold", "zr-on-surface"});
  title->set_xalign(0);
  title->set_line_wrap(true);
  title->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  title->set_lines(2);
  title->set_name("zr-tile-title");
  titleRow->pack_start(*title, true, true);
  // Packed from the end beside an expanding title, so a long title wraps before the mark instead
  // of running under it.
  if (props_.isDone) titleRow->pack_end(*buildZrModuleDoneMark(), Gtk::PACK_SHRINK);
  middle->pack_start(*titleRow, Gtk::PACK_SHRINK);
  auto* subtitle = shownLabel(props_.subtitle, {"zr-body-medium", "zr-muted"});
  subtitle->set_xalign(0);
  subtitle->set_line_wrap(true);
  subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
  subtitle->set_lines(2);
  middle->pack_start(*subtitle, Gtk::PACK_SHRINK);
  if (props_.showProgress) {
    // No accent is passed, so the bar takes the primary colour. Without showProgress the
    // progressLabel is not shown at all, whereas the card still shows it as plain text.
    auto* footer = buildZrProgressFooter(props_.progressLabel, props_.progressPercent, std::nullopt);
    footer->set_margin_top(12);
    middle->pack_start(*footer, Gtk::PACK_SHRINK);
  }
  row->pack_start(*middle, true, true);
  middle->set_margin_end(16);
  add(*row);
  show_all_children();
}

}  // namespace sorvani::app
