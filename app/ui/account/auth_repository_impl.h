/*
 * Declares the AuthRepository that turns account calls into HTTP requests, holding the client as
 * its sole state.
 */
#pragma once
// The account calls over the one HTTP client of the process.

#include <memory>

#include "app/ui/account/auth_repository.h"

namespace sorvani::http {
// A forward declaration is enough, since the header handles the client only through a shared_ptr.
class HttpClient;
}

namespace sorvani::app {

class AuthRepositoryImpl : public AuthRepository {
 public:
  explicit AuthRepositoryImpl(std::shared_ptr<http::HttpClient> client);

  // Strings come by value here and below because a coroutine may outlive the caller's arguments;
  // its frame has to own them.
  async::Task<nlohmann::json> login(std::string deviceId, std::string email, std::string password) override;
  async::Task<nlohmann::json> verifyEmail(std::string deviceId, std::string token) override;
  async::Task<void> requestPasswordReset(std::string email) override;
  async::Task<nlohmann::json> resetPassword(std::string deviceId, std::string token, std::string newPassword) override;
  async::Task<void> registerAccount(std::string email, std::string firstName, std::string lastName, std::string level,
                                    std::string password) override;
  async::Task<nlohmann::json> changePassword(std::string currentPassword, std::string newPassword) override;
  async::Task<nlohmann::json> updateProfile(std::string firstName, std::string lastName) override;
  async::Task<void> logout(std::string refreshToken) override;

 private:
  // Shared ownership lets a running call keep its own reference to the client.
  std::shared_ptr<http::HttpClient> client_;
};

}  // namespace sorvani::app
