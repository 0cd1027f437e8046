/*
 * Builds a title label and, when there is a non-empty subtitle, a second label under it; setWide
 * aligns both and can be called again later.
 */
#include "app/ui/widgets/auth_form_header.h"

namespace sorvani::app {

AuthFormHeader::AuthFormHeader(const std::string& title, const std::optional<std::string>& subtitle, bool wide)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
  title_.set_text(title);
  title_.set_name("auth_form_header_title");
  title_.set_line_wrap(true);
  title_.get_style_context()->add_class("auth-form-title");
  pack_start(title_, Gtk::PACK_SHRINK);
  if (subtitle && !subtitle->empty()) {
    subtitle_.set_text(*subtitle);
    subtitle_.set_name("auth_form_header_subtitle");
    subtitle_.set_line_wrap(true);
    subtitle_.get_style_context()->add_class("auth-form-subtitle");
    pack_start(subtitle_, Gtk::PACK_SHRINK);
  }
  setWide(wide);
  show_all_children();
}

void AuthFormHeader::setWide(bool wide) {
  // Both labels are members, so an unpacked subtitle can be set too. xalign places the text in the
  // label, justify the lines of a wrapped text against each other.
  for (auto* l : {&title_, &subtitle_}) {
    l->set_xalign(wide ? 0.0f : 0.5f);
    l->set_justify(wide ? Gtk::JUSTIFY_LEFT : Gtk::JUSTIFY_CENTER);
  }
}

}  // namespace sorvani::app
