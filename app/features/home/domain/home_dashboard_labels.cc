/*
 * Turns the dashboard's raw values into display text for a given language code. Each function
 * looks up the language's texts and either picks a key or fills a template, with the larger labels
 * built from the smaller ones. Nothing is kept between calls except two constant lookup tables
 * keyed by module identifier.
 */
#include "app/features/home/domain/home_dashboard_labels.h"

#include <cstdio>
#include <map>

#include "app/l10n/app_localizations.h"
#include "app/foundation/utils/shown_text.h"

namespace sorvani::app {

namespace {

// Callers keep the returned reference while they build a label, so the looked-up object must
// outlive the call.
const AppLocalizations& texts(std::string_view language) { return lookupAppLocalizations(language); }

// Figures are joined as plain digits: no grouping of thousands.
std::string num(int n) { return std::to_string(n); }

}  // namespace

std::string homeDashboardModuleLabel(std::string_view language, const std::string& moduleId) {
  // Two speaking identifiers share one label here but open different routes in
  // homeModuleRouteName. A new module needs an entry in both tables; missing here, its raw
  // identifier is shown.
  static const std::map<std::string, const char*> keys = {
      {"horen", "homeModuleHoren"},
      {"sprechen", "homeModuleSprechen"},
      {"sprechen_teile", "homeModuleSprechen"},
      {"lesen", "homeModuleLesen"},
      {"schreiben", "homeModuleSchreiben"},
      {"sprachbausteine", "homeModuleSprachbausteine"},
  };
  auto it = keys.find(moduleId);
  // An identifier the app does not know is shown as the server sent it, within a label's length.
  return it == keys.end() ? shownText(moduleId, 60) : texts(language).text(it->second);
}

std::string homeDashboardModeLabel(std::string_view language, const std::string& mode) {
  // Any mode other than "practice" reads as an exam.
  return texts(language).text(mode == "practice" ? "homeModePractice" : "homeModeExam");
}

std::string homeDashboardRelativeLabel(std::string_view language, const std::string& key) {
  // An unknown key falls through to the "this week" text.
  const char* k = key == "yesterday"      ? "homeRelativeYesterday"
                  : key == "twoDaysAgo"   ? "homeRelativeTwoDaysAgo"
                  : key == "threeDaysAgo" ? "homeRelativeThreeDaysAgo"
                                          : "homeRelativeThisWeek";
  return texts(language).text(k);
}

std::string homeDashboardFormatMinutes(std::string_view language, int minutes) {
  if (minutes < 0) minutes = 0;
  const auto& t = texts(language);
  int hours = minutes / 60;
  int rest = minutes % 60;
  // Under an hour only minutes are shown, so 0 gives "0" and the unit.
  if (hours < 1) return num(rest) + t.text("homeUnitMinutes");
  if (rest > 0) {
    // rest is between 1 and 59 here, so two digits and the terminator fit. 65 minutes give 1 hour
    // and "05", while 120 skip this branch and show the hours alone.
    char two[4];
    std::snprintf(two, sizeof two, "%02d", rest);
    return num(hours) + t.text("homeUnitHours") + " " + two;
  }
  return num(hours) + t.text("homeUnitHours");
}

std::string homeDashboardPartTitle(std::string_view language, const std::string& moduleId, int teil) {
  return texts(language).format("homePartTitle",
                                {{"module", homeDashboardModuleLabel(language, moduleId)}, {"teil", num(teil)}});
}

std::string homeSessionTitle(std::string_view language, const HomeSessionOfDay& session) {
  // Only this one pairing has a title of its own; listening part 3, for example, gets the general
  // part title.
  if (session.moduleId == "horen" && session.teilNumber == 2) return texts(language).text("homeSessionHorenTeil2");
  return homeDashboardPartTitle(language, session.moduleId, session.teilNumber);
}

std::optional<std::string> homeSessionWeakness(std::string_view language, const HomeSessionOfDay& session) {
  // Zero or a negative percentage means there is no weakness to report, and other modules get no
  // sentence whatever their value.
  if (session.moduleId != "horen" || session.weaknessPercent <= 0) return std::nullopt;
  return texts(language).format("homeSessionWeakness", {{"p", num(session.weaknessPercent)}});
}

std::string homeReadinessLine(std::string_view language, int score, int weeklyChange) {
  // A negative number brings its own sign, so the plus is added only from 0 upwards: 5 becomes
  // "+5" and 0 becomes "+0".
  std::string change = weeklyChange < 0 ? num(weeklyChange) : "+" + num(weeklyChange);
  return texts(language).format("homeReadinessLine", {{"score", num(score)}, {"change", change}});
}

std::string homeStreakLine(std::string_view language, int days, int record) {
  return texts(language).format("homeStreak", {{"days", num(days)}, {"record", num(record)}});
}

std::string homeAttemptsMetric(std::string_view language, int total, int below) {
  return texts(language).format("homeAttemptsValue", {{"total", num(total)}, {"below", num(below)}});
}

std::string homeWeekMinutesMetric(std::string_view language, int done, int goal) {
  // Each side is formatted by itself, so the units can differ, as with 45 minutes done of a goal
  // of 120.
  return homeDashboardFormatMinutes(language, done) + " / " + homeDashboardFormatMinutes(language, goal);
}

std::string homeAttemptSubtitle(std::string_view language, const HomeAttemptItem& attempt) {
  return texts(language).format("homeAttemptSubtitle",
                                {{"relative", homeDashboardRelativeLabel(language, attempt.relativeTimeKey)},
                                 {"mode", homeDashboardModeLabel(language, attempt.mode)}});
}

std::string homePassCaption(std::string_view language, int threshold) {
  return texts(language).format("homePassCaption", {{"t", num(threshold)}});
}

std::optional<std::string> homeModuleRouteName(const std::string& moduleId) {
  static const std::map<std::string, std::string> routes = {
      {"horen", "listening"}, {"sprechen", "speakingPeer"}, {"sprechen_teile", "speaking"},
      {"lesen", "reading"},   {"schreiben", "writing"},     {"sprachbausteine", "sprachbausteine"},
  };
  auto it = routes.find(moduleId);
  // Unlike the label lookup, an unknown module has no fallback here, so callers must handle the
  // empty result.
  if (it == routes.end()) return std::nullopt;
  return it->second;
}

}  // namespace sorvani::app
