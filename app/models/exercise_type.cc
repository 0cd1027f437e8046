/*
 * Converts an exam part's listing entry to and from JSON, to debugging text and to a hash. Reading
 * starts from a default record and overwrites a field when the JSON holds a value for it, so the
 * defaults live in the struct's declaration alone. The four conversions name the fields separately
 * and have to be kept in step when one is added.
 */
#include "app/models/exercise_type.h"

#include <typeinfo>

namespace sorvani::app {

namespace {
constexpr const char* kExerciseTypeRecord = "ExerciseType";
}  // namespace

ExerciseType ExerciseType::fromJson(const nlohmann::json& j) {
  model_json::requireObject(j, kExerciseTypeRecord);
  // Fields whose key is absent or null keep these initial values: part stays 1, the other numbers
  // 0 and the texts empty.
  ExerciseType r;
  if (auto v = model_json::optText(j, kExerciseTypeRecord, "id")) r.id = *v;
  if (auto v = model_json::optText(j, kExerciseTypeRecord, "title")) r.title = *v;
  if (auto v = model_json::optText(j, kExerciseTypeRecord, "subtitle")) r.subtitle = *v;
  if (auto v = model_json::optText(j, kExerciseTypeRecord, "prompt")) r.prompt = *v;
  if (auto v = model_json::optText(j, kExerciseTypeRecord, "imagePath")) r.imagePath = *v;
  // Numbers may come with a fraction: 72.9 reads as 72, whereas the text "72" throws.
  if (auto v = model_json::optInt(j, kExerciseTypeRecord, "progress")) r.progress = *v;
  if (auto v = model_json::optInt(j, kExerciseTypeRecord, "part")) r.part = *v;
  if (auto v = model_json::optInt(j, kExerciseTypeRecord, "durationMinutes")) r.durationMinutes = *v;
  if (auto v = model_json::optInt(j, kExerciseTypeRecord, "playsAllowed")) r.playsAllowed = *v;
  return r;
}

// Copying into the plain json type loses the key order, which does no harm because fields are
// looked up by name.
ExerciseType ExerciseType::fromJson(const nlohmann::ordered_json& j) { return fromJson(nlohmann::json(j)); }

nlohmann::ordered_json ExerciseType::toJson() const {
  // The ordered type keeps the keys as inserted; plain json would sort them by name.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["id"] = id;
  j["title"] = title;
  j["subtitle"] = subtitle;
  j["prompt"] = prompt;
  j["imagePath"] = imagePath;
  j["progress"] = progress;
  j["part"] = part;
  j["durationMinutes"] = durationMinutes;
  j["playsAllowed"] = playsAllowed;
  return j;
}

std::string ExerciseType::toString() const {
  return std::string(kExerciseTypeRecord) + "(" + model_json::field("id", id) + ", " +
         model_json::field("title", title) + ", " + model_json::field("subtitle", subtitle) + ", " +
         model_json::field("prompt", prompt) + ", " + model_json::field("imagePath", imagePath) + ", " +
         model_json::field("progress", progress) + ", " + model_json::field("part", part) + ", " +
         model_json::field("durationMinutes", durationMinutes) + ", " +
         model_json::field("playsAllowed", playsAllowed) + ")";
}

}  // namespace sorvani::app

std::size_t std::hash<sorvani::app::ExerciseType>::operator()(const sorvani::app::ExerciseType& v) const noexcept {
  using namespace sorvani::app;
  // Starting from the type's own hash sets these records apart from others with equal fields. The
  // value may change between program runs, so it is for in-memory containers and not for storing.
  std::size_t seed = typeid(ExerciseType).hash_code();
  model_json::hashCombine(seed, std::hash<std::string>{}(v.id));
  model_json::hashCombine(seed, std::hash<std::string>{}(v.title));
  model_json::hashCombine(seed, std::hash<std::string>{}(v.subtitle));
  model_json::hashCombine(seed, std::hash<std::string>{}(v.prompt));
  model_json::hashCombine(seed, std::hash<std::string>{}(v.imagePath));
  model_json::hashCombine(seed, std::hash<int>{}(v.progress));
  model_json::hashCombine(seed, std::hash<int>{}(v.part));
  model_json::hashCombine(seed, std::hash<int>{}(v.durationMinutes));
  // hashCombine depends on the order of its calls, so swapping progress and part in a record
  // normally gives another hash.
  model_json::hashCombine(seed, std::hash<int>{}(v.playsAllowed));
  return seed;
}
