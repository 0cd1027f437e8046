#pragma once
// What the account state holders need of the screen that called them: its language, whether
// it is still shown, and its way to the snack bars and the router.

#include <memory>
#include <string>

namespace sorvani::app {

class AppLocalizations;

class AuthScreenContext {
 public:
  virtual ~AuthScreenContext() = default;
  virtual bool mounted() const = 0;
  virtual const AppLocalizations& l10n() const = 0;
  virtual void showError(const std::string& text) = 0;
  virtual void showSuccess(const std::string& text) = 0;
  virtual void showInfo(const std::string& text) = 0;
  // Goes to a route by its name, replacing the location.
  virtual void goNamed(const std::string& routeName) = 0;
};

using AuthScreenContextPtr = std::shared_ptr<AuthScreenContext>;

}  // namespace sorvani::app
