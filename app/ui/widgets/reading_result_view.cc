/*
 * Adapts reading results to the shared PracticeResultView. The constructor passes the props on and
 * supplies a builder for the correction tab, so the base class does the remaining work.
 */
#include "app/ui/widgets/reading_result_view.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/widgets/correction_rows_tab.h"

namespace sorvani::app {

namespace {

// Constructs one CorrectionRowFields per item, in order; an empty list gives an empty one.
template <class Item>
std::vector<CorrectionRowFields> fieldsOf(const std::vector<Item>& items) {
  return std::vector<CorrectionRowFields>(items.begin(), items.end());
}

// Converts by position, so both tab enums must keep the same order: verdict 0, correction 1,
// progress 2.
PracticeResultTab tabOf(int index) { return static_cast<PracticeResultTab>(index); }

}  // namespace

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
            // The lambda owns its rows, because p is gone once the constructor returns.
            return Gtk::make_managed<CorrectionRowsTab>(rows, AppScope::instance().l10n().text("resultViewNoProgress"));
          },
          .retryLabel = p.retryLabel,
      }) {
  set_name("reading-result-view");
}

}  // namespace sorvani::app
