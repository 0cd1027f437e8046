/*
 * Builds the analytics objects from one another through the container: the bootstrap result picks
 * the adapter, the adapter goes into a service, and logAnalytics hands that service to detached
 * calls. When the bootstrap finishes, the watches rebuild the adapter and then the service, while
 * the two storages stay the same because they are only read. The consent notifier stands beside
 * this chain and shares just the consent storage with it. Route changes enter through the
 * observer's callbacks and leave through logAnalytics.
 */
#include "app/foundation/analytics/analytics_providers.h"

#include "app/foundation/providers/product_tour.h"
#include "sorvani/async/timer.h"

namespace sorvani::app {

using container::AsyncValue;

const container::Provider<HostedAnalyticsClient*> hostedAnalyticsClientProvider(
    [](container::Ref&) -> HostedAnalyticsClient* { return nullptr; },
    container::Options{"hostedAnalyticsClientProvider"});

const container::FutureProvider<bool> analyticsBackendInitializedProvider(
    [](container::Ref& ref) { return AnalyticsBackendBootstrap::initialize(ref.read(hostedAnalyticsClientProvider)); },
    container::Options{"analyticsBackendInitializedProvider"});

const container::Provider<std::shared_ptr<AnalyticsAdapter>> analyticsAdapterProvider(
    [](container::Ref& ref) -> std::shared_ptr<AnalyticsAdapter> {
      const auto& ready = ref.watch(analyticsBackendInitializedProvider);
      // A bootstrap that ended with false must take the no-op path too, so the value is tested as
      // well as its presence; the dereference comes last because it needs hasValue.
      if (!ready.isLoading() && !ready.hasError() && ready.hasValue() && *ready.valueOrNull()) {
        return std::make_shared<HostedAnalyticsAdapter>(ref.read(hostedAnalyticsClientProvider));
      }
      return std::make_shared<NoopAnalyticsAdapter>();
    },
    container::Options{"analyticsAdapterProvider"});

const container::Provider<std::shared_ptr<AnalyticsConsentStorage>> analyticsConsentStorageProvider(
    [](container::Ref&) { return std::make_shared<AnalyticsConsentStorage>(); },
    container::Options{"analyticsConsentStorageProvider"});

const container::Provider<std::shared_ptr<AttributionStorage>> attributionStorageProvider(
    [](container::Ref&) { return std::make_shared<AttributionStorage>(); },
    container::Options{"attributionStorageProvider"});

const container::Provider<std::shared_ptr<AnalyticsService>> analyticsServiceProvider(
    [](container::Ref& ref) {
      return std::make_shared<AnalyticsService>(ref.watch(analyticsAdapterProvider),
                                                ref.read(analyticsConsentStorageProvider),
                                                ref.read(attributionStorageProvider));
    },
    container::Options{"analyticsServiceProvider"});

const container::Provider<AnalyticsSessionType> analyticsSessionTypeProvider(
    [](container::Ref&) { return AnalyticsSessionType::registered; },
    container::Options{"analyticsSessionTypeProvider"});

const container::Provider<bool> isProductTourForAnalyticsProvider(
    [](container::Ref& ref) { return ref.watch(isProductTourActiveProvider); },
    container::Options{"isProductTourForAnalyticsProvider"});

const container::FutureProvider<bool> analyticsAttributionBootstrapProvider(
    [](container::Ref& ref) -> async::Task<bool> {
      // Read, not watched: the service is rebuilt when its adapter changes, and a watch would then
      // run this again. The true below means only that the call returned, not that an event was
      // sent.
      auto service = ref.read(analyticsServiceProvider);
      co_await service->logFirstOpenIfNeeded();
      co_return true;
    },
    container::Options{"analyticsAttributionBootstrapProvider"});

AsyncValue<std::optional<bool>> AnalyticsConsentNotifier::build() {
  async::spawn(load(this, aliveToken()), "analytics consent");
  return AsyncValue<std::optional<bool>>::loading();
}

// Works on a raw self, so the storage is fetched before the first suspension and each later use of
// self comes after a check of alive.
async::Task<void> AnalyticsConsentNotifier::load(AnalyticsConsentNotifier* self, async::LivenessToken alive) {
  auto storage = self->ref().read(analyticsConsentStorageProvider);
  co_await async::yieldToLoop();  // publish loading first
  if (!alive) co_return;
  try {
    auto stored = co_await storage->getConsent();
    if (!alive || !self->state().isLoading()) co_return;  // accept/decline came first
    self->setState(AsyncValue<std::optional<bool>>::data(stored));
  } catch (...) {
    if (alive) self->setState(AsyncValue<std::optional<bool>>::error(std::current_exception()));
  }
}

// Writes the preference before publishing it, so a write that throws reaches whoever awaits accept
// or decline and leaves the state as it was. If the notifier is gone after the write, the choice
// stays stored and only the state update is dropped.
async::Task<void> AnalyticsConsentNotifier::store(AnalyticsConsentNotifier* self, async::LivenessToken alive,
                                                  bool value) {
  auto storage = self->ref().read(analyticsConsentStorageProvider);
  co_await storage->setConsent(value);
  if (!alive) co_return;
  self->setState(AsyncValue<std::optional<bool>>::data(value));
}

async::Task<void> AnalyticsConsentNotifier::accept() { return store(this, aliveToken(), true); }
async::Task<void> AnalyticsConsentNotifier::decline() { return store(this, aliveToken(), false); }

const container::NotifierProvider<AnalyticsConsentNotifier> analyticsConsentProvider(container::Options{
    "analyticsConsentProvider"});

void AnalyticsRouteObserver::didPushOrReplace(const std::optional<std::string>& routeName) const {
  if (!routeName || routeName->empty() || !container_) return;
  // Copied into the callable, which can still run after this function has returned; the one name
  // serves as both route and screen.
  std::string name = *routeName;
  logAnalytics(*container_, [name](std::shared_ptr<AnalyticsService> s) { return s->logScreenView(name, name); });
}

router::NavigatorObserver AnalyticsRouteObserver::observer() const {
  router::NavigatorObserver o;
  // The callbacks hold a copy of the observer and so do not depend on this object, but the copy
  // carries the same raw container pointer: the container must outlive the navigator that calls
  // them.
  auto self = *this;
  o.didPush = [self](const router::RouteState& s) { self.didPushOrReplace(s.name); };
  o.didReplace = [self](const router::RouteState& s) { self.didPushOrReplace(s.name); };
  return o;
}

const container::Provider<std::shared_ptr<AnalyticsRouteObserver>> analyticsRouteObserverProvider(
    [](container::Ref& ref) { return std::make_shared<AnalyticsRouteObserver>(&ref.container()); },
    container::Options{"analyticsRouteObserverProvider"});

namespace {
// Taking both parameters by value puts them in the coroutine frame, so the callable's captures and
// the service last until the awaited call ends.
async::Task<void> runCall(std::function<async::Task<void>(std::shared_ptr<AnalyticsService>)> call,
                          std::shared_ptr<AnalyticsService> service) {
  co_await call(service);
}
}  // namespace

void logAnalytics(container::Container& container,
                  std::function<async::Task<void>(std::shared_ptr<AnalyticsService>)> call) {
  auto service = container.read(analyticsServiceProvider);
  async::spawn(runCall(std::move(call), std::move(service)), "analytics");
}

}  // namespace sorvani::app
