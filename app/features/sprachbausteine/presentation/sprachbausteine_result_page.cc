/*
 * Provides the module's two result functions for the corrected module template, one creating the
 * shared result page with this module's descriptor and attempts, the other converting a stored
 * attempt into that page's arguments.
 */
#include "app/features/sprachbausteine/presentation/sprachbausteine_result_page.h"

#include "app/features/sprachbausteine/domain/sprachbausteine_providers.h"
#include "app/features/sprachbausteine/sprachbausteine_feature.h"

namespace sorvani::app {

CorrectionResultPage* sprachbausteineResultPage(container::Container& c, const SprachbausteineResultArgs& args) {
  return Gtk::make_managed<CorrectionResultPage>(
      c, "sprachbausteine-result-page", sprachbausteineModule(), args,
      CorrectionResultViewProps{.noRowsKey = "resultViewDetailUnavailable", .name = "sprachbausteine-result-view"},
      sprachbausteineAttemptsProvider(args.type));
}

SprachbausteineResultArgs sprachbausteineResultArgsFromDetail(const std::string& type,
                                                              const SprachbausteineAttemptDetail& d,
                                                              const SprachbausteineExercisePayload* payload,
                                                              const AppLocalizations& l10n) {
  // The row builder captures the parameters by reference, so it must not be kept beyond this call.
  return correctedResultArgsOf<SprachbausteineCorrectionItem>(
      type, d, [&]() -> std::vector<SprachbausteineCorrectionItem> {
        // Without the exercise there is nothing to check the answers against, so no rows are
        // built.
        if (!payload) return {};
        return buildSprachbausteineCorrections(SprachbausteineAnswers(d.answers.begin(), d.answers.end()), l10n,
                                               type == "2" ? payload->teil2 : payload->teil1);
      });
}

}  // namespace sorvani::app
