/*
 * Carries the signed-in learner between JSON, memory, debugging text and hash containers. Both
 * readers end in one routine, which starts from a default value and overwrites what the JSON
 * supplies. Reader, writer, text form and hash each list the fields by hand, so a new field has to
 * be added in all four.
 */
#include "app/models/user_model.h"

#include <typeinfo>

namespace sorvani::app {

namespace {
constexpr const char* kName = "UserModel";
}  // namespace

UserModel UserModel::fromJson(const nlohmann::json& j) {
  model_json::requireObject(j, kName);
  UserModel r;
  if (auto v = model_json::optText(j, kName, "id")) r.id = *v;
  if (auto v = model_json::optText(j, kName, "email")) r.email = *v;
  if (auto v = model_json::optText(j, kName, "firstName")) r.firstName = *v;
  if (auto v = model_json::optText(j, kName, "lastName")) r.lastName = *v;
  if (auto v = model_json::optText(j, kName, "role")) r.role = *v;
  // Assigned as they come, so an absent course or level stays empty and differs from "".
  r.course = model_json::optText(j, kName, "course");
  r.level = model_json::optText(j, kName, "level");
  if (auto v = model_json::optFlag(j, kName, "emailVerified")) r.emailVerified = *v;
  return r;
}

// The explicit conversion selects the other overload. Key order is lost in it, which does not
// matter when reading by name.
UserModel UserModel::fromJson(const nlohmann::ordered_json& j) { return fromJson(nlohmann::json(j)); }

nlohmann::ordered_json UserModel::toJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["id"] = id;
  j["email"] = email;
  j["firstName"] = firstName;
  j["lastName"] = lastName;
  j["role"] = role;
  j["course"] = model_json::orNull(course);
  j["level"] = model_json::orNull(level);
  j["emailVerified"] = emailVerified;
  return j;
}

std::string UserModel::toString() const {
  return std::string(kName) + "(" + model_json::field("id", id) + ", " + model_json::field("email", email) + ", " +
         model_json::field("firstName", firstName) + ", " + model_json::field("lastName", lastName) + ", " +
         model_json::field("role", role) + ", " + model_json::field("course", course) + ", " +
         model_json::field("level", level) + ", " + model_json::field("emailVerified", emailVerified) + ")";
}

}  // namespace sorvani::app

std::size_t std::hash<sorvani::app::UserModel>::operator()(const sorvani::app::UserModel& v) const noexcept {
  using namespace sorvani::app;
  // The seed may differ from one program run to the next, so the hash suits containers in memory
  // and not stored data.
  std::size_t seed = typeid(UserModel).hash_code();
  // These are the fields that operator== compares, so equal users get equal hashes.
  model_json::hashCombine(seed, std::hash<std::string>{}(v.id));
  model_json::hashCombine(seed, std::hash<std::string>{}(v.email));
  model_json::hashCombine(seed, std::hash<std::string>{}(v.firstName));
  model_json::hashCombine(seed, std::hash<std::string>{}(v.lastName));
  model_json::hashCombine(seed, std::hash<std::string>{}(v.role));
  model_json::hashCombine(seed, std::hash<std::optional<std::string>>{}(v.course));
  model_json::hashCombine(seed, std::hash<std::optional<std::string>>{}(v.level));
  model_json::hashCombine(seed, std::hash<bool>{}(v.emailVerified));
  return seed;
}
