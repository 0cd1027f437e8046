#pragma once
// The exam-day texts of codes, block names, states, statuses, outcomes and skills, and
// the date-time and countdown forms.

#include <chrono>
#include <exception>
#include <string>

#include "app/l10n/app_localizations.h"
#include "app/features/exam_day/data/exam_day_models.h"

namespace sorvani::app {

struct ExamDayLabels {
  static std::string error(const AppLocalizations& t, std::exception_ptr failure);
  static std::string blockName(ExamBlockId id);
  static std::string blockState(const AppLocalizations& t, ExamBlockState s);
  static std::string sessionStatus(const AppLocalizations& t, ExamSessionStatus s);
  static std::string outcome(const AppLocalizations& t, ExamOutcome o);
  static std::string skillName(const AppLocalizations& t, const std::string& key);
  // Local date ("yMMMd") and 24-hour time ("Hm") in the language's conventions.
  static std::string dateTime(const std::string& languageCode, DateTime t);
  // 3:05:09, 59:59, 00:07; negative counts as 0.
  static std::string countdown(std::chrono::microseconds d);
  // Whole number without decimals, else one decimal place with a point: 42, 42.5, 7.0, 14.0.
  static std::string number(double v);
  // m:ss padded to two digits each (02:05).
  static std::string minutesSeconds(std::chrono::milliseconds d);
};

}  // namespace sorvani::app
