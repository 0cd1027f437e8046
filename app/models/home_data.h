#pragma once
// The learner's progress as the back end computes it ("/api/progress/me"), read with every
// default and alternative key. Nothing here is computed from attempts stored on the device.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sorvani::app {

struct HomeSkillItem {
  std::string moduleId;
  std::optional<int> score;  // none: not practised; not clamped
  bool operator==(const HomeSkillItem&) const = default;
};

struct HomeModuleItem {
  std::string moduleId;
  int percent = 0;
  bool operator==(const HomeModuleItem&) const = default;
};

struct HomeSessionOfDay {
  std::string moduleId = "sprechen";
  int teilNumber = 1;
  int durationMinutes = 10;
  std::string mode = "practice";  // "practice", anything else counts as exam
  int maxListens = 2;
  int weaknessPercent = 0;

  // The session shown when the answer names none.
  static HomeSessionOfDay defaultSession() { return {}; }
  // Throws ModelFormatError for a value of the wrong kind.
  static HomeSessionOfDay fromProgressMe(const nlohmann::json& j);
  bool operator==(const HomeSessionOfDay&) const = default;
};

struct HomeAttemptItem {
  std::string moduleId;
  int teilNumber = 1;
  int score = 0;
  std::string relativeTimeKey = "thisWeek";
  std::string mode = "exam";

  static HomeAttemptItem fromProgressMe(const nlohmann::json& j);
  bool operator==(const HomeAttemptItem&) const = default;
};

struct HomeData {
  int overallPercent = 0;
  int streakDays = 0;
  std::vector<HomeModuleItem> modules;
  int streakRecord = 0;
  int weekMinutesDone = 0;
  int weekMinutesGoal = 0;
  int attemptsTotal = 0;
  int attemptsBelowThreshold = 0;
  std::optional<int> readinessScore;
  int weeklyChange = 0;
  bool ready = false;
  int passThresholdPercent = 60;
  std::vector<bool> weekActivity;  // Monday first; the answer never fills it
  HomeSessionOfDay sessionOfDay;
  std::vector<HomeSkillItem> skills;  // empty, or the five skills in fixed order
  std::vector<HomeAttemptItem> attempts;

  // Throws ModelFormatError when a value read as a number, text or flag has another kind;
  // the four containers ("readiness", "skills", "attempts", "sessionOfDay") of another kind
  // count as absent.
  static HomeData fromProgressMe(const nlohmann::json& answer);
  bool operator==(const HomeData&) const = default;
};

// "hoeren" becomes "horen"; every other identifier stays as it is.
std::string homeModuleIdFromApi(const std::string& skill);

// The mean of the scores present, each clamped to 0..100, rounded half away from zero.
int homeOverallPercent(const std::vector<HomeSkillItem>& skills);

}  // namespace sorvani::app
