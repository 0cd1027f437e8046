/*
 * Stacks header, body and actions in one column and brings them in one after another, overlapping,
 * from a single animation that drives the three bins.
 */
#include "app/ui/widgets/auth_form_entrance.h"

namespace sorvani::app {

AuthFormEntrance::AuthFormEntrance(Gtk::Widget& header, Gtk::Widget& body, Gtk::Widget& actions)
    : MaxWidthBin(400), animation_(*this, 520, [this](double t) {
        // Shares of the 520 ms: the header moves from 0 to about 218, the body from 104 to 354,
        // the actions from 182 to 520.
        header_.setProgress(entranceInterval(t, 0.0, 0.42));
        body_.setProgress(entranceInterval(t, 0.2, 0.68));
        actions_.setProgress(entranceInterval(t, 0.35, 1.0));
      }) {
  get_style_context()->add_class("auth-form");
  header_.add(header);
  body_.add(body);
  actions_.add(actions);
  column_.pack_start(header_, Gtk::PACK_SHRINK);
  column_.pack_start(body_, Gtk::PACK_SHRINK);
  column_.pack_start(actions_, Gtk::PACK_SHRINK);
  column_.set_valign(Gtk::ALIGN_CENTER);
  add(column_);
  show_all_children();
}

}  // namespace sorvani::app
