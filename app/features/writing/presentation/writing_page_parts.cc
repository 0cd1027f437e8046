/*
 * Builds the pieces that writing pages have in common: a push onto the root router, a wrapping
 * label and the app bar. The widgets are managed, so the container they are packed into owns them.
 */
#include "app/features/writing/presentation/writing_page_parts.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/router/app_router.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {}  // namespace

void writingPushNamed(const std::string& name, router::Params query) {
  auto* r = rootRouter();
  if (!r) return;
  // The task is a parameter and not a capture: parameters live in the coroutine frame, while
  // captures would be gone with the temporary lambda after the first suspension.
  async::spawn([](async::Task<router::PopResult> t) -> async::Task<void> { co_await std::move(t); }(
                                                        r->pushNamed(name, {}, std::move(query))),
               "navigation");
}

Gtk::Label* writingLabel(const std::string& text, std::initializer_list<const char*> classes) {
  auto* l = zrLabel(text, classes);
  l->set_xalign(0);
  l->set_line_wrap(true);
  l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  return l;
}

Gtk::Box* writingAppBar(const std::string& title, std::function<void()> onLeave, Gtk::Label** timerOut, bool centred) {
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  zrAddClasses(*bar, {"zr-writing-appbar"});
  auto* leave = Gtk::make_managed<Gtk::Button>(currentL10n().text("writingLeave"));
  leave->set_relief(Gtk::RELIEF_NONE);
  leave->set_name("writing-leave");
  leave->signal_clicked().connect(std::move(onLeave));
  bar->pack_start(*leave, Gtk::PACK_SHRINK);
  auto* t = zrLabel(title, {"zr-title-large", "zr-bold"});
  t->set_name("writing-title");
  // The title gives way beside the leave button at the narrowest width.
  t->set_ellipsize(Pango::ELLIPSIZE_END);
  // With a timer the title is packed at the left even if centred was asked for.
  if (centred && !timerOut) {
    bar->set_center_widget(*t);
  } else {
    t->set_xalign(0);
    bar->pack_start(*t, Gtk::PACK_SHRINK);
  }
  // The bar owns the label, so the pointer handed out is good only as long as the bar lives.
  if (timerOut) {
    auto* timer = zrLabel("", {"zr-title-large", "zr-writing-timer"});
    timer->set_name("writing-timer");
    bar->pack_end(*timer, Gtk::PACK_SHRINK);
    *timerOut = timer;
  }
  return bar;
}

}  // namespace sorvani::app
