/*
 * Fetches the tip sheets over HTTP and hands them out through a repository, a service and
 * providers. The list is written to local storage after each good answer and read from there when
 * the request fails, while a single sheet has no such fallback and its error reaches the reader.
 * isPrepTipNotFound then tells a missing sheet from other failures of that kind of request.
 */
#include "app/foundation/providers/prep_tips_providers.h"

#include <stdexcept>

#include "app/network/api_client.h"
#include "app/network/api_endpoints.h"
#include "app/network/network_exceptions.h"
#include "app/models/model_json.h"

namespace sorvani::app {

PrepTipsRepositoryImpl::PrepTipsRepositoryImpl(std::shared_ptr<http::HttpClient> client,
                                               std::shared_ptr<PrepTipsLocalStorage<PrepTipSummary>> storage)
    : client_(std::move(client)), storage_(std::move(storage)) {}

async::Task<std::vector<PrepTipSummary>> PrepTipsRepositoryImpl::listTips() {
  // Copies in the coroutine's frame keep both objects alive across the suspensions, even if the
  // repository is released meanwhile.
  auto client = client_;
  auto storage = storage_;
  // A handler cannot contain co_await, so the error is kept here and the cache is read after the
  // try block.
  std::exception_ptr failure;
  try {
    auto res = co_await client->get("/api/prep-tips");
    if (!res.data.is_array()) throw ModelFormatError("Prep tips list: expected JSON array");
    std::vector<PrepTipSummary> tips;
    for (const auto& e : res.data) {
      // Entries that are not objects are skipped, but an object that fromJson throws on fails the
      // whole list and leads to the cached one.
      if (e.is_object()) tips.push_back(PrepTipSummary::fromJson(nlohmann::json(e)));
    }
    co_await storage->saveTipsList(tips);
    // The answer is what storage gives back after the save; the fetched list itself is returned
    // only when storage has none. A throw from the save or this read also ends in the handler
    // above the fallback.
    if (auto stored = co_await storage->readTipsList()) co_return std::move(*stored);
    co_return tips;
  } catch (...) {
    failure = std::current_exception();
  }
  if (auto cached = co_await storage->readTipsList()) co_return std::move(*cached);
  std::rethrow_exception(failure);
}

async::Task<PrepTip> PrepTipsRepositoryImpl::getTip(std::string skill, int teil) {
  auto client = client_;
  // The skill comes from a route: the path segment is encoded.
  auto res = co_await client->get(ApiEndpoints::prepTip(skill, teil));
  // Thrown as a logic_error, so isPrepTipNotFound answers false for an empty body.
  if (res.data.is_null()) throw std::logic_error("Prep tip: empty response body");
  co_return PrepTip::fromJson(nlohmann::json(res.data));
}

// Unlisted ids, and other spellings such as "Reading", give nullopt, so callers must handle a
// module without a tip skill.
std::optional<std::string> PrepTipsSkills::fromModuleId(const std::string& moduleId) {
  if (moduleId == "listening" || moduleId == "hoeren" || moduleId == "hören") return "hoeren";
  if (moduleId == "reading" || moduleId == "lesen") return "lesen";
  if (moduleId == "sprachbausteine") return "sprachbausteine";
  if (moduleId == "writing" || moduleId == "schreiben") return "schreiben";
  if (moduleId == "speaking" || moduleId == "sprechen") return "sprechen";
  return std::nullopt;
}

// Unwraps one HttpError per round. For an HttpError holding a NotFoundException, round 0 takes the
// inner error and round 1 returns true. An HttpError without an inner error ends the loop with
// false, as does a fourth wrapper.
bool isPrepTipNotFound(const std::exception_ptr& error) {
  std::exception_ptr e = error;
  // A few levels of wrapping at most: an error is never its own inner error.
  for (int depth = 0; e && depth < 4; ++depth) {
    try {
      std::rethrow_exception(e);
    } catch (const NotFoundException&) {
      return true;
    } catch (const http::HttpError& h) {
      // Replacing e is allowed while h is still in use, because the exception being handled lives
      // until its handler is left.
      e = h.error;
    } catch (...) {
      return false;
    }
  }
  return false;
}

const container::Provider<std::shared_ptr<PrepTipsRepository>> prepTipsRepositoryProvider(
    [](container::Ref& ref) -> std::shared_ptr<PrepTipsRepository> {
      return std::make_shared<PrepTipsRepositoryImpl>(ref.watch(apiClientProvider),
                                                      std::make_shared<PrepTipsLocalStorage<PrepTipSummary>>());
    },
    container::Options{"prepTipsRepositoryProvider"});

const container::Provider<std::shared_ptr<PrepTipsService>> prepTipsServiceProvider(
    [](container::Ref& ref) { return std::make_shared<PrepTipsService>(ref.watch(prepTipsRepositoryProvider)); },
    container::Options{"prepTipsServiceProvider"});

const container::FutureProvider<std::vector<PrepTipSummary>> prepTipsListProvider(
    [](container::Ref& ref) -> async::Task<std::vector<PrepTipSummary>> {
      auto service = ref.read(prepTipsServiceProvider);
      co_return co_await service->listTips();
    },
    container::Options{"prepTipsListProvider"});

const container::FutureProviderFamily<PrepTip, std::pair<std::string, int>> prepTipProvider(
    [](container::Ref ref, std::pair<std::string, int> key) -> async::Task<PrepTip> {
      auto service = ref.read(prepTipsServiceProvider);
      co_return co_await service->getTip(key.first, key.second);
    },
    container::Options{"prepTipsProvider"});

}  // namespace sorvani::app
