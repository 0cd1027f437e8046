/*
 * Maps the correction props onto the general practice result view and supplies the builder for its
 * correction tab, so the behaviour itself stays in the base class.
 */
#include "app/ui/widgets/correction_result_view.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/widgets/correction_rows_tab.h"

namespace sorvani::app {

CorrectionResultView::CorrectionResultView(CorrectionResultViewProps p)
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
          .initialTab = p.initialTab,
          .buildCorrection = [rows = p.corrections, key = p.noRowsKey]() -> Gtk::Widget* {
            // Rows and key are captured by value, so the builder works after the props are gone.
            // The text for an empty list is looked up only when the tab is built.
            return Gtk::make_managed<CorrectionRowsTab>(rows, AppScope::instance().l10n().text(key));
          },
          .retryLabel = p.retryLabel,
      }) {
  set_name(p.name);
}

}  // namespace sorvani::app
