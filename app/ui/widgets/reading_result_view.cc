#include "app/ui/widgets/reading_result_view.h"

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

template <class Item>
std::vector<CorrectionRowFields> fieldsOf(const std::vector<Item>& items) {
  return std::vector<CorrectionRowFields>(items.begin(), items.end());
}

PracticeResultTab tabOf(int index) { return static_cast<PracticeResultTab>(index); }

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
    box->pack_start(*wrapped(std::to_string(i) + ". " + r.prompt, {"correction-row-prompt"}), false, false);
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

ReadingResultView::ReadingResultView(ReadingResultViewProps p)
    : PracticeResultView(PracticeResultViewProps{
          .scorePercent = p.scorePercent,
          .correctCount = p.correctCount,
          .totalCount = p.totalCount,
          .durationSeconds = p.durationSeconds,
          .remark = p.remark,
          .passThreshold = p.passThreshold,
          .attempts = p.attempts,
          .onRetry = p.onRetry,
          .onCorrectionOpened = p.onCorrectionOpened,
          .onLeave = p.onLeave,
          .onOpenTips = p.onOpenTips,
          .initialTab = tabOf(static_cast<int>(p.initialTab)),
          .buildCorrection = [rows = fieldsOf(p.corrections)]() -> Gtk::Widget* {
            return Gtk::make_managed<CorrectionRowsTab>(rows, AppScope::instance().l10n().text("resultViewNoProgress"));
          },
          .retryLabel = p.retryLabel,
      }) {
  set_name("reading-result-view");
}

SprachbausteineResultView::SprachbausteineResultView(SprachbausteineResultViewProps p)
    : PracticeResultView(PracticeResultViewProps{
          .scorePercent = p.scorePercent,
          .correctCount = p.correctCount,
          .totalCount = p.totalCount,
          .durationSeconds = p.durationSeconds,
          .remark = p.remark,
          .passThreshold = p.passThreshold,
          .attempts = p.attempts,
          .onRetry = p.onRetry,
          .onCorrectionOpened = p.onCorrectionOpened,
          .onLeave = p.onLeave,
          .onOpenTips = p.onOpenTips ? p.onOpenTips : [] {},
          .initialTab = tabOf(static_cast<int>(p.initialTab)),
          .buildCorrection = [rows = fieldsOf(p.corrections)]() -> Gtk::Widget* {
            return Gtk::make_managed<CorrectionRowsTab>(
                rows, AppScope::instance().l10n().text("resultViewDetailUnavailable"));
          },
          .retryLabel = std::nullopt,
      }) {
  set_name("sprachbausteine-result-view");
}

}  // namespace sorvani::app
