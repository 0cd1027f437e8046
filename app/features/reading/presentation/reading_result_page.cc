#include "app/features/reading/presentation/reading_result_page.h"

#include <algorithm>

#include "app/features/reading/domain/reading_providers.h"
#include "app/features/reading/reading_feature.h"
#include "app/ui/widgets/reading_result_view.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

ReadingResultPage::ReadingResultPage(container::Container& c, ReadingResultArgs args) {
  set_name("reading-result-page");
  zrAddClasses(*this, {"zr-page"});
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  ReadingResultViewProps p;
  p.scorePercent = args.scorePercent;
  p.correctCount = args.correctCount;
  p.totalCount = args.total;
  p.durationSeconds = args.durationSeconds;
  p.remark = args.remark;
  p.passThreshold = 60;
  p.corrections = args.corrections;
  p.onRetry = [type = args.type, timed = args.timed] { startPracticeExercise(readingModule(), type, timed); };
  p.onCorrectionOpened = [] {};
  p.onLeave = [] { leavePracticeResult(readingModule()); };
  p.onOpenTips = [type = args.type] { openPracticeTips(readingModule(), type); };
  p.initialTab = ReadingResultTab::verdict;
  view_ = Gtk::make_managed<ReadingResultView>(std::move(p));
  add(*view_);
  container::gtk::listenWhileAlive(
      *this, c, readingAttemptsProvider(args.type),
      [this](const AttemptsValue*, const AttemptsValue& v) {
        const auto* list = v.valueOrNull();
        view_->setAttempts(list && !v.hasError() ? *list : std::vector<ExerciseAttempt>{});
      },
      true);
  show_all();
}

ReadingResultArgs readingResultArgsFromDetail(const std::string& type, const ReadingAttemptDetail& d,
                                              const ReadingExercisePayload* payload, const AppLocalizations& l10n) {
  ReadingResultArgs a;
  a.type = type;
  a.timed = d.timed;
  a.scorePercent = std::clamp(d.attempt.score, 0, 100);
  a.durationSeconds = d.attempt.durationSeconds.value_or(0);
  a.remark = d.attempt.feedback;
  a.corrections = d.corrections;
  if (a.corrections.empty() && !d.answers.empty() && payload) {
    a.corrections = buildReadingCorrections(ReadingAnswers(d.answers.begin(), d.answers.end()), l10n, *payload, type);
  }
  int correct = 0;
  for (const auto& r : a.corrections) correct += r.isCorrect ? 1 : 0;
  a.correctCount = d.correctCount ? static_cast<int>(*d.correctCount) : correct;
  a.total = d.total ? static_cast<int>(*d.total) : static_cast<int>(a.corrections.size());
  return a;
}

}  // namespace sorvani::app
