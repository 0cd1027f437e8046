#include "app/ui/widgets/correction_rows_tab.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {

void ensureStyles() {
  static bool done = false;
  if (done || !Gdk::Screen::get_default()) return;
  done = true;
  zrInstallStylesheet("reading-result.css", GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

Gtk::Label* wrapped(const std::string& text, std::initializer_list<const char*> classes) {
  auto* l = zrLabel(text, classes);
  l->set_line_wrap(true);
  l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  l->set_xalign(0);
  return l;
}

}  // namespace

CorrectionRowsTab::CorrectionRowsTab(std::vector<CorrectionRowFields> rows, const std::string& emptyText)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
  ensureStyles();
  set_name("correction-rows");
  const auto& t = AppScope::instance().l10n();
  if (rows.empty()) {
    pack_start(*wrapped(emptyText, {"zr-muted"}), false, false);
    return;
  }
  int i = 0;
  for (const auto& r : rows) {
    ++i;
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    zrAddClasses(*box, {"correction-row"});
    if (!r.isCorrect) zrAddClasses(*box, {"wrong"});
    box->pack_start(
        *wrapped(std::to_string(i) + ". " + shownText(r.prompt, kShownParagraphMaxChars), {"correction-row-prompt"}),
        false, false);
    auto* answer = wrapped(t.text("resultViewYourAnswer") + r.userAnswerLabel, {"correction-row-answer"});
    if (!r.isCorrect) zrAddClasses(*answer, {"wrong"});
    box->pack_start(*answer, false, false);
    if (!r.isCorrect) {
      box->pack_start(*wrapped(t.text("resultViewExpectedAnswer") + r.expectedAnswerLabel, {"correction-row-expected"}),
                      false, false);
    }
    pack_start(*box, false, false);
  }
}

}  // namespace sorvani::app
