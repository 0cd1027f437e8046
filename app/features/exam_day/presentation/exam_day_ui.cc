/*
 * Builds the small widgets that exam-day screens are put together from, and gives those screens
 * one way to reach the localised texts, the style sheet and the root router. Texts and language
 * code are read from the application scope at each call, so nothing is cached here. The router
 * helpers look the root router up each time as well. The boxes, buttons and spinner are managed,
 * so the container they are added to owns them.
 */
#include "app/features/exam_day/presentation/exam_day_ui.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/router/app_router.h"
#include "app/features/exam_day/domain/exam_day_labels.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

const AppLocalizations& examL10n() { return AppScope::instance().l10n(); }
std::string examLanguageCode() { return AppScope::instance().languageCode(); }

// Only the first call installs anything. The flag is set without a lock, so calls belong on the
// GTK thread.
void ensureExamDayStyles() {
  static bool done = false;
  if (done) return;
  done = true;
  ensureZrStyles();
  zrInstallStylesheet("exam-day.css", GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// Both arguments are taken by value so that the coroutine frame holds its own copies while it is
// suspended. Without a router the result is nullopt.
async::Task<router::PopResult> examPush(std::string name, router::Params path) {
  auto* r = rootRouter();
  if (!r) co_return std::nullopt;
  co_return co_await r->pushNamed(name, path);
}

void examGo(const std::string& name) {
  if (auto* r = rootRouter()) r->goNamed(name);
}

void examPop() {
  if (auto* r = rootRouter()) r->pop();
}

// ---- controls ----

Gtk::Widget* examPill(const std::string& text, const std::string& cssClass) {
  auto* l = zrLabel(text, {});
  l->get_style_context()->add_class(cssClass);
  l->set_halign(Gtk::ALIGN_START);
  return l;
}

Gtk::Widget* examCard(Gtk::Widget* content, std::function<void()> onTap, const std::string& name) {
  // An empty function tests false, so a card without a handler becomes a plain box instead of a
  // button.
  if (onTap) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    zrAddClasses(*b, {"exam-card-button"});
    if (!name.empty()) b->set_name(name);
    b->add(*content);
    b->signal_clicked().connect(onTap);
    return b;
  }
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  zrAddClasses(*box, {"exam-card"});
  if (!name.empty()) box->set_name(name);
  box->pack_start(*content, Gtk::PACK_EXPAND_WIDGET);
  return box;
}

// The name also serves as a prefix: "x" gives "x-message" and "x-retry". The retry function must
// not be empty, because it is connected without the test that examCard makes.
Gtk::Widget* examErrorView(const std::string& message, std::function<void()> retry, const std::string& name) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  box->set_name(name);
  box->set_valign(Gtk::ALIGN_CENTER);
  box->set_halign(Gtk::ALIGN_CENTER);
  auto* l = zrLabel(message, {"exam-body-text"});
  l->set_name(name + "-message");
  l->set_line_wrap(true);
  l->set_justify(Gtk::JUSTIFY_CENTER);
  box->pack_start(*l, Gtk::PACK_SHRINK);
  auto* b = Gtk::make_managed<Gtk::Button>(examL10n().text("examDayRetry"));
  b->set_name(name + "-retry");
  b->set_relief(Gtk::RELIEF_NONE);
  b->set_halign(Gtk::ALIGN_CENTER);
  b->signal_clicked().connect(retry);
  box->pack_start(*b, Gtk::PACK_SHRINK);
  return box;
}

Gtk::Widget* examSpinner() {
  auto* s = Gtk::make_managed<Gtk::Spinner>();
  s->set_name("exam-spinner");
  s->set_size_request(32, 32);
  s->set_halign(Gtk::ALIGN_CENTER);
  s->set_valign(Gtk::ALIGN_CENTER);
  s->start();
  return s;
}

Gtk::Widget* examCenteredText(const std::string& text, const std::string& name) {
  auto* l = zrLabel(text, {"exam-body-text"});
  l->set_name(name);
  l->set_line_wrap(true);
  l->set_justify(Gtk::JUSTIFY_CENTER);
  // Justify only lines up wrapped lines with one another; the alignment is what centres the label
  // itself.
  l->set_halign(Gtk::ALIGN_CENTER);
  l->set_valign(Gtk::ALIGN_CENTER);
  l->set_margin_start(24);
  l->set_margin_end(24);
  return l;
}

Gtk::Widget* examSessionsEmptyState() {
  const auto& t = examL10n();
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  box->set_name("exam-day-empty");
  box->set_valign(Gtk::ALIGN_CENTER);
  box->set_halign(Gtk::ALIGN_CENTER);
  // Centring needs spare height to work in, so the box asks its parent for it.
  box->set_vexpand(true);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("mail-inbox-symbolic", Gtk::ICON_SIZE_DIALOG);
  box->pack_start(*icon, Gtk::PACK_SHRINK);
  auto* title = zrLabel(t.text("examDayEmptyTitle"), {"exam-dialog-title"});
  box->pack_start(*title, Gtk::PACK_SHRINK);
  auto* text = zrLabel(t.text("examDayEmptyText"), {"exam-body-text", "exam-muted"});
  text->set_line_wrap(true);
  text->set_justify(Gtk::JUSTIFY_CENTER);
  box->pack_start(*text, Gtk::PACK_SHRINK);
  return box;
}

}  // namespace sorvani::app
