#pragma once
// The label and format functions the dashboard's cards share, for a language code ("de",
// "en", "fr"; German for anything else).

#include <optional>
#include <string>
#include <string_view>

#include "app/models/home_data.h"

namespace sorvani::app {

std::string homeDashboardModuleLabel(std::string_view language, const std::string& moduleId);
std::string homeDashboardModeLabel(std::string_view language, const std::string& mode);
std::string homeDashboardRelativeLabel(std::string_view language, const std::string& key);
// "45 Min.", "1 Std. 05", "2 h"; a negative input counts as 0.
std::string homeDashboardFormatMinutes(std::string_view language, int minutes);
// "Lesen, Teil 3".
std::string homeDashboardPartTitle(std::string_view language, const std::string& moduleId, int teil);

// The session card's title: the fixed title of listening part 2, else the part title.
std::string homeSessionTitle(std::string_view language, const HomeSessionOfDay& session);
// The weak-spot sentence, shown for listening with a weakness above 0; none otherwise.
std::optional<std::string> homeSessionWeakness(std::string_view language, const HomeSessionOfDay& session);
// "64 / 100 · +5 diese Woche"; a negative change reads "-5".
std::string homeReadinessLine(std::string_view language, int score, int weeklyChange);
std::string homeStreakLine(std::string_view language, int days, int record);
std::string homeAttemptsMetric(std::string_view language, int total, int below);
std::string homeWeekMinutesMetric(std::string_view language, int done, int goal);
std::string homeAttemptSubtitle(std::string_view language, const HomeAttemptItem& attempt);
std::string homePassCaption(std::string_view language, int threshold);

// Route name a module identifier opens from the dashboard; none for an unknown one.
std::optional<std::string> homeModuleRouteName(const std::string& moduleId);

}  // namespace sorvani::app
