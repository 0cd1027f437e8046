/*
 * Builds the home page's data from the back end's progress answer. HomeData::fromProgressMe drives
 * it: it reads readiness and skills, derives the overall percentage from the skills, then reads
 * the attempts and the session through their own readers, and last the plain counters. Derived
 * values need their source lists filled first, so the order of these steps matters. Containers of
 * the wrong kind are passed over, while a wrong kind in a field that is read throws and no partial
 * result is returned.
 */
#include "app/models/home_data.h"

#include <algorithm>
#include <cmath>

#include "app/models/model_json.h"

namespace sorvani::app {

namespace {

using model_json::optFlag;
using model_json::optInt;
using model_json::optText;

constexpr const char* kHomeDataRecord = "HomeData";

// Both arguments are evaluated before the call, so the second key is read even when the first has
// a value: "teil" 2 beside a "teilNumber" holding text still throws.
template <class T>
std::optional<T> firstOf(std::optional<T> a, std::optional<T> b) {
  return a ? a : b;
}

// Unlike firstOf, a later key is read only when the earlier ones are absent or null. An empty text
// counts as found and ends the search.
std::optional<std::string> moduleKeyOf(const nlohmann::json& j, const char* record) {
  auto id = optText(j, record, "moduleId");
  if (!id) id = optText(j, record, "module");
  if (!id) id = optText(j, record, "skill");
  return id;
}

// The pointer leads into j and is good only as long as j lives unchanged.
const nlohmann::json* objectAt(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_object() ? &*it : nullptr;
}

}  // namespace

std::string homeModuleIdFromApi(const std::string& skill) { return skill == "hoeren" ? "horen" : skill; }

// Scores 120, 71 and none give (100 + 71) / 2 = 85.5, so 86: a skill without a score is left out
// and does not count as 0.
int homeOverallPercent(const std::vector<HomeSkillItem>& skills) {
  double sum = 0;
  int count = 0;
  for (const auto& s : skills) {
    if (!s.score) continue;
    sum += std::clamp(*s.score, 0, 100);
    ++count;
  }
  // Without this, 0.0 / 0 would be NaN, and converting that to int is undefined.
  if (count == 0) return 0;
  return std::clamp(static_cast<int>(std::round(sum / count)), 0, 100);
}

HomeSessionOfDay HomeSessionOfDay::fromProgressMe(const nlohmann::json& j) {
  constexpr const char* r = "HomeSessionOfDay";
  model_json::requireObject(j, r);
  HomeSessionOfDay s;
  // With no module key the id becomes empty, which HomeData::fromProgressMe takes as the sign to
  // use the default session.
  s.moduleId = homeModuleIdFromApi(moduleKeyOf(j, r).value_or(""));
  s.teilNumber = firstOf(optInt(j, r, "teil"), optInt(j, r, "teilNumber")).value_or(1);
  s.durationMinutes = firstOf(optInt(j, r, "durationMinutes"), optInt(j, r, "duration")).value_or(10);
  // An answer without a mode reads as exam, although a default-built session is practice.
  s.mode = optText(j, r, "mode").value_or("exam");
  s.maxListens = optInt(j, r, "maxListens").value_or(2);
  s.weaknessPercent = optInt(j, r, "weaknessPercent").value_or(0);
  return s;
}

HomeAttemptItem HomeAttemptItem::fromProgressMe(const nlohmann::json& j) {
  constexpr const char* r = "HomeAttemptItem";
  model_json::requireObject(j, r);
  HomeAttemptItem a;
  a.moduleId = homeModuleIdFromApi(moduleKeyOf(j, r).value_or(""));
  a.teilNumber = firstOf(optInt(j, r, "teil"), optInt(j, r, "teilNumber")).value_or(1);
  // An attempt without a score reads as 0 and so counts as below the threshold when HomeData
  // counts for itself.
  a.score = optInt(j, r, "score").value_or(0);
  a.relativeTimeKey = optText(j, r, "relativeTimeKey").value_or("thisWeek");
  a.mode = optText(j, r, "mode").value_or("exam");
  return a;
}

HomeData HomeData::fromProgressMe(const nlohmann::json& answer) {
  model_json::requireObject(answer, kHomeDataRecord);
  HomeData d;

  // An empty object stands in for missing readiness, so the reads below need no branch and give
  // none and false.
  static const nlohmann::json kEmpty = nlohmann::json::object();
  const nlohmann::json* readiness = objectAt(answer, "readiness");
  if (!readiness) readiness = &kEmpty;
  d.readinessScore = optInt(*readiness, "HomeData.readiness", "score");
  d.ready = optFlag(*readiness, "HomeData.readiness", "ready").value_or(false);

  d.weeklyChange =
      firstOf(optInt(answer, kHomeDataRecord, "weeklyChange"), optInt(answer, kHomeDataRecord, "readinessWeekDelta"))
          .value_or(0);

  // Without a "skills" object both lists stay empty; with one they get five entries each, even if
  // it is empty.
  if (const auto* skills = objectAt(answer, "skills")) {
    static const std::pair<const char*, const char*> kSkills[] = {{"hoeren", "horen"},
                                                                  {"sprechen", "sprechen"},
                                                                  {"lesen", "lesen"},
                                                                  {"schreiben", "schreiben"},
                                                                  {"sprachbausteine", "sprachbausteine"}};
    for (const auto& [apiKey, moduleId] : kSkills) {
      HomeSkillItem item{moduleId, std::nullopt};
      // The API's spelling wins whenever it is there, even when it holds null.
      if (skills->contains(apiKey)) item.score = optInt(*skills, "HomeData.skills", apiKey);
      else if (skills->contains(moduleId)) item.score = optInt(*skills, "HomeData.skills", moduleId);
      d.skills.push_back(std::move(item));
    }
    // Here a skill without a score shows as 0, the same as a real 0; d.skills keeps the
    // difference.
    for (const auto& s : d.skills) d.modules.push_back({s.moduleId, s.score.value_or(0)});
  }
  d.overallPercent = homeOverallPercent(d.skills);

  // "attempts" may be a list of attempts or just their number.
  auto attempts = answer.find("attempts");
  if (attempts != answer.end() && attempts->is_array()) {
    for (const auto& e : *attempts) {
      // Elements that are not objects are skipped and also missing from the fallback total: one
      // text and two objects give 2.
      if (e.is_object()) d.attempts.push_back(HomeAttemptItem::fromProgressMe(e));
    }
    d.attemptsTotal = optInt(answer, kHomeDataRecord, "attemptsTotal").value_or(static_cast<int>(d.attempts.size()));
  } else if (attempts != answer.end() && attempts->is_number()) {
    // In this form the number itself is the total, and "attemptsTotal" is not looked at.
    d.attemptsTotal = optInt(answer, kHomeDataRecord, "attempts").value_or(0);
  } else {
    d.attemptsTotal = optInt(answer, kHomeDataRecord, "attemptsTotal").value_or(0);
  }
  // The back end's count wins; otherwise the attempts read above are counted, so scores 55, 60 and
  // 40 give 2.
  if (auto below = optInt(answer, kHomeDataRecord, "attemptsBelowThreshold")) {
    d.attemptsBelowThreshold = *below;
  } else {
    // A fixed 60: the count does not follow "zarnThresholdPercent".
    d.attemptsBelowThreshold = static_cast<int>(
        std::count_if(d.attempts.begin(), d.attempts.end(), [](const auto& a) { return a.score < 60; }));
  }

  if (const auto* session = objectAt(answer, "sessionOfDay")) {
    d.sessionOfDay = HomeSessionOfDay::fromProgressMe(*session);
    // The session is replaced as a whole: one with 20 minutes but no module becomes the default
    // one with its 10 minutes.
    if (d.sessionOfDay.moduleId.empty()) d.sessionOfDay = HomeSessionOfDay::defaultSession();
  }

  d.streakDays = optInt(answer, kHomeDataRecord, "streakDays").value_or(0);
  d.streakRecord = optInt(answer, kHomeDataRecord, "streakRecord").value_or(0);
  d.weekMinutesDone = optInt(answer, kHomeDataRecord, "weekMinutesDone").value_or(0);
  d.weekMinutesGoal = optInt(answer, kHomeDataRecord, "weekMinutesGoal").value_or(0);
  d.passThresholdPercent = optInt(answer, kHomeDataRecord, "zarnThresholdPercent").value_or(60);
  return d;
}

}  // namespace sorvani::app
