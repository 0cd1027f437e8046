/*
 * Makes managed widgets that belong to the container the caller packs them into, and leads the
 * router back from a page.
 */
#include "app/features/home/presentation/prep_tips_widgets.h"

#include "app/ui/router/app_router.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app::prep_tips {

namespace {

Gtk::Label* wrapped(const std::string& text, std::initializer_list<const char*> classes) {
  auto* l = zrLabel(text, classes);
  l->set_xalign(0);
  l->set_line_wrap(true);
  // Splits a word only if it does not fit a line by itself, so long words cannot force the page
  // wider.
  l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  l->set_selectable(false);
  return l;
}

}  // namespace

Gtk::Widget* messageBlock(const std::string& title, const std::string& detail, int pad) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  box->set_name("prep-tips-message");
  box->set_margin_start(pad);
  box->set_margin_end(pad);
  box->set_margin_top(24);
  box->set_margin_bottom(24);
  box->pack_start(*wrapped(title, {"zr-title-medium", "zr-semibold"}), Gtk::PACK_SHRINK);
  // Without a detail there is no second label, hence no gap below the title.
  if (!detail.empty()) box->pack_start(*wrapped(detail, {"zr-body-medium", "zr-muted"}), Gtk::PACK_SHRINK);
  return box;
}

Gtk::Widget* spinner() {
  auto* s = Gtk::make_managed<Gtk::Spinner>();
  s->set_name("prep-tips-loading");
  s->set_size_request(32, 32);
  s->set_halign(Gtk::ALIGN_CENTER);
  s->set_valign(Gtk::ALIGN_CENTER);
  s->set_vexpand(true);
  // The spinner does not turn until started.
  s->start();
  return s;
}

void back() {
  auto* r = rootRouter();
  if (!r) return;
  // A page opened directly has nothing to pop.
  if (r->canPop()) r->pop();
  else r->goNamed("home");
}

}  // namespace sorvani::app::prep_tips
