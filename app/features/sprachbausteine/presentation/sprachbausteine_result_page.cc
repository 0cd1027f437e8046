#include "app/features/sprachbausteine/presentation/sprachbausteine_result_page.h"

#include <algorithm>

#include "app/features/sprachbausteine/domain/sprachbausteine_providers.h"
#include "app/features/sprachbausteine/sprachbausteine_feature.h"
#include "app/ui/widgets/sprachbausteine_result_view.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

SprachbausteineResultPage::SprachbausteineResultPage(container::Container& c, SprachbausteineResultArgs args) {
  set_name("sprachbausteine-result-page");
  zrAddClasses(*this, {"zr-page"});
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  SprachbausteineResultViewProps p;
  p.scorePercent = args.scorePercent;
  p.correctCount = args.correctCount;
  p.totalCount = args.total;
  p.durationSeconds = args.durationSeconds;
  p.remark = args.remark;
  p.corrections = args.corrections;
  p.onRetry = [type = args.type, timed = args.timed] { startPracticeExercise(sprachbausteineModule(), type, timed); };
  p.onCorrectionOpened = [] {};
  p.onLeave = [] { leavePracticeResult(sprachbausteineModule()); };
  p.onOpenTips = [type = args.type] { openPracticeTips(sprachbausteineModule(), type); };
  view_ = Gtk::make_managed<SprachbausteineResultView>(std::move(p));
  add(*view_);
  container::gtk::listenWhileAlive(
      *this, c, sprachbausteineAttemptsProvider(args.type),
      [this](const AttemptsValue*, const AttemptsValue& v) {
        const auto* list = v.valueOrNull();
        view_->setAttempts(list && !v.hasError() ? *list : std::vector<ExerciseAttempt>{});
      },
      true);
  show_all();
}

SprachbausteineResultArgs sprachbausteineResultArgsFromDetail(const std::string& type,
                                                              const SprachbausteineAttemptDetail& d,
                                                              const SprachbausteineExercisePayload* payload,
                                                              const AppLocalizations& l10n) {
  SprachbausteineResultArgs a;
  a.type = type;
  a.timed = d.timed;
  a.scorePercent = std::clamp(d.attempt.score, 0, 100);
  a.durationSeconds = d.attempt.durationSeconds.value_or(0);
  a.remark = d.attempt.feedback;
  a.corrections = d.corrections;
  if (a.corrections.empty() && !d.answers.empty() && payload) {
    a.corrections = buildSprachbausteineCorrections(SprachbausteineAnswers(d.answers.begin(), d.answers.end()), l10n,
                                                    type == "2" ? payload->teil2 : payload->teil1);
  }
  int correct = 0;
  for (const auto& r : a.corrections) correct += r.isCorrect ? 1 : 0;
  a.correctCount = d.correctCount ? static_cast<int>(*d.correctCount) : correct;
  a.total = d.total ? static_cast<int>(*d.total) : static_cast<int>(a.corrections.size());
  return a;
}

}  // namespace sorvani::app
