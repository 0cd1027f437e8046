#include "app/foundation/providers/home_providers.h"

#include <exception>
#include <stdexcept>

#include "app/models/logging/log.h"
#include "app/network/api_client.h"

namespace sorvani::app {

std::optional<nlohmann::json> HomeProgressLocalStorage::read() {
  try {
    auto v = readStoredJson(handle_.get(), kKey);
    if (!v || !v->is_object()) return std::nullopt;
    return nlohmann::json(*v);
  } catch (const std::exception&) {
    log::swallowed("home", "reading the cached progress");
    return std::nullopt;
  }
}

async::Task<void> HomeProgressLocalStorage::write(nlohmann::json answer) {
  try {
    co_await writeStoredJson(handle_.get(), kKey, StoreJson(answer));
  } catch (const std::exception&) {
    log::swallowed("home", "caching the progress");
  }
}

HomeRepositoryImpl::HomeRepositoryImpl(std::shared_ptr<http::HttpClient> client,
                                       std::shared_ptr<HomeProgressLocalStorage> storage)
    : client_(std::move(client)), storage_(std::move(storage)) {}

std::optional<nlohmann::json> HomeRepositoryImpl::cachedHomeData() { return storage_->read(); }

async::Task<nlohmann::json> HomeRepositoryImpl::getHomeData() {
  auto client = client_;
  auto storage = storage_;
  // An answer that arrives after the session ended (and its wipe) must not be cached for the
  // next learner.
  auto epoch = currentSessionEpoch();
  std::exception_ptr failure;
  try {
    auto res = co_await client->get("/api/progress/me");
    if (res.data.is_null() || (res.data.is_object() && res.data.empty())) {
      throw std::logic_error("Empty progress/me response");
    }
    if (!res.data.is_object()) throw http::BadAnswer("progress/me: expected a JSON object");
    nlohmann::json body(res.data);
    // Read before it is stored: an unreadable answer never replaces a good copy.
    (void)HomeData::fromProgressMe(body);
    if (epoch != currentSessionEpoch()) throw SessionEndedError();
    co_await storage->write(body);
    if (auto stored = storage->read()) co_return *stored;
    co_return body;
  } catch (...) {
    failure = std::current_exception();
  }
  if (epoch == currentSessionEpoch()) {
    if (auto cached = storage->read()) co_return *cached;
  }
  std::rethrow_exception(failure);
}

async::Task<HomeData> HomeService::getHomeData() {
  auto repository = repository_;
  auto answer = co_await repository->getHomeData();
  co_return HomeData::fromProgressMe(answer);
}

std::optional<HomeData> HomeService::cachedHomeData() {
  auto answer = repository_->cachedHomeData();
  if (!answer) return std::nullopt;
  try {
    return HomeData::fromProgressMe(*answer);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

const container::Provider<std::shared_ptr<HomeRepository>> homeRepositoryProvider(
    [](container::Ref& ref) -> std::shared_ptr<HomeRepository> {
      return std::make_shared<HomeRepositoryImpl>(ref.watch(apiClientProvider),
                                                  std::make_shared<HomeProgressLocalStorage>());
    },
    container::Options{"homeRepositoryProvider"});

const container::Provider<std::shared_ptr<HomeService>> homeServiceProvider(
    [](container::Ref& ref) { return std::make_shared<HomeService>(ref.read(homeRepositoryProvider)); },
    container::Options{"homeServiceProvider"});

const container::FutureProvider<HomeData> homeDataProvider(
    [](container::Ref& ref) -> async::Task<HomeData> {
      auto service = ref.read(homeServiceProvider);
      co_return co_await service->getHomeData();
    },
    container::Options{"homeDataProvider"});

}  // namespace sorvani::app
