#pragma once
// The analytics pieces in the dependency container.

#include <functional>
#include <memory>
#include <optional>

#include "app/foundation/analytics/analytics_service.h"
#include "sorvani/container/container.h"
#include "sorvani/router/router.h"

namespace sorvani::app {

// None in this build (a build that links the hosted client overrides it in the root).
extern const container::Provider<HostedAnalyticsClient*> hostedAnalyticsClientProvider;
extern const container::FutureProvider<bool> analyticsBackendInitializedProvider;
// Hosted once the bootstrap completed with true; no-op while it runs, gave false or failed.
extern const container::Provider<std::shared_ptr<AnalyticsAdapter>> analyticsAdapterProvider;
extern const container::Provider<std::shared_ptr<AnalyticsConsentStorage>> analyticsConsentStorageProvider;
extern const container::Provider<std::shared_ptr<AttributionStorage>> attributionStorageProvider;
// Rebuilt when the adapter changes.
extern const container::Provider<std::shared_ptr<AnalyticsService>> analyticsServiceProvider;
extern const container::Provider<AnalyticsSessionType> analyticsSessionTypeProvider;
// Mirrors the guided tour's flag (isProductTourActiveProvider).
extern const container::Provider<bool> isProductTourForAnalyticsProvider;
// Runs logFirstOpenIfNeeded once with the service of that moment.
extern const container::FutureProvider<bool> analyticsAttributionBootstrapProvider;

// Loading, then the stored consent: true, false, or nullopt while undecided.
class AnalyticsConsentNotifier : public container::Notifier<container::AsyncValue<std::optional<bool>>> {
 public:
  async::Task<void> accept();
  async::Task<void> decline();

 protected:
  container::AsyncValue<std::optional<bool>> build() override;

 private:
  static async::Task<void> load(AnalyticsConsentNotifier* self, async::LivenessToken alive);
  static async::Task<void> store(AnalyticsConsentNotifier* self, async::LivenessToken alive, bool value);
};
extern const container::NotifierProvider<AnalyticsConsentNotifier> analyticsConsentProvider;

// Screen views of the root navigator: a pushed or replacing route with a non-empty name.
// The service is read at each notification, so the current adapter is always used.
class AnalyticsRouteObserver {
 public:
  explicit AnalyticsRouteObserver(container::Container* container) : container_(container) {}
  router::NavigatorObserver observer() const;
  void didPushOrReplace(const std::optional<std::string>& routeName) const;

 private:
  container::Container* container_;
};
extern const container::Provider<std::shared_ptr<AnalyticsRouteObserver>> analyticsRouteObserverProvider;

// Starts an analytics call from code that does not wait for it; its failure is only logged.
void logAnalytics(container::Container& container,
                  std::function<async::Task<void>(std::shared_ptr<AnalyticsService>)> call);

}  // namespace sorvani::app
