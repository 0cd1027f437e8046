#pragma once
// The result of a reading attempt: score, correction rows and the part's history.

#include <string>

#include "app/features/reading/data/reading_repository.h"
#include "app/ui/practice_module/correction_result_page.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

CorrectionResultPage* readingResultPage(container::Container& c, const ReadingResultArgs& args);

// The arguments of a result rebuilt from a stored attempt; rows are rebuilt from the
// answers when the attempt holds none.
ReadingResultArgs readingResultArgsFromDetail(const std::string& type, const ReadingAttemptDetail& detail,
                                              const ReadingExercisePayload* payload, const AppLocalizations& l10n);

}  // namespace sorvani::app
