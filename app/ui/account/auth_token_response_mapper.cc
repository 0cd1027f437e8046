/*
 * Turns the JSON of an auth answer into tokens, a user model and the record to be stored. Model
 * and record both come from userRecord, so they share its defaults and checks. Missing or null
 * fields get defaults, while a wrong type in a checked field throws AuthPayloadFormatError; the
 * stricter session reader reports unusable tokens as AuthPayloadWithoutSession.
 */
#include "app/ui/account/auth_token_response_mapper.h"

namespace sorvani::app {

namespace {

// Null counts as absent, and a value that is not an object has no fields, so callers may pass a
// null payload.
bool present(const nlohmann::json& obj, const char* key) {
  return obj.is_object() && obj.contains(key) && !obj.at(key).is_null();
}

// Three outcomes: nullopt for absent or null, the text itself (possibly empty), or an exception
// for another type.
std::optional<std::string> textField(const nlohmann::json& obj, const char* key) {
  if (!present(obj, key)) return std::nullopt;
  const auto& v = obj.at(key);
  if (!v.is_string()) throw AuthPayloadFormatError(std::string("auth payload: ") + key + " is not a text");
  return v.get<std::string>();
}

// Names may come as numbers or other values; they are stored by their text form.
std::string anyAsText(const nlohmann::json& obj, const char* key) {
  if (!present(obj, key)) return {};
  const auto& v = obj.at(key);
  if (v.is_string()) return v.get<std::string>();
  // The JSON form of the value, so the number 42 is stored as "42" and true as "true".
  return v.dump();
}

nlohmann::ordered_json userRecord(const nlohmann::json& user) {
  auto course = textField(user, "course");
  auto level = textField(user, "level");
  bool verified = false;
  if (present(user, "emailVerified")) {
    const auto& v = user.at("emailVerified");
    if (!v.is_boolean()) throw AuthPayloadFormatError("auth payload: emailVerified is not a flag");
    verified = v.get<bool>();
  }
  // ordered_json keeps the order of insertion, so the assignments below set the key order of the
  // stored text.
  nlohmann::ordered_json out;
  out["id"] = textField(user, "id").value_or("");
  out["email"] = textField(user, "email").value_or("");
  out["firstName"] = anyAsText(user, "firstName");
  out["lastName"] = anyAsText(user, "lastName");
  out["role"] = textField(user, "role").value_or("student");
  // Course and level stand in for each other: with no course and level "B2", both become "B2";
  // with neither, both are null. An empty text counts as present and is not replaced.
  auto c = course ? course : level;
  auto l = level ? level : course;
  out["course"] = c ? nlohmann::ordered_json(*c) : nlohmann::ordered_json(nullptr);
  out["level"] = l ? nlohmann::ordered_json(*l) : nlohmann::ordered_json(nullptr);
  out["emailVerified"] = verified;
  return out;
}

}  // namespace

nlohmann::json AuthTokenResponseMapper::userObjectFromAuthPayload(const nlohmann::json& payload) {
  if (!payload.is_object()) {
    // A null payload acts like an empty answer: the record then has an empty id and the role
    // "student".
    if (payload.is_null()) return nlohmann::json::object();
    throw AuthPayloadFormatError("auth payload: not an object");
  }
  // The order gives "student" precedence. A null "student" falls through to "user", but one of
  // another type throws even when "user" is usable.
  for (const char* key : {"student", "user"}) {
    if (!present(payload, key)) continue;
    const auto& v = payload.at(key);
    if (!v.is_object()) throw AuthPayloadFormatError(std::string("auth payload: ") + key + " is not an object");
    return v;
  }
  return nlohmann::json::object();
}

std::string AuthTokenResponseMapper::userDataJsonFromAuthPayload(const nlohmann::json& payload) {
  return userRecord(userObjectFromAuthPayload(payload)).dump();
}

UserModel AuthTokenResponseMapper::userFromAuthPayload(const nlohmann::json& payload) {
  auto record = userRecord(userObjectFromAuthPayload(payload));
  return UserModel::fromJson(record);
}

AuthTokens AuthTokenResponseMapper::tokensFromAuthPayload(const nlohmann::json& payload) {
  if (!payload.is_null() && !payload.is_object()) throw AuthPayloadFormatError("auth payload: not an object");
  AuthTokens t;
  t.accessToken = textField(payload, "accessToken").value_or("");
  t.refreshToken = textField(payload, "refreshToken").value_or("");
  return t;
}

AuthTokens AuthTokenResponseMapper::sessionTokensFromAuthPayload(const nlohmann::json& payload) {
  AuthTokens t;
  // The derived type matters: convertFailure recognises it and reports an invalid server answer,
  // where a plain format error would get the operation's fallback text.
  try {
    t = tokensFromAuthPayload(payload);
  } catch (const AuthPayloadFormatError& e) {
    throw AuthPayloadWithoutSession(e.what());  // no usable token is no session
  }
  if (t.accessToken.empty() || t.refreshToken.empty()) {
    throw AuthPayloadWithoutSession("auth payload: access or refresh token missing");
  }
  return t;
}

}  // namespace sorvani::app
