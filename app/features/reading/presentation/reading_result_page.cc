/*
 * Makes the result page for a reading attempt and rebuilds that page's arguments from stored
 * attempt details.
 */
#include "app/features/reading/presentation/reading_result_page.h"

#include "app/features/reading/domain/reading_providers.h"
#include "app/features/reading/reading_feature.h"

namespace sorvani::app {

// The page is managed, so the container it is added to owns it.
CorrectionResultPage* readingResultPage(container::Container& c, const ReadingResultArgs& args) {
  return Gtk::make_managed<CorrectionResultPage>(c, "reading-result-page", readingModule(), args,
                                                 CorrectionResultViewProps{}, readingAttemptsProvider(args.type));
}

ReadingResultArgs readingResultArgsFromDetail(const std::string& type, const ReadingAttemptDetail& d,
                                              const ReadingExercisePayload* payload, const AppLocalizations& l10n) {
  // The row builder captures by reference and so must not outlive this call. Without a payload it
  // yields no rows.
  return correctedResultArgsOf<ReadingCorrectionItem>(type, d, [&]() -> std::vector<ReadingCorrectionItem> {
    if (!payload) return {};
    return buildReadingCorrections(ReadingAnswers(d.answers.begin(), d.answers.end()), l10n, *payload, type);
  });
}

}  // namespace sorvani::app
