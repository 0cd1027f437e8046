#pragma once
// Provider bodies that the practice modules with a weekly content (reading,
// Sprachbausteine) share: the part list, a part's attempt history and the reload once the
// connection is back.

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/analytics/analytics_providers.h"
#include "app/models/exercise_attempt.h"
#include "app/models/exercise_type.h"
#include "app/storage/session/session_end.h"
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

// The binder that ends the repository's session work (its history refreshes) on the
// session's end, when a repository is there.
template <class Repository>
std::shared_ptr<async::Subscription> endPracticeSessionOf(
    container::Ref& ref, const container::Slot<std::shared_ptr<Repository>>& repository) {
  return sessionEndBinder(ref, [&repository](container::Container& c) {
    if (c.exists(repository)) c.read(repository)->endSession();
  });
}

// When the connection comes back: the week's model test that failed offline is asked for
// again, and `reload` invalidates the module's content. Always true (the provider's value).
bool reloadPracticeContentOnReconnect(container::Ref& ref, std::function<void(const container::Ref&)> reload);

}  // namespace sorvani::app
