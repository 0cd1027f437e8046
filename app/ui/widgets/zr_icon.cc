/*
 * Builds a centred glyph and, when the props are interactive and carry a handler, wraps it in a
 * flat button that takes over padding, clicks and the accessible name.
 */
#include "app/ui/widgets/zr_icon.h"

#include <cmath>
#include <utility>

#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

ZrIcon::ZrIcon(ZrIconProps props) : props_(std::move(props)) {
  ensureZrStyles();
  glyph_ = Gtk::make_managed<ZrIconGlyph>(props_.icon, props_.size > 0 ? props_.size : 20, props_.color);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  if (props_.interactive && props_.onTap) {
    button_ = Gtk::make_managed<Gtk::Button>();
    zrAddClasses(*button_, {"zr-flat", "zr-icon-button"});
    // A fifth of the size goes on each side: size 20 gives 4, so the button's content is 28
    // across.
    int pad = static_cast<int>(std::lround(props_.size * 0.2));
    glyph_->set_margin_start(pad);
    glyph_->set_margin_end(pad);
    glyph_->set_margin_top(pad);
    glyph_->set_margin_bottom(pad);
    button_->add(*glyph_);
    // The slot keeps its own copy, so a click reads nothing from this object.
    auto tap = props_.onTap;
    button_->signal_clicked().connect([tap] { tap(); });
    button_->get_accessible()->set_name(props_.tooltip.empty() ? props_.icon : props_.tooltip);
    add(*button_);
  } else {
    add(*glyph_);
    if (!props_.tooltip.empty()) glyph_->get_accessible()->set_name(props_.tooltip);
  }
  if (!props_.tooltip.empty()) set_tooltip_text(props_.tooltip);
  show_all_children();
}

}  // namespace sorvani::app
