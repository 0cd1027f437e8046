#pragma once
// The "remember your password?" line under the password reset forms, back to the sign-in.

#include "app/l10n/app_localizations.h"
#include "app/ui/widgets/auth_form_account_prompt.h"

namespace sorvani::app {

AuthFormAccountPrompt* rememberPasswordPrompt(const AppLocalizations& t, const char* name);

}  // namespace sorvani::app
