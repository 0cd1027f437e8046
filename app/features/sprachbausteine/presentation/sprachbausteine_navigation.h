#pragma once
// Where the Sprachbausteine pages go: their own routes, or the exams catalogue's.

#include <string>

#include "app/features/sprachbausteine/domain/sprachbausteine_corrections.h"

namespace sorvani::app {

bool sprachbausteineIsUnderExams();
void openSprachbausteineResultAfterSave(const std::string& type, const std::string& attemptId,
                                        SprachbausteineResultArgs args);
void openSprachbausteineStoredResult(const std::string& type, const std::string& attemptId);
void startSprachbausteineExercise(const std::string& type, bool timed);
void leaveSprachbausteineResult();
void openSprachbausteineTips(const std::string& type);

}  // namespace sorvani::app
