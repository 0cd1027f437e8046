#pragma once
// The result of a Sprachbausteine attempt: score, the gaps' correction rows and the part's
// history.

#include <string>

#include "app/features/sprachbausteine/data/sprachbausteine_repository.h"
#include "app/ui/practice_module/correction_result_page.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

CorrectionResultPage* sprachbausteineResultPage(container::Container& c, const SprachbausteineResultArgs& args);

// The arguments of a result rebuilt from a stored attempt; rows are rebuilt from the
// answers when the attempt holds none.
SprachbausteineResultArgs sprachbausteineResultArgsFromDetail(const std::string& type,
                                                              const SprachbausteineAttemptDetail& detail,
                                                              const SprachbausteineExercisePayload* payload,
                                                              const AppLocalizations& l10n);

}  // namespace sorvani::app
