/*
 * Loads the model test of the week from the server, with the stored copy as fallback, and derives
 * the active training number from it. The repository does the request and the storing, and the
 * week provider exposes the result through the service. The number provider awaits the week
 * provider, so a failed week shows up as a failed number too.
 */
#include "app/foundation/providers/modelltests_providers.h"

#include <exception>

#include "app/network/api_client.h"

namespace sorvani::app {

ModelltestsRepositoryImpl::ModelltestsRepositoryImpl(
    std::shared_ptr<http::HttpClient> client, std::shared_ptr<ModelltestsLocalStorage<ModelltestOfTheWeek>> storage)
    : client_(std::move(client)), storage_(std::move(storage)) {}

async::Task<ModelltestOfTheWeek> ModelltestsRepositoryImpl::getOfTheWeek() {
  auto client = client_;
  auto storage = storage_;
  std::exception_ptr failure;
  try {
    auto res = co_await client->get("/api/modelltests/of-the-week");
    if (res.data.is_null()) throw std::logic_error("Modelltests of-the-week: empty response body");
    nlohmann::json body(res.data);
    // Read before it is stored: an answer that is not a week never replaces a good copy.
    auto week = ModelltestOfTheWeek::fromJson(body);
    co_await storage->saveOfTheWeek(body);
    // The stored copy is preferred, so a fresh answer is returned just as a later fallback would
    // read it. The parsed week serves when the store gives nothing back.
    if (auto stored = co_await storage->readOfTheWeek()) co_return *stored;
    co_return week;
  } catch (...) {
    // The error is carried out of the handler because C++ does not allow co_await inside a catch
    // block, and the fallback read has to be awaited.
    failure = std::current_exception();
  }
  if (auto cached = co_await storage->readOfTheWeek()) co_return *cached;
  std::rethrow_exception(failure);
}

const container::Provider<std::shared_ptr<ModelltestsRepository>> modelltestsRepositoryProvider(
    [](container::Ref& ref) -> std::shared_ptr<ModelltestsRepository> {
      return std::make_shared<ModelltestsRepositoryImpl>(
          ref.watch(apiClientProvider), std::make_shared<ModelltestsLocalStorage<ModelltestOfTheWeek>>());
    },
    container::Options{"modelltestsRepositoryProvider"});

const container::Provider<std::shared_ptr<ModelltestsService>> modelltestsServiceProvider(
    [](container::Ref& ref) { return std::make_shared<ModelltestsService>(ref.watch(modelltestsRepositoryProvider)); },
    container::Options{"modelltestsServiceProvider"});

const container::FutureProvider<ModelltestOfTheWeek> modelltestOfTheWeekProvider(
    [](container::Ref& ref) -> async::Task<ModelltestOfTheWeek> {
      auto service = ref.read(modelltestsServiceProvider);
      co_return co_await service->getOfTheWeek();
    },
    container::Options{"modelltestOfTheWeekProvider"});

const container::FutureProvider<int> activeTrainingModelltestNumberProvider(
    [](container::Ref& ref) -> async::Task<int> {
      auto week = co_await ref.future(modelltestOfTheWeekProvider);
      co_return week.number;
    },
    container::Options{"activeTrainingModelltestNumberProvider"});

// Retries only a load that ended in an error; one still running or already successful is left
// alone.
void retryFailedModelltestOfTheWeek(container::Container& c) {
  // Reading the provider would create it and start a request, so an unused one is left untouched.
  if (!c.exists(activeTrainingModelltestNumberProvider)) return;
  const auto& number = c.read(activeTrainingModelltestNumberProvider);
  if (number.isLoading() || !number.hasError()) return;
  // Both are invalidated: renewing the number alone would await the same failed week again.
  c.invalidate(modelltestOfTheWeekProvider);
  c.invalidate(activeTrainingModelltestNumberProvider);
}

}  // namespace sorvani::app
