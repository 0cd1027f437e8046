/*
 * Builds the account prompt whose link asks the router to replace the current route with "login";
 * a click does nothing while there is no router.
 */
#include "app/features/auth/presentation/pages/remember_password_prompt.h"

#include "app/ui/account/accounts_environment.h"
#include "sorvani/router/router.h"

namespace sorvani::app {

AuthFormAccountPrompt* rememberPasswordPrompt(const AppLocalizations& t, const char* name) {
  return Gtk::make_managed<AuthFormAccountPrompt>(
      t.text("authForgotRemember"), name, t.text("authLoginButton"),
      [] {
        if (auto* r = AccountsEnvironment::router()) r->replaceNamed("login");
      },
      false);
}

}  // namespace sorvani::app
