/*
 * Lists corrected answers page by page. The constructor either shows the empty text and stops, or
 * sets up the row box, an optional button and the first page; the button then calls addRows again,
 * which continues from the count of rows already built.
 */
#include "app/ui/widgets/correction_rows_tab.h"

#include <algorithm>

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/widgets/zr_style.h"
#include "app/ui/widgets/zr_more_button.h"

namespace sorvani::app {

namespace {

void ensureStyles() {
  static bool done = false;
  // Without a default screen the flag stays false, so a later tab tries again; once set, the
  // stylesheet is not installed twice.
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
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), rows_(std::move(rows)) {
  ensureStyles();
  set_name("correction-rows");
  if (rows_.empty()) {
    pack_start(*wrapped(emptyText, {"zr-muted"}), false, false);
    return;
  }
  // Rows get a box of their own so that later pages land above the button instead of below it.
  list_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  pack_start(*list_, false, false);
  // Exactly 20 rows fit the first page and need no button; 21 rows get one.
  if (rows_.size() > kRowsPerPage) {
    auto* button = Gtk::make_managed<ZrMoreButton>(AppScope::instance().l10n().text("resultViewMoreRows"),
                                                   "correction-rows-more", [this] { addRows(kRowsPerPage); });
    button->set_halign(Gtk::ALIGN_CENTER);
    pack_start(*button, false, false);
    more_ = button;
  }
  addRows(kRowsPerPage);
}

void CorrectionRowsTab::addRows(std::size_t count) {
  const auto& t = AppScope::instance().l10n();
  // Capping at the row count makes the last page short: 45 rows are built up to 20, then 40, then
  // 45.
  const std::size_t end = std::min(rows_.size(), built_ + count);
  for (std::size_t i = built_; i < end; ++i) {
    const auto& r = rows_[i];
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    zrAddClasses(*box, {"correction-row"});
    if (!r.isCorrect) zrAddClasses(*box, {"wrong"});
    box->pack_start(*wrapped(std::to_string(i + 1) + ". " + shownText(r.prompt, kShownParagraphMaxChars),
                             {"correction-row-prompt"}),
                    false, false);
    auto* answer = wrapped(t.text("resultViewYourAnswer") + shownText(r.userAnswerLabel, kShownParagraphMaxChars),
                           {"correction-row-answer"});
    if (!r.isCorrect) zrAddClasses(*answer, {"wrong"});
    box->pack_start(*answer, false, false);
    if (!r.isCorrect) {
      box->pack_start(
          *wrapped(t.text("resultViewExpectedAnswer") + shownText(r.expectedAnswerLabel, kShownParagraphMaxChars),
                   {"correction-row-expected"}),
          false, false);
    }
    list_->pack_start(*box, false, false);
    // Rows added by the button arrive after the tab is already on screen, so each one has to be
    // shown here.
    box->show_all();
  }
  built_ = end;
  // more_ is null when everything fitted on one page.
  if (more_) more_->follow(built_, rows_.size());
}

}  // namespace sorvani::app
