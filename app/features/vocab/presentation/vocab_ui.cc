/*
 * Gathers helpers for the vocabulary pages: text lookups through the application scope, style
 * sheets and per-widget CSS, colour strings, small ready-made widgets and navigation. The widget
 * builders return managed widgets, which the container they are added to owns. The navigation
 * helpers do nothing when there is no root router.
 */
#include "app/features/vocab/presentation/vocab_ui.h"

#include <map>

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/router/app_router.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

const AppLocalizations& vocabL10n() { return AppScope::instance().l10n(); }
std::string vocabLanguageCode() { return AppScope::instance().languageCode(); }
std::string vocabFormat(const char* key, const nlohmann::json& args) { return vocabL10n().format(key, args); }

// The flag makes repeated calls cheap, so a page can call this from its constructor.
void ensureVocabStyles() {
  static bool done = false;
  if (done) return;
  done = true;
  ensureZrStyles();
  zrInstallStylesheet("vocab.css", GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void vocabWidgetCss(Gtk::Widget& w, const std::string& css, const std::string& selectorSuffix) {
  static int next = 0;
  auto ctx = w.get_style_context();
  // One provider per widget, replaced on every call.
  const char* key = "vocab-css-provider";
  auto* old = static_cast<Glib::RefPtr<Gtk::CssProvider>*>(w.get_data(key));
  if (old) ctx->remove_provider(*old);
  // The class is unique to this call, so the rules reach only this widget. A first call with the
  // suffix :hover yields the selector .vocab-w1:hover.
  std::string cls = "vocab-w" + std::to_string(++next);
  if (auto* prev = static_cast<std::string*>(w.get_data("vocab-css-class"))) {
    ctx->remove_class(*prev);
  }
  ctx->add_class(cls);
  auto provider = Gtk::CssProvider::create();
  try {
    provider->load_from_data("." + cls + selectorSuffix + " {" + css + "}");
  } catch (const Glib::Error&) {
    return;
  }
  // One step above the feature's style sheet, so the widget's own rules win over it.
  ctx->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  // The widget owns the heap copies: the delete function runs when the key is set again or the
  // widget is destroyed.
  w.set_data(key, new Glib::RefPtr<Gtk::CssProvider>(provider),
             [](gpointer p) { delete static_cast<Glib::RefPtr<Gtk::CssProvider>*>(p); });
  w.set_data("vocab-css-class", new std::string(cls), [](gpointer p) { delete static_cast<std::string*>(p); });
}

ColorScheme vocabColors(Gtk::Widget& w) { return zrColorsOf(w); }

std::string vocabEscape(const std::string& s) { return Glib::Markup::escape_text(s); }

std::string vocabHex(Color c) {
  char b[8];
  std::snprintf(b, sizeof b, "#%02X%02X%02X", c.red(), c.green(), c.blue());
  return b;
}

std::string vocabRgba(Color c, double opacity) {
  char b[64];
  // The given opacity scales the colour's own alpha: 0.5 on a half-transparent colour gives 0.25.
  std::snprintf(b, sizeof b, "rgba(%d,%d,%d,%.3f)", c.red(), c.green(), c.blue(), opacity * c.opacity());
  return b;
}

Gtk::Widget* vocabSpinner() {
  auto* s = Gtk::make_managed<Gtk::Spinner>();
  s->set_name("vocab-loading");
  s->set_size_request(32, 32);
  s->set_halign(Gtk::ALIGN_CENTER);
  s->set_valign(Gtk::ALIGN_CENTER);
  s->start();
  return s;
}

Gtk::Widget* vocabCenteredText(const std::string& text, const std::string& name) {
  auto* l = zrLabel(text, {"vocab-muted"});
  l->set_name(name);
  l->set_line_wrap(true);
  l->set_justify(Gtk::JUSTIFY_CENTER);
  l->set_halign(Gtk::ALIGN_CENTER);
  l->set_valign(Gtk::ALIGN_CENTER);
  l->set_margin_top(32);
  l->set_margin_bottom(32);
  return l;
}

Gtk::Button* vocabPlainButton(Gtk::Widget& child, const std::string& name, const std::string& accessibleName) {
  auto* b = Gtk::make_managed<Gtk::Button>();
  b->set_name(name);
  b->set_relief(Gtk::RELIEF_NONE);
  b->get_style_context()->add_class("zr-flat");
  b->add(child);
  // The child may be only an icon, so screen readers need a name of their own; set_name above sets
  // the CSS name instead.
  b->get_accessible()->set_name(accessibleName);
  return b;
}

}  // namespace sorvani::app

#include "sorvani/router/router.h"

namespace sorvani::app {

void vocabPush(const std::string& name, std::map<std::string, std::string> path,
               std::map<std::string, std::string> query) {
  auto* r = rootRouter();
  if (!r) return;
  router::Params p(path.begin(), path.end()), q(query.begin(), query.end());
  // The lambda takes parameters and captures nothing, because the coroutine frame keeps its own
  // copies of parameters while captures would end with the temporary lambda. The caller doesn't
  // wait for the navigation to finish.
  async::spawn([](router::Router* r, std::string n, router::Params p,
                  router::Params q) -> async::Task<void> { co_await r->pushNamed(n, p, q); }(r, name, p, q),
               "vocab navigation");
}

void vocabGo(const std::string& name) {
  if (auto* r = rootRouter()) r->goNamed(name);
}

void vocabPop() {
  if (auto* r = rootRouter()) r->pop();
}

}  // namespace sorvani::app
