/*
 * Gives the grammar screens their shared texts, navigation, styles and small widgets. Text helpers
 * go through the app's localization, and navigation goes through the root router, which is looked
 * up on each call. The widget builders return managed widgets, so the container they are added to
 * owns them.
 */
#include "app/features/grammar_daily/presentation/grammar_ui.h"

#include "app/ui/router/app_router.h"
#include "app/features/grammar_daily/domain/grammar_rules.h"
#include "app/ui/widgets/zr_icon.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/async/task.h"
#include "sorvani/router/router.h"

namespace sorvani::app {

std::string grammarText(const char* key) { return zrText(key); }

std::string grammarFormat(const char* key, const nlohmann::json& args) { return zrL10n().format(key, args); }

void grammarGo(const std::string& name, std::map<std::string, std::string> query, std::any extra) {
  if (auto* r = rootRouter()) r->goNamed(name, {}, router::Params(query.begin(), query.end()), std::move(extra));
}

namespace {
// Both parameters are taken by value so that they live in the coroutine frame until the pushed
// route closes.
async::Task<void> awaitClosed(async::Task<router::PopResult> t, std::function<void()> onClosed) {
  co_await std::move(t);
  if (onClosed) onClosed();
}
}  // namespace

// Returns at once; onClosed runs later, when the pushed route has closed, and its pop result is
// dropped. Without a router, onClosed is not called at all.
void grammarPush(const std::string& name, std::map<std::string, std::string> query, std::function<void()> onClosed) {
  auto* r = rootRouter();
  if (!r) return;
  async::spawn(awaitClosed(r->pushNamed(name, {}, router::Params(query.begin(), query.end())), std::move(onClosed)),
               "grammar navigation");
}

void ensureGrammarStyles() {
  // The flag is shared by the whole process, so each page can call this and the stylesheet is
  // still installed once.
  static bool done = false;
  if (done) return;
  done = true;
  zrInstallStylesheet("grammar.css", GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

std::string grammarLevelTitle(const std::string& levelId) {
  // The number is passed as text, so the formatter inserts its digits unchanged.
  return grammarFormat("grammarLevelTitle", {{"n", std::to_string(grammarLevelNumber(levelId))}});
}

std::string grammarDifficultyText(const std::string& difficulty) {
  if (difficulty == "easy") return grammarText("grammarLevelEasy");
  if (difficulty == "medium") return grammarText("grammarLevelMedium");
  return grammarText("grammarLevelHard");
}

Gtk::Widget* grammarTopBar(std::function<void()> onBack, const std::string& title, const std::string& name,
                           Gtk::Widget* trailing) {
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  bar->set_name(name);
  zrAddClasses(*bar, {"zr-top-bar"});
  bar->set_size_request(-1, 56);
  auto* back = Gtk::make_managed<Gtk::Button>();
  back->set_name("grammar-back");
  zrAddClasses(*back, {"zr-flat", "zr-icon-button"});
  back->set_relief(Gtk::RELIEF_NONE);
  back->set_valign(Gtk::ALIGN_CENTER);
  back->set_margin_start(8);
  ZrIconProps props;
  props.icon = "zr-arrow-back-symbolic";
  props.size = 24;
  back->add(*Gtk::make_managed<ZrIcon>(props));
  back->get_accessible()->set_name(zrText("shellBack"));
  back->set_tooltip_text(zrText("shellBack"));
  back->signal_clicked().connect([onBack] {
    // An empty handler is allowed: the arrow is then shown but does nothing.
    if (onBack) onBack();
  });
  bar->pack_start(*back, Gtk::PACK_SHRINK);
  auto* t = zrLabel(title, {"zr-title-large"});
  t->set_xalign(0);
  // A title too long for the bar is cut with an ellipsis instead of widening the window.
  t->set_ellipsize(Pango::ELLIPSIZE_END);
  bar->pack_start(*t, true, true);
  if (trailing) {
    trailing->set_margin_end(16);
    bar->pack_end(*trailing, Gtk::PACK_SHRINK);
  }
  return bar;
}

Gtk::Widget* grammarSpinner() {
  auto* s = Gtk::make_managed<Gtk::Spinner>();
  s->set_name("grammar-spinner");
  s->set_size_request(32, 32);
  s->set_halign(Gtk::ALIGN_CENTER);
  s->set_valign(Gtk::ALIGN_CENTER);
  s->set_hexpand(true);
  s->set_vexpand(true);
  s->start();
  return s;
}

void grammarPagePadding(Gtk::Widget& w, int top, int bottom) {
  w.set_margin_top(top);
  w.set_margin_bottom(bottom);
  // Holds w by reference, so w must exist for as long as the handler can run. A width of 599 gives
  // 16, and 600 gives 24, as does an unknown width of 0.
  auto apply = [&w](double width) {
    int pad = width > 0 && width < 600 ? 16 : 24;
    w.set_margin_start(pad);
    w.set_margin_end(pad);
  };
  // Sets the padding for the present width; the handler below covers later changes.
  apply(zrWindowWidth(w));
  zrOnWindowWidthChanged(w, apply);
}

void showGrammarLockedNotice(Gtk::Widget* context) {
  // Dismissing first keeps repeated taps on closed levels from piling up notices.
  ZrSnackBar::dismissCurrent();
  ZrSnackBar::showInfo(context, grammarText("grammarLockedNotice"));
}

}  // namespace sorvani::app
