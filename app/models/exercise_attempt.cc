/*
 * Converts an exam attempt to and from JSON, to debugging text and to a hash. Reading checks for
 * an object, then fills a default record through the model_json readers, which get the record's
 * name for their error messages. Reading, writing, text and hash each spell out the fields, so a
 * new field has to be added in all four, while the defaulted comparison picks it up by itself.
 */
#include "app/models/exercise_attempt.h"

#include <typeinfo>

namespace sorvani::app {

namespace {
constexpr const char* kExerciseAttemptRecord = "ExerciseAttempt";
}  // namespace

ExerciseAttempt ExerciseAttempt::fromJson(const nlohmann::json& j) {
  // Looking up a key in a list or number just finds nothing, so without this check such a value
  // would read as a record of defaults.
  model_json::requireObject(j, kExerciseAttemptRecord);
  ExerciseAttempt r;
  if (auto v = model_json::optText(j, kExerciseAttemptRecord, "id")) r.id = *v;
  // The optional fields take the reader's result as it is, so absent and null both stay none.
  r.date = model_json::optText(j, kExerciseAttemptRecord, "date");
  r.dateLabel = model_json::optText(j, kExerciseAttemptRecord, "dateLabel");
  if (auto v = model_json::optInt(j, kExerciseAttemptRecord, "score")) r.score = *v;
  if (auto v = model_json::optText(j, kExerciseAttemptRecord, "feedback")) r.feedback = *v;
  r.durationSeconds = model_json::optInt(j, kExerciseAttemptRecord, "durationSeconds");
  return r;
}

ExerciseAttempt ExerciseAttempt::fromJson(const nlohmann::ordered_json& j) { return fromJson(nlohmann::json(j)); }

nlohmann::ordered_json ExerciseAttempt::toJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["id"] = id;
  j["date"] = model_json::orNull(date);
  j["dateLabel"] = model_json::orNull(dateLabel);
  j["score"] = score;
  j["feedback"] = feedback;
  j["durationSeconds"] = model_json::orNull(durationSeconds);
  return j;
}

// Texts are not quoted, so a date that is none and a date holding the word null print alike.
std::string ExerciseAttempt::toString() const {
  return std::string(kExerciseAttemptRecord) + "(" + model_json::field("id", id) + ", " +
         model_json::field("date", date) + ", " + model_json::field("dateLabel", dateLabel) + ", " +
         model_json::field("score", score) + ", " + model_json::field("feedback", feedback) + ", " +
         model_json::field("durationSeconds", durationSeconds) + ")";
}

}  // namespace sorvani::app

std::size_t std::hash<sorvani::app::ExerciseAttempt>::operator()(
    const sorvani::app::ExerciseAttempt& v) const noexcept {
  using namespace sorvani::app;
  // hash_code may differ from one run of the program to the next, so the result must not be
  // stored.
  std::size_t seed = typeid(ExerciseAttempt).hash_code();
  model_json::hashCombine(seed, std::hash<std::string>{}(v.id));
  model_json::hashCombine(seed, std::hash<std::optional<std::string>>{}(v.date));
  model_json::hashCombine(seed, std::hash<std::optional<std::string>>{}(v.dateLabel));
  model_json::hashCombine(seed, std::hash<int>{}(v.score));
  model_json::hashCombine(seed, std::hash<std::string>{}(v.feedback));
  model_json::hashCombine(seed, std::hash<std::optional<int>>{}(v.durationSeconds));
  return seed;
}
