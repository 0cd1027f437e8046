#include "app/features/sprachbausteine/presentation/sprachbausteine_result_page.h"

#include "app/features/sprachbausteine/domain/sprachbausteine_providers.h"
#include "app/features/sprachbausteine/sprachbausteine_feature.h"

namespace sorvani::app {

namespace {

CorrectionResultViewProps viewNames() {
  CorrectionResultViewProps p;
  p.noRowsKey = "resultViewDetailUnavailable";
  p.name = "sprachbausteine-result-view";
  return p;
}

}  // namespace

CorrectionResultPage* sprachbausteineResultPage(container::Container& c, const SprachbausteineResultArgs& args) {
  return Gtk::make_managed<CorrectionResultPage>(c, "sprachbausteine-result-page", sprachbausteineModule(), args,
                                                 viewNames(), sprachbausteineAttemptsProvider(args.type));
}

SprachbausteineResultArgs sprachbausteineResultArgsFromDetail(const std::string& type,
                                                              const SprachbausteineAttemptDetail& d,
                                                              const SprachbausteineExercisePayload* payload,
                                                              const AppLocalizations& l10n) {
  return correctedResultArgsOf<SprachbausteineCorrectionItem>(
      type, d, [&]() -> std::vector<SprachbausteineCorrectionItem> {
        if (!payload) return {};
        return buildSprachbausteineCorrections(SprachbausteineAnswers(d.answers.begin(), d.answers.end()), l10n,
                                               type == "2" ? payload->teil2 : payload->teil1);
      });
}

}  // namespace sorvani::app
