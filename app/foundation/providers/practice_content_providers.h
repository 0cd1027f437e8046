#pragma once
// The container entries that the practice modules with a weekly content (reading,
// Sprachbausteine) make the same way: the part list, the parts' attempt histories, the reload
// once the connection is back, the end of the repository's session work and the root's
// repository.

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/analytics/analytics_providers.h"
#include "app/foundation/providers/practice_context_providers.h"
#include "app/models/exercise_attempt.h"
#include "app/models/exercise_type.h"
#include "app/network/api_client.h"
#include "app/storage/session/session_end.h"
#include "app/sync/offline_submit_providers.h"
#include "sorvani/async/task.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

// The part list (Result: {types, error}): during the product tour from `tourSample`, else
// from the content with each part's latest progress (asked in the order of `parts`); a
// failure is kept in the result's error.
template <class Result, class Payload, class Service>
async::Task<Result> practiceExerciseTypesOf(
    container::Ref ref, const container::FutureProvider<Payload>& content,
    const container::Provider<std::shared_ptr<Service>>& service, std::function<Payload()> tourSample,
    std::function<std::vector<std::string>(const Payload&)> parts,
    std::function<std::vector<ExerciseType>(const Payload&, const std::map<std::string, int>&)> types) {
  if (ref.watch(isProductTourForAnalyticsProvider)) co_return Result{types(tourSample(), {}), nullptr};
  try {
    auto payload = co_await ref.future(content);
    if (!ref.mounted()) co_return Result{};
    auto s = ref.read(service);
    std::map<std::string, int> progress;
    for (const auto& id : parts(payload)) progress[id] = co_await s->getLatestProgressPercent(id);
    co_return Result{types(payload, progress), nullptr};
  } catch (...) {
    co_return Result{{}, std::current_exception()};
  }
}

// The part's attempts from the module's service; none during the product tour.
template <class Service>
async::Task<std::vector<ExerciseAttempt>> practiceAttemptsOf(
    container::Ref ref, const container::Provider<std::shared_ptr<Service>>& service, std::string teilId) {
  if (ref.watch(isProductTourForAnalyticsProvider)) co_return std::vector<ExerciseAttempt>{};
  auto s = ref.read(service);
  co_return co_await s->getAttempts(teilId);
}

// The module's attempts family, one provider a part id, named `name`.
template <class Service>
container::FutureProviderFamily<std::vector<ExerciseAttempt>, std::string> practiceAttemptsFamily(
    const container::Provider<std::shared_ptr<Service>>& service, const char* name) {
  return container::FutureProviderFamily<std::vector<ExerciseAttempt>, std::string>(
      [&service](container::Ref ref, std::string teilId) {
        return practiceAttemptsOf(std::move(ref), service, std::move(teilId));
      },
      container::Options{name});
}

// The root's repository of the module in `slot`: `Impl` over the API client and the offline
// queue, with the attempt store `Store` of the active practice bucket and the account's
// remote sync switch, both asked for at each use. Listening and speaking make theirs the same
// way.
template <class Impl, class Store, class Repository>
container::Override practiceRepositoryOverride(const container::Slot<std::shared_ptr<Repository>>& slot) {
  return slot.overrideWith([](container::Ref& ref) -> std::shared_ptr<Repository> {
    auto* c = &ref.container();
    return std::make_shared<Impl>(
        ref.read(apiClientProvider), ref.read(offlineSubmitQueueProvider),
        [c] { return std::make_shared<Store>(c->read(activePracticeStorageBucketProvider)); },
        [c] { return c->read(accountRemoteSyncEnabledProvider); });
  });
}

// The binder, named `name`, that ends the repository's session work (its history refreshes)
// on the session's end, when a repository is there.
template <class Repository>
container::Provider<std::shared_ptr<async::Subscription>> practiceSessionEndBinderProvider(
    const container::Slot<std::shared_ptr<Repository>>& repository, const char* name) {
  return container::Provider<std::shared_ptr<async::Subscription>>(
      [&repository](container::Ref& ref) {
        return sessionEndBinder(ref, [&repository](container::Container& c) {
          if (c.exists(repository)) c.read(repository)->endSession();
        });
      },
      container::Options{name});
}

// A provider named `name` that, while built, listens for the connection to come back: then the
// week's model test that failed offline is asked for again, and `reload` invalidates the
// module's content. Its value is always true.
container::Provider<bool> practiceReloadOnReconnectProvider(const char* name,
                                                            std::function<void(const container::Ref&)> reload);

}  // namespace sorvani::app
