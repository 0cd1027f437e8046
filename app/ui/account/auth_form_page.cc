/*
 * Frames a signed-out form and tells it when the window changes between narrow and wide. A
 * subclass hands over its parts through assemble() or assembleContent(), which stores the callback
 * and adds the frame. Each size allocation then compares the window with the last known state and
 * schedules the callback on a change.
 */
#include "app/ui/account/auth_form_page.h"

#include "app/ui/widgets/auth_form_entrance.h"
#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

bool windowIsWide(const Gtk::Widget& w) {
  auto* top = const_cast<Gtk::Widget&>(w).get_toplevel();
  // A widget not yet placed in a window counts as narrow.
  if (!top || !top->get_is_toplevel()) return false;
  // The window's size, or the size it will open at while it is not shown yet.
  auto& widget = const_cast<Gtk::Widget&>(w);
  return useAuthWideSplitLayout(zrWindowWidth(widget), zrWindowHeight(widget));
}

// The token is taken from alive_, which therefore has to be declared before context_.
AuthFormPage::AuthFormPage(const std::string& name) : context_(std::make_shared<PageScreenContext>(alive_.token())) {
  set_name(name);
}

AuthFormPage::~AuthFormPage() { alive_.kill(); }

void AuthFormPage::assemble(AuthFormHeader* header, Gtk::Widget* body, Gtk::Widget* actions,
                            AuthFormAccountPrompt* prompt) {
  // Header, body and actions are dereferenced and must not be null; the prompt may be.
  auto* entrance = Gtk::make_managed<AuthFormEntrance>(*header, *body, *actions);
  assembleContent(entrance, [header, prompt](bool wide) {
    header->setWide(wide);
    if (prompt) prompt->setWide(wide);
  });
}

void AuthFormPage::assembleContent(Gtk::Widget* entrance, std::function<void(bool)> onWide) {
  onWide_ = std::move(onWide);
  entrance->set_valign(Gtk::ALIGN_CENTER);
  Gtk::Widget* framed = AccountsEnvironment::authLayout(entrance);
  if (!framed) {
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    entrance->set_margin_top(24);
    entrance->set_margin_bottom(24);
    entrance->set_margin_start(16);
    entrance->set_margin_end(16);
    scroll->add(*entrance);
    framed = scroll;
  }
  add(*framed);
  show_all_children();
}

void AuthFormPage::on_size_allocate(Gtk::Allocation& a) {
  Gtk::Bin::on_size_allocate(a);
  updateWide();
}

void AuthFormPage::updateWide() {
  bool w = windowIsWide(*this);
  // wide_ starts false, so a page that opens narrow gets no callback; its parts must already suit
  // the narrow form.
  if (w == wide_) return;
  wide_ = w;
  // Realign after this allocation pass.
  Glib::signal_idle().connect_once([token = alive_.token(), this, w] {
    if (token && onWide_) onWide_(w);
  });
}

}  // namespace sorvani::app
