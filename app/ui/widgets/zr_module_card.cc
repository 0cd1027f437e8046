#include "app/ui/widgets/zr_module_card.h"

#include <algorithm>
#include <cmath>

#include "app/foundation/constants/app_assets.h"
#include "app/ui/widgets/module_image_paths.h"
#include "app/ui/widgets/zr_app_image.h"
#include "app/ui/widgets/zr_icon.h"
#include "app/ui/widgets/zr_paint.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {

class ProgressBar : public Gtk::DrawingArea {
 public:
  ProgressBar(int percent, std::optional<Color> accent) : percent_(percent), accent_(accent) {
    set_size_request(-1, 4);
    set_name("zr-progress-bar");
    get_accessible()->set_role(Atk::ROLE_PROGRESS_BAR);
    zrRedrawOnStyle(*this);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    auto s = zrColorsOf(*this);
    double w = get_allocated_width(), h = get_allocated_height();
    zrRoundedRect(cr, 0, 0, w, h, 8);
    zrSetSource(cr, s.surfaceContainerHighest);
    cr->fill();
    double f = percent_ / 100.0;
    if (f > 0) {
      zrRoundedRect(cr, 0, 0, w * f, h, 8);
      zrSetSource(cr, accent_.value_or(s.primary));
      cr->fill();
    }
    return true;
  }

 private:
  int percent_;
  std::optional<Color> accent_;
};

Gtk::Widget* checkMark() {
  auto* g = Gtk::make_managed<ZrIconGlyph>("zr-check-circle-symbolic", 20, zrDefaultColors().primary);
  g->set_name("zr-done-mark");
  g->get_accessible()->set_name("\u2713");
  return g;
}

}  // namespace

int clampProgressPercent(int progress) { return std::clamp(progress, 0, 100); }

Gtk::Widget* buildZrProgressFooter(const std::string& label, int percent, std::optional<Color> accent) {
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* l = zrLabel(label, {"zr-label-small", "zr-muted"});
  l->set_xalign(0);
  l->set_ellipsize(Pango::ELLIPSIZE_END);
  row->pack_start(*l, true, true);
  auto* p = zrLabel(std::to_string(clampProgressPercent(percent)) + "%", {"zr-label-small", "zr-muted"});
  p->set_name("zr-progress-percent");
  row->pack_end(*p, Gtk::PACK_SHRINK);
  col->pack_start(*row, Gtk::PACK_SHRINK);
  col->pack_start(*Gtk::make_managed<ProgressBar>(clampProgressPercent(percent), accent), Gtk::PACK_SHRINK);
  return col;
}

ZrCardSurface::ZrCardSurface(double radius, bool selected) : radius_(radius), selected_(selected) {
  ensureZrStyles();
  zrAddClasses(*this, {"zr-flat", "zr-card-surface"});
  set_app_paintable(true);
  zrRedrawOnStyle(*this);
}

void ZrCardSurface::setSelected(bool selected) {
  selected_ = selected;
  queue_draw();
}

bool ZrCardSurface::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  auto s = zrColorsOf(*this);
  double w = get_allocated_width(), h = get_allocated_height();
  if (selected_) zrPaintShadow(cr, 2, 2, w - 4, h - 4, radius_, s.shadow.withOpacity(0.35), 3, 8);
  zrRoundedRect(cr, 1, 1, w - 2, h - 2, radius_);
  zrSetSource(cr, s.surface);
  cr->fill();
  // Children paint inside the rounded shape.
  cr->save();
  zrRoundedRect(cr, 1, 1, w - 2, h - 2, radius_);
  cr->clip();
  if (auto* child = get_child()) propagate_draw(*child, cr);
  if (get_state_flags() & (Gtk::STATE_FLAG_PRELIGHT | Gtk::STATE_FLAG_ACTIVE)) {
    zrSetSource(cr, s.onSurface, (get_state_flags() & Gtk::STATE_FLAG_ACTIVE) ? 0.10 : 0.05);
    cr->paint();
  }
  cr->restore();
  zrRoundedRect(cr, selected_ ? 2 : 1.5, selected_ ? 2 : 1.5, w - (selected_ ? 4 : 3), h - (selected_ ? 4 : 3),
                radius_);
  if (selected_) {
    zrSetSource(cr, s.primary);
    cr->set_line_width(2);
  } else {
    zrSetSource(cr, s.outlineVariant, 0.55);
    cr->set_line_width(1);
  }
  cr->stroke();
  if (has_visible_focus()) {
    zrRoundedRect(cr, 3, 3, w - 6, h - 6, std::max(0.0, radius_ - 2));
    zrSetSource(cr, s.primary, 0.8);
    cr->set_line_width(2);
    cr->stroke();
  }
  return true;
}

ZrModuleCard::ZrModuleCard(ZrModuleCardProps props) : ZrCardSurface(16, props.isSelected), props_(std::move(props)) {
  set_name("zr-module-card");
  get_accessible()->set_name(props_.title);
  if (!props_.subtitle.empty()) get_accessible()->set_description(props_.subtitle);
  auto tap = props_.onTap;
  signal_clicked().connect([tap] {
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
  if (path && moduleCardCanDraw(*path)) {
    img.source = *path;
    drawn_ = path;
  }
  auto* picture = Gtk::make_managed<ZrAppImage>(img);
  top->add(*picture);
  if (props_.isDone) {
    auto* mark = checkMark();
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
  auto* title = zrLabel(props_.title, {"zr-title-medium", "zr-bold", "zr-on-surface"});
  title->set_xalign(0);
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  title->set_lines(1);
  title->set_name("zr-card-title");
  text->pack_start(*title, Gtk::PACK_SHRINK);
  auto* subtitle = zrLabel(props_.subtitle, {"zr-body-small", "zr-muted"});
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
  natural = std::max(natural, static_cast<int>(props_.height));
  minimum = std::max(minimum, std::min(natural, 160));
}

ZrModuleListTile::ZrModuleListTile(ZrModuleListTileProps props)
    : ZrCardSurface(16, props.isSelected), props_(std::move(props)) {
  set_name("zr-module-list-tile");
  set_size_request(-1, 110);
  get_accessible()->set_name(props_.title);
  if (!props_.subtitle.empty()) get_accessible()->set_description(props_.subtitle);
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
  thumb->set_valign(Gtk::ALIGN_FILL);
  row->pack_start(*thumb, Gtk::PACK_SHRINK);
  auto* middle = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  middle->set_valign(Gtk::ALIGN_CENTER);
  middle->set_margin_top(8);
  middle->set_margin_bottom(8);
  auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* title = zrLabel(props_.title, {"zr-title-small", "zr-bold", "zr-on-surface"});
  title->set_xalign(0);
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  title->set_name("zr-tile-title");
  titleRow->pack_start(*title, true, true);
  if (props_.isDone) titleRow->pack_end(*checkMark(), Gtk::PACK_SHRINK);
  middle->pack_start(*titleRow, Gtk::PACK_SHRINK);
  auto* subtitle = zrLabel(props_.subtitle, {"zr-body-medium", "zr-muted"});
  subtitle->set_xalign(0);
  subtitle->set_line_wrap(true);
  subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
  subtitle->set_lines(2);
  middle->pack_start(*subtitle, Gtk::PACK_SHRINK);
  if (props_.showProgress) {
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
