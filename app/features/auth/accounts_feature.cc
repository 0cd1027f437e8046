/*
 * Enters the sign-in pages under their route keys and resets the state behind the signed-out
 * forms. Registration creates no page: the verifyEmail builder, for one, runs only when its page
 * is asked for. The keys are plain strings and must match those the routes use.
 */
#include "app/features/auth/accounts_feature.h"

#include "app/ui/router/page_registry.h"
#include "app/ui/account/account_pages.h"
#include "app/features/auth/presentation/auth_state_providers.h"
#include "app/features/auth/presentation/pages/forgot_password_page.h"
#include "app/features/auth/presentation/pages/reset_password_page.h"
#include "app/features/auth/presentation/pages/login_page.h"
#include "app/features/auth/presentation/pages/register_page.h"
#include "app/features/auth/presentation/pages/verify_email_page.h"
#include "app/ui/widgets/accounts_styles.h"

namespace sorvani::app {

void resetSignedOutForms(container::Container& c) {
  // Each form's state has its own provider, so a new signed-out form needs its own line here.
  c.invalidate(loginStateProvider);
  c.invalidate(forgotPasswordStateProvider);
  c.invalidate(resetPasswordStateProvider);
}

void registerAccountsFeature(container::Container&) {
  addAccountPage<LoginPage>("login");
  addAccountPage<ForgotPasswordPage>("forgotPassword");
  addAccountPage<ResetPasswordPage>("resetPassword");
  addAccountPage<RegisterPage>("register");
  // Registered by hand because this page takes an argument. A missing token arrives as nullopt,
  // which the page can tell apart from an empty one. The styles are ensured before the widget is
  // made.
  PageRegistry::instance().add("verifyEmail",
                               PageRegistration{[](const PageArgs& args) -> Gtk::Widget* {
                                                  ensureAccountsStyles();
                                                  return Gtk::make_managed<VerifyEmailPage>(args.optional("token"));
                                                },
                                                {},
                                                {}});
}

}  // namespace sorvani::app
