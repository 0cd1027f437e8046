#pragma once
// The learner's progress for the home dashboard: "/api/progress/me" with the last good
// answer kept for when the back end cannot be reached, and homeDataProvider, which the
// modules invalidate after they have saved an attempt.

#include <cstddef>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/storage/store_support.h"
#include "app/models/home_data.h"
#include "sorvani/async/task.h"
#include "sorvani/container/container.h"
#include "sorvani/http/client.h"

namespace sorvani::app {

// The cached answer: not split by practice bucket, never expires, removed by the session wipe.
// It keeps what the dashboard shows, every row of it, not the fields that nothing reads.
class HomeProgressLocalStorage {
 public:
  static constexpr const char* kKey = "zarn_progress_me_cache_v1";
  explicit HomeProgressLocalStorage(prefs::PreferenceStore* store = nullptr) : handle_(store) {}

  // What the dashboard shows of `data`, as an answer of the same shape: every figure, the
  // session of the day and every attempt, texts as they stand. Reads back to `data`.
  static nlohmann::json compact(const HomeData& data);
  // The stored answer in its compact form; none for anything missing, unreadable or not an
  // object (a copy stored whole by an earlier version is compacted as it is read). Never throws.
  std::optional<nlohmann::json> read();
  // Stores the object's text; every error is swallowed.
  async::Task<void> write(nlohmann::json answer);

 private:
  PreferenceHandle handle_;
};

class HomeRepository {
 public:
  virtual ~HomeRepository() = default;
  // The answer object as it reads after a JSON round trip.
  virtual async::Task<nlohmann::json> getHomeData() = 0;
  // The last good answer without asking the server; none without one.
  virtual std::optional<nlohmann::json> cachedHomeData() = 0;
};

// Asks the server; an answer that reads as progress replaces the cached copy. On any failure
// (transport, status, empty or unreadable answer) the cached copy answers, else the failure
// goes on.
class HomeRepositoryImpl : public HomeRepository {
 public:
  HomeRepositoryImpl(std::shared_ptr<http::HttpClient> client, std::shared_ptr<HomeProgressLocalStorage> storage);
  async::Task<nlohmann::json> getHomeData() override;
  std::optional<nlohmann::json> cachedHomeData() override;

 private:
  std::shared_ptr<http::HttpClient> client_;
  std::shared_ptr<HomeProgressLocalStorage> storage_;
};

class HomeService {
 public:
  explicit HomeService(std::shared_ptr<HomeRepository> repository) : repository_(std::move(repository)) {}
  async::Task<HomeData> getHomeData();
  // The cached copy read as HomeData; none without a readable one. Never throws.
  std::optional<HomeData> cachedHomeData();

 private:
  std::shared_ptr<HomeRepository> repository_;
};

extern const container::Provider<std::shared_ptr<HomeRepository>> homeRepositoryProvider;
extern const container::Provider<std::shared_ptr<HomeService>> homeServiceProvider;
// Computed on first watch and kept for the container's life; recomputed only when invalidated.
extern const container::FutureProvider<HomeData> homeDataProvider;

}  // namespace sorvani::app
