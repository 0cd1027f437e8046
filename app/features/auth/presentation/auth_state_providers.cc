/*
 * Defines the container entries for the four account forms, three of which share one notifier
 * class.
 */
#include "app/features/auth/presentation/auth_state_providers.h"

namespace sorvani::app {

// The state passed here picks the form: an update meant for another form's state finds a different
// alternative and does nothing.
const container::NotifierProvider<AuthNotifier> loginStateProvider(
    [] { return std::make_unique<AuthNotifier>(LoginState{}); }, container::Options{"loginStateProvider"});
const container::NotifierProvider<AuthNotifier> forgotPasswordStateProvider(
    [] { return std::make_unique<AuthNotifier>(ForgotPasswordState{}); },
    container::Options{"forgotPasswordStateProvider"});
const container::NotifierProvider<AuthNotifier> resetPasswordStateProvider(
    [] { return std::make_unique<AuthNotifier>(ResetPasswordState{}); },
    container::Options{"resetPasswordStateProvider"});
const container::NotifierProvider<RegisterNotifier> registerStateProvider(container::Options{"registerStateProvider"});

}  // namespace sorvani::app
