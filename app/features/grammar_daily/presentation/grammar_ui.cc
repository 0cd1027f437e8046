#include "app/features/grammar_daily/presentation/grammar_ui.h"

#include "app/core/router/app_router.h"
#include "app/features/grammar_daily/domain/grammar_rules.h"
#include "app/shared/widgets/zr_icon.h"
#include "app/shared/widgets/zr_l10n.h"
#include "app/shared/widgets/zr_style.h"
#include "sorvani/async/task.h"
#include "sorvani/router/router.h"

namespace sorvani::app {

std::string grammarText(const char* key) { return zrText(key); }

std::string grammarFormat(const char* key, const nlohmann::json& args) { return zrL10n().format(key, args); }

void grammarGo(const std::string& name, std::map<std::string, std::string> query, std::any extra) {
  if (auto* r = rootRouter()) r->goNamed(name, {}, router::Params(query.begin(), query.end()), std::move(extra));
}

namespace {
async::Task<void> awaitClosed(async::Task<router::PopResult> t, std::function<void()> onClosed) {
  co_await std::move(t);
  if (onClosed) onClosed();
}
}  // namespace

void grammarPush(const std::string& name, std::map<std::string, std::string> query, std::function<void()> onClosed) {
  auto* r = rootRouter();
  if (!r) return;
  async::spawn(awaitClosed(r->pushNamed(name, {}, router::Params(query.begin(), query.end())), std::move(onClosed)),
               "grammar navigation");
}

void ensureGrammarStyles() {
  static bool done = false;
  if (done) return;
  done = true;
  auto css = Gtk::CssProvider::create();
  css->load_from_data(R"(
.grammar-md-secondary { color: @zr_on_surface_variant; }
.grammar-md-code { font-family: monospace; }
.grammar-rule-de { border-left: 3px solid @zr_secondary; padding-left: 13px; margin-left: 16px; }
.grammar-day-label { color: @zr_primary; letter-spacing: 1px; font-weight: 700; }
.grammar-title { color: @zr_primary; font-weight: 700; }
.grammar-kicker { color: @zr_on_surface_variant; letter-spacing: 0.6px; }
.grammar-bottom-bar { background-color: @zr_surface; border-top: 1px solid @zr_outline_variant; padding: 12px 16px; }
.grammar-example-gloss { color: @zr_on_surface_variant; }
.grammar-progress-track { background-color: @zr_outline_variant; border-radius: 2px; min-height: 4px; }
.grammar-prompt-box { background-color: alpha(@zr_primary, 0.08); border-radius: 12px; padding: 12px 14px; }
.grammar-gap-chip { background-color: alpha(@zr_primary, 0.16); color: @zr_primary; border-radius: 8px; padding: 2px 10px; min-width: 48px; }
button.grammar-option { background-image: none; background-color: @zr_surface; border: 1px solid @zr_outline_variant; border-radius: 12px; padding: 10px 12px; box-shadow: none; }
button.grammar-option:hover { border-color: @zr_primary; }
button.grammar-option.grammar-selected { border: 2px solid @zr_primary; background-color: alpha(@zr_primary, 0.08); }
button.grammar-option.grammar-correct { border: 2px solid @zr_secondary; background-color: alpha(@zr_secondary, 0.12); }
button.grammar-option.grammar-wrong { border: 2px solid @zr_error; background-color: alpha(@zr_error, 0.10); }
button.grammar-option label { color: @zr_on_surface; }
button.grammar-option.grammar-selected label, button.grammar-option.grammar-correct label, button.grammar-option.grammar-wrong label { font-weight: 600; }
.grammar-letter { background-color: alpha(@zr_on_surface_variant, 0.12); border-radius: 14px; min-width: 28px; min-height: 28px; font-weight: 700; }
button.grammar-selected .grammar-letter { background-color: @zr_primary; color: @zr_on_primary; }
entry.grammar-answer { border-radius: 12px; padding: 10px 12px; }
.grammar-score { color: @zr_primary; font-weight: 600; }
.grammar-timer { color: @zr_primary; font-weight: 600; }
.grammar-back-box { background-color: alpha(@zr_surface, 0.85); border-radius: 12px; padding: 10px 14px; }
.grammar-pill { background-color: @zr_secondary; color: @zr_on_secondary; border-radius: 999px; padding: 4px 12px; font-weight: 700; }
.grammar-stub-heading { font-weight: 700; }
.grammar-card-frame { background-color: @zr_surface; border: 1px solid @zr_outline_variant; border-radius: 16px; box-shadow: 0 2px 6px alpha(@zr_on_surface, 0.08); }
.grammar-card-frame.grammar-card-correct { border: 2px solid @zr_secondary; box-shadow: 0 2px 10px alpha(@zr_secondary, 0.25); }
.grammar-card-frame.grammar-card-wrong { border: 2px solid @zr_error; box-shadow: 0 2px 10px alpha(@zr_error, 0.25); }
.grammar-back-correct { background-image: linear-gradient(to bottom, alpha(@zr_secondary, 0.14), alpha(@zr_secondary, 0.02)); border-radius: 14px; }
.grammar-back-wrong { background-image: linear-gradient(to bottom, alpha(@zr_error, 0.12), alpha(@zr_error, 0.02)); border-radius: 14px; }
.zr-top-bar.grammar-bar-over-picture { background-color: transparent; background-image: none; border: none; box-shadow: none; }
.grammar-lock-badge { background-color: @zr_surface_container_highest; border-radius: 999px; padding: 4px; }
)");
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

std::string grammarLevelTitle(const std::string& levelId) {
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
    if (onBack) onBack();
  });
  bar->pack_start(*back, Gtk::PACK_SHRINK);
  auto* t = zrLabel(title, {"zr-title-large"});
  t->set_xalign(0);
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
  auto apply = [&w](double width) {
    int pad = width > 0 && width < 600 ? 16 : 24;
    w.set_margin_start(pad);
    w.set_margin_end(pad);
  };
  apply(zrWindowWidth(w));
  zrOnWindowWidthChanged(w, apply);
}

}  // namespace sorvani::app
