/*
 * Registers the two onboarding pages under the names "onboarding" and "appPurposeOnboarding"; the
 * container parameter stays unnamed because nothing here uses it.
 */
#include "app/features/onboarding/onboarding_feature.h"

#include "app/features/onboarding/presentation/app_purpose_onboarding_page.h"
#include "app/features/onboarding/presentation/onboarding_page.h"
#include "app/ui/account/account_pages.h"

namespace sorvani::app {

void registerOnboardingFeature(container::Container&) {
  addAccountPage<OnboardingPage>("onboarding");
  addAccountPage<AppPurposeOnboardingPage>("appPurposeOnboarding");
}

}  // namespace sorvani::app
