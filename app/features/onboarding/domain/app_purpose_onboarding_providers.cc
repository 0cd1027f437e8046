/*
 * Holds the slides' page index and, once the seen flag is stored, tells the page to move on
 * through a state change.
 */
#include "app/features/onboarding/domain/app_purpose_onboarding_providers.h"

#include <algorithm>

namespace sorvani::app {

const container::Provider<std::shared_ptr<AppPurposeOnboardingLocalStorage>> appPurposeOnboardingLocalStorageProvider(
    [](container::Ref&) { return std::make_shared<AppPurposeOnboardingLocalStorage>(); },
    container::Options{"appPurposeOnboardingLocalStorageProvider"});

const container::NotifierProvider<AppPurposeOnboardingNotifier> appPurposeOnboardingNotifierProvider(container::Options{
    "appPurposeOnboardingNotifierProvider"});

void AppPurposeOnboardingNotifier::setPageIndex(int index, int count) {
  auto next = state();
  // The count is checked first because std::clamp needs low <= high; with 3 pages, index 5 becomes
  // 2.
  next.pageIndex = count <= 0 ? 0 : std::clamp(index, 0, count - 1);
  setState(next);
}

async::Task<void> AppPurposeOnboardingNotifier::complete() {
  auto alive = aliveToken();
  auto storage = ref().read(appPurposeOnboardingLocalStorageProvider);
  co_await storage->markSeen();
  if (!alive) co_return;
  // Read after the wait, so a page change made during the write is kept.
  auto next = state();
  next.shouldNavigateToAuthOnboarding = true;
  setState(next);
}

}  // namespace sorvani::app
