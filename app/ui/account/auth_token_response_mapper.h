#pragma once
// Reads the signed-in user and the tokens out of the back end's auth answer (sign-in,
// e-mail verification, password reset, password change, profile update).

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "app/models/user_model.h"

namespace sorvani::app {

// The answer does not have the shape of an auth payload (a field of the wrong type). The
// service turns it into its operation's AuthException.
struct AuthPayloadFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An answer that should start a session carries no access or no refresh token.
struct AuthPayloadWithoutSession : AuthPayloadFormatError {
  using AuthPayloadFormatError::AuthPayloadFormatError;
};

struct AuthTokens {
  std::string accessToken;
  std::string refreshToken;
};

class AuthTokenResponseMapper {
 public:
  // The user object: `student` when present, else `user`, else {}.
  static nlohmann::json userObjectFromAuthPayload(const nlohmann::json& payload);
  // The stored user record as JSON text, keys in a fixed order.
  static std::string userDataJsonFromAuthPayload(const nlohmann::json& payload);
  static UserModel userFromAuthPayload(const nlohmann::json& payload);
  // Both tokens; an absent one is the empty text. A token that is not a text fails.
  static AuthTokens tokensFromAuthPayload(const nlohmann::json& payload);
  // The tokens of an answer that starts a session: without both it is no session, and fails.
  static AuthTokens sessionTokensFromAuthPayload(const nlohmann::json& payload);
};

}  // namespace sorvani::app
