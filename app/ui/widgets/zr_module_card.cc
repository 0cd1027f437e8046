/*
 * Builds the whole card once, in the constructor, from the props it takes over: a picture or
 * placeholder on top, texts and a footer below. The two halves share one homogeneous box, so they
 * get equal heights. A press reaches the owner through a copy of the tap callback. The height
 * request raises what the surface asks for towards the props' own height.
 */
#include "app/ui/widgets/zr_module_card.h"

#include <algorithm>
#include <utility>

#include "app/ui/widgets/module_image_paths.h"
#include "app/ui/widgets/zr_app_image.h"
#include "app/ui/widgets/zr_module_card_parts.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

// The surface is initialised before props_, so isSelected is read while props still holds its
// values; the body must use props_, as props has been moved from by then.
ZrModuleCard::ZrModuleCard(ZrModuleCardProps props) : ZrCardSurface(16, props.isSelected), props_(std::move(props)) {
  set_name("zr-module-card");
  get_accessible()->set_name(shownText(props_.title));
  if (!props_.subtitle.empty()) get_accessible()->set_description(shownText(props_.subtitle, kShownParagraphMaxChars));
  auto tap = props_.onTap;
  signal_clicked().connect([tap] {
    // Calling an empty std::function throws, so a card without onTap ignores the press.
    if (tap) tap();
  });
  auto* halves = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  halves->set_homogeneous(true);

  auto path = moduleCardImagePath(props_.imagePath, props_.moduleKey);
  auto* top = Gtk::make_managed<Gtk::Overlay>();
  ZrAppImageProps img;
  img.placeholderIcon = props_.icon;
  img.placeholderIconSize = 60;
  img.radius = 15;
  img.roundBottom = false;
  // Without a drawable path both img.source and drawn_ stay unset: the icon stands in and
  // drawnPicture() reports none.
  if (path && moduleCardCanDraw(*path)) {
    img.source = *path;
    drawn_ = path;
  }
  auto* picture = Gtk::make_managed<ZrAppImage>(img);
  top->add(*picture);
  if (props_.isDone) {
    auto* mark = buildZrModuleDoneMark();
    mark->set_halign(Gtk::ALIGN_END);
    mark->set_valign(Gtk::ALIGN_START);
    mark->set_margin_top(8);
    mark->set_margin_end(8);
    top->add_overlay(*mark);
  }
  halves->pack_start(*top, true, true);

  auto* lower = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  lower->set_margin_start(16);
  lower->set_margin_end(16);
  lower->set_margin_top(12);
  // Title and subtitle keep to their line limits (ellipsis), so the text area needs no
  // scroller of its own; twenty scrollers made a hub page markedly slower to show.
  auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  auto* title = shownLabel(props_.title, {"zr-title-medium", "zr-bold", "zr-on-surface"});
  title->set_xalign(0);
  // A part's name goes on below rather than being cut after a few words.
  title->set_line_wrap(true);
  title->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  // The two-line limit takes effect only because wrapping and ellipsizing are both on.
  title->set_lines(2);
  title->set_name("zr-card-title");
  text->pack_start(*title, Gtk::PACK_SHRINK);
  auto* subtitle = shownLabel(props_.subtitle, {"zr-body-small", "zr-muted"});
  subtitle->set_xalign(0);
  subtitle->set_line_wrap(true);
  subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
  subtitle->set_lines(2);
  text->pack_start(*subtitle, Gtk::PACK_SHRINK);
  lower->pack_start(*text, true, true);
  Gtk::Widget* footer;
  if (props_.showProgress) {
    footer = buildZrProgressFooter(props_.progressLabel, props_.progressPercent, props_.accentColor);
  } else {
    auto* l = zrLabel(props_.progressLabel, {"zr-label-small", "zr-muted"});
    l->set_xalign(0);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    footer = l;
  }
  footer->set_margin_top(4);
  footer->set_margin_bottom(8);
  lower->pack_end(*footer, Gtk::PACK_SHRINK);
  halves->pack_start(*lower, true, true);
  add(*halves);
  show_all_children();
}

void ZrModuleCard::get_preferred_height_vfunc(int& minimum, int& natural) const {
  ZrCardSurface::get_preferred_height_vfunc(minimum, natural);
  // Natural is raised first, since the minimum is taken from the result. With 90 and 130 from the
  // surface, a height of 220 gives 160 and 220; a height of 140 gives 140 for both.
  natural = std::max(natural, static_cast<int>(props_.height));
  minimum = std::max(minimum, std::min(natural, 160));
}

}  // namespace sorvani::app
