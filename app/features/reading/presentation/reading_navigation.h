#pragma once
// Where the reading pages go: their own routes, or the exams catalogue's module routes when
// they are shown inside it.

#include <string>

#include "app/features/reading/data/reading_repository.h"

namespace sorvani::app {

// Whether the current page lives below "/exams".
bool readingIsUnderExams();
void openReadingResultAfterSave(const std::string& type, const std::string& attemptId, ReadingResultArgs args);
void openReadingStoredResult(const std::string& type, const std::string& attemptId);
void startReadingExercise(const std::string& type, bool timed);
void leaveReadingResult();
void openReadingTips(const std::string& type);

}  // namespace sorvani::app
