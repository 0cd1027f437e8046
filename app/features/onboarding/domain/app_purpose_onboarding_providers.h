#pragma once
// The app-purpose slides' state and the seen flag in the dependency container.

#include <memory>

#include "app/features/onboarding/data/app_purpose_onboarding_local_storage.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

struct AppPurposeOnboardingUiState {
  int pageIndex = 0;
  // Set once the slides are done: the page moves on to the welcome page.
  bool shouldNavigateToAuthOnboarding = false;
  bool operator==(const AppPurposeOnboardingUiState&) const = default;
};

class AppPurposeOnboardingNotifier : public container::Notifier<AppPurposeOnboardingUiState> {
 public:
  // The index clamped to 0..count-1 (0 when count is not positive).
  void setPageIndex(int index, int count);
  // Writes the seen flag, then asks the page to move on. A failed write leaves the state.
  async::Task<void> complete();

 protected:
  AppPurposeOnboardingUiState build() override { return {}; }
};

extern const container::Provider<std::shared_ptr<AppPurposeOnboardingLocalStorage>>
    appPurposeOnboardingLocalStorageProvider;
extern const container::NotifierProvider<AppPurposeOnboardingNotifier> appPurposeOnboardingNotifierProvider;

}  // namespace sorvani::app
