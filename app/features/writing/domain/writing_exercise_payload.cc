/*
 * Builds a writing task from JSON and writes it back out. Reading descends from the task to its
 * stimulus and from there to the contact, and a nested level that is not an object becomes an
 * unset optional instead of an error. Writing follows the same nesting and puts null where such a
 * level is unset.
 */
#include "app/features/writing/domain/writing_exercise_payload.h"

#include "app/features/writing/utils/writing_json.h"

namespace sorvani::app {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
namespace wj = writing_json;

std::vector<std::string> stringList(const json* v) {
  std::vector<std::string> out;
  if (!v || !v->is_array()) return out;
  // A null entry becomes the text "null" instead of being dropped, so ["a", null] still gives two
  // entries.
  for (const auto& e : *v) out.push_back(e.is_null() ? std::string("null") : wj::text(&e));
  return out;
}

// The fallback applies only when no number can be read; a preparation time of 0 stays 0.
int intOr(const json* v, int fallback) {
  auto n = wj::integer(v);
  return n ? wj::toInt(*n) : fallback;
}

std::optional<WritingStimulusContact> parseContact(const json* v) {
  if (!v || !v->is_object()) return std::nullopt;
  return WritingStimulusContact{wj::text(wj::pick(*v, "name")), stringList(wj::pick(*v, "lines"))};
}

// An empty object still gives a stimulus, with empty texts and no contact, which differs from
// having none.
std::optional<WritingStimulus> parseStimulus(const json* v) {
  if (!v || !v->is_object()) return std::nullopt;
  WritingStimulus s;
  s.heading = wj::text(wj::pick(*v, "heading"));
  s.body = wj::text(wj::pick(*v, "body"));
  s.features = stringList(wj::pick(*v, "features"));
  s.callToAction = wj::text(wj::pick(*v, "callToAction", "call_to_action"));
  s.contact = parseContact(wj::pick(*v, "contact"));
  return s;
}

ordered_json list(const std::vector<std::string>& v) {
  ordered_json a = ordered_json::array();
  for (const auto& s : v) a.push_back(s);
  return a;
}

}  // namespace

WritingExercisePayload WritingExercisePayloadMapper::fromJson(const json& m) {
  WritingExercisePayload p;
  // The defaults of the struct then apply: part 0, 120 seconds, 30 minutes and the four checklist
  // items.
  if (!m.is_object()) return p;
  p.id = wj::text(wj::pick(m, "id"));
  p.part = intOr(wj::pick(m, "part"), 0);
  p.title = wj::text(wj::pick(m, "title"));
  p.subtitle = wj::text(wj::pick(m, "subtitle"));
  p.taskType = wj::text(wj::pick(m, "taskType", "task_type"));
  p.intro = wj::text(wj::pick(m, "intro"));
  p.stimulus = parseStimulus(wj::pick(m, "stimulus"));
  p.taskInstructions = wj::text(wj::pick(m, "taskInstructions", "task_instructions"));
  p.bulletPoints = stringList(wj::pick(m, "bulletPoints", "bullet_points"));
  p.closingReminder = wj::text(wj::pick(m, "closingReminder", "closing_reminder"));
  // The fallbacks 120 and 30 repeat the defaults in the struct, so {} and a non-object read alike;
  // change both places together.
  p.prepDurationSeconds = intOr(wj::pick(m, "prepDurationSeconds", "prep_duration_seconds"), 120);
  p.writingDurationMinutes = intOr(wj::pick(m, "writingDurationMinutes", "writing_duration_minutes"), 30);
  auto checklist = stringList(wj::pick(m, "registerChecklist", "register_checklist"));
  // Assigned only when something was read, so a missing or empty list keeps the built-in items.
  if (!checklist.empty()) p.registerChecklist = std::move(checklist);
  return p;
}

ordered_json WritingStimulusContact::toJson() const {
  ordered_json j;
  j["name"] = name;
  j["lines"] = list(lines);
  return j;
}

ordered_json WritingStimulus::toJson() const {
  ordered_json j;
  j["heading"] = heading;
  j["body"] = body;
  j["features"] = list(features);
  j["callToAction"] = callToAction;
  j["contact"] = contact ? contact->toJson() : ordered_json(nullptr);
  return j;
}

ordered_json WritingExercisePayload::toJson() const {
  ordered_json j;
  j["id"] = id;
  j["part"] = part;
  j["title"] = title;
  j["subtitle"] = subtitle;
  j["taskType"] = taskType;
  j["intro"] = intro;
  j["stimulus"] = stimulus ? stimulus->toJson() : ordered_json(nullptr);
  j["taskInstructions"] = taskInstructions;
  j["bulletPoints"] = list(bulletPoints);
  j["closingReminder"] = closingReminder;
  j["prepDurationSeconds"] = prepDurationSeconds;
  j["writingDurationMinutes"] = writingDurationMinutes;
  // An empty checklist is written as [], which the mapper reads back as the default items.
  j["registerChecklist"] = list(registerChecklist);
  return j;
}

std::string WritingExercisePayload::toString() const { return "WritingExercisePayload(" + toJson().dump() + ")"; }

}  // namespace sorvani::app
