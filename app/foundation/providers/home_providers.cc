/*
 * Fetches the learner's progress, reduces it to what the dashboard shows and keeps that as a
 * fallback. A server answer is parsed to HomeData, compacted back to JSON, stored and returned;
 * the service then parses that JSON into HomeData again. Fresh and cached answers therefore reach
 * the service in the same shape. The session epoch ties each request to the session that began it,
 * so a late answer is neither stored nor replaced by a cached copy.
 */
#include "app/foundation/providers/home_providers.h"

#include <exception>
#include <stdexcept>

#include "app/models/logging/log.h"
#include "app/network/api_client.h"

namespace sorvani::app {

// Must stay in step with HomeData::fromProgressMe, which reads this output back. A field left out
// here is lost both from the cache and from fresh answers, because getHomeData returns this form
// too.
nlohmann::json HomeProgressLocalStorage::compact(const HomeData& data) {
  nlohmann::json out = nlohmann::json::object();
  nlohmann::json readiness = {{"ready", data.ready}};
  // An absent score leaves the key out instead of writing 0, so "no score yet" stays distinct from
  // a real zero.
  if (data.readinessScore) readiness["score"] = *data.readinessScore;
  out["readiness"] = std::move(readiness);
  out["weeklyChange"] = data.weeklyChange;
  if (!data.skills.empty()) {
    nlohmann::json skills = nlohmann::json::object();
    for (const auto& s : data.skills) {
      // The module id "horen" is written under the key "hoeren": a row with id "horen" and score
      // 72 becomes "hoeren": 72. A skill without a score is written as null so that its row
      // survives.
      const std::string key = s.moduleId == "horen" ? "hoeren" : s.moduleId;
      skills[key] = s.score ? nlohmann::json(*s.score) : nlohmann::json(nullptr);
    }
    out["skills"] = std::move(skills);
  }
  nlohmann::json attempts = nlohmann::json::array();
  for (const auto& a : data.attempts) {
    attempts.push_back({{"moduleId", a.moduleId},
                        {"teil", a.teilNumber},
                        {"score", a.score},
                        {"relativeTimeKey", a.relativeTimeKey},
                        {"mode", a.mode}});
  }
  out["attempts"] = std::move(attempts);
  out["attemptsTotal"] = data.attemptsTotal;
  out["attemptsBelowThreshold"] = data.attemptsBelowThreshold;
  const auto& s = data.sessionOfDay;
  out["sessionOfDay"] = {
      {"moduleId", s.moduleId}, {"teil", s.teilNumber},       {"durationMinutes", s.durationMinutes},
      {"mode", s.mode},         {"maxListens", s.maxListens}, {"weaknessPercent", s.weaknessPercent}};
  out["streakDays"] = data.streakDays;
  out["streakRecord"] = data.streakRecord;
  out["weekMinutesDone"] = data.weekMinutesDone;
  out["weekMinutesGoal"] = data.weekMinutesGoal;
  out["zarnThresholdPercent"] = data.passThresholdPercent;
  return out;
}

std::optional<nlohmann::json> HomeProgressLocalStorage::read() {
  try {
    auto v = readStoredJson(handle_.get(), kKey);
    if (!v || !v->is_object()) return std::nullopt;
    // Parsing and compacting again also checks the copy: whatever fromProgressMe rejects by
    // throwing ends up as no copy.
    return compact(HomeData::fromProgressMe(nlohmann::json(*v)));
  } catch (const std::exception&) {
    // A copy that no longer reads counts as none; the next good answer replaces it.
    log::swallowed("home", "reading the cached progress");
    return std::nullopt;
  }
}

// Errors stop here so that a failed store write cannot turn a good server answer into a failure in
// getHomeData.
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
  // Local copies keep client and storage alive across the waits, even if the repository is
  // released meanwhile.
  auto client = client_;
  auto storage = storage_;
  // An answer that arrives after the session ended (and its wipe) must not be cached for the
  // next learner.
  auto epoch = currentSessionEpoch();
  std::exception_ptr failure;
  try {
    auto res = co_await client->get("/api/progress/me");
    // Both null and {} count as failures, so they lead to the cached copy instead of overwriting
    // it with an empty dashboard.
    if (res.data.is_null() || (res.data.is_object() && res.data.empty())) {
      throw std::logic_error("Empty progress/me response");
    }
    if (!res.data.is_object()) throw http::BadAnswer("progress/me: expected a JSON object");
    // Read before it is stored: an unreadable answer never replaces a good copy. What the
    // dashboard shows is kept, and the answer itself is let go at once.
    const auto data = HomeData::fromProgressMe(res.data);
    res.data = nullptr;
    auto shown = HomeProgressLocalStorage::compact(data);
    // The throw lands in the catch below, where the epochs still differ, so the cache is skipped
    // and the caller gets SessionEndedError.
    if (epoch != currentSessionEpoch()) throw SessionEndedError();
    co_await storage->write(shown);
    co_return shown;
  } catch (...) {
    failure = std::current_exception();
  }
  // Only the session that made the request may see the cached copy; otherwise, or without a copy,
  // the original failure is rethrown.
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

// Answers at once from the local store, with no request. An answer that cannot be read is reported
// as none, so callers need only one check.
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
      // Read rather than watched, so a rebuilt service does not by itself trigger another request.
      auto service = ref.read(homeServiceProvider);
      co_return co_await service->getHomeData();
    },
    container::Options{"homeDataProvider"});

}  // namespace sorvani::app
