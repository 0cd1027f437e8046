#pragma once
// The account calls under "/api/auth/". Calls with an auth payload answer the body as it
// came (an empty body reads as null).

#include <string>

#include <nlohmann/json.hpp>

#include "sorvani/async/task.h"

namespace sorvani::app {

class AuthRepository {
 public:
  virtual ~AuthRepository() = default;
  virtual async::Task<nlohmann::json> login(std::string deviceId, std::string email, std::string password) = 0;
  virtual async::Task<nlohmann::json> verifyEmail(std::string deviceId, std::string token) = 0;
  virtual async::Task<void> requestPasswordReset(std::string email) = 0;
  virtual async::Task<nlohmann::json> resetPassword(std::string deviceId, std::string token,
                                                    std::string newPassword) = 0;
  virtual async::Task<void> registerAccount(std::string email, std::string firstName, std::string lastName,
                                            std::string level, std::string password) = 0;
  virtual async::Task<nlohmann::json> changePassword(std::string currentPassword, std::string newPassword) = 0;
  virtual async::Task<nlohmann::json> updateProfile(std::string firstName, std::string lastName) = 0;
  virtual async::Task<void> logout(std::string refreshToken) = 0;
};

}  // namespace sorvani::app
