/*
 * Ties three page types to the names they are registered under, through addAccountPage; the
 * container is accepted but not used, so the registrations don't depend on it.
 */
#include "app/features/settings/settings_feature.h"

#include "app/features/settings/presentation/change_password_page.h"
#include "app/features/settings/presentation/profile_edit_page.h"
#include "app/features/settings/presentation/reglages_page.h"
#include "app/ui/account/account_pages.h"

namespace sorvani::app {

void registerSettingsFeature(container::Container&) {
  addAccountPage<ReglagesPage>("reglages");
  addAccountPage<ProfileEditPage>("settingsProfile");
  addAccountPage<ChangePasswordPage>("settingsChangePassword");
}

}  // namespace sorvani::app
