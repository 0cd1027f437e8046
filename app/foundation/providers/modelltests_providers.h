#pragma once
// The model test of the week: the REST call with its cache fallback, and the number every
// practice module reads (activeTrainingModelltestNumberProvider).

#include <memory>

#include "app/storage/catalogue_local_storage.h"
#include "app/models/modelltest_of_the_week.h"
#include "sorvani/async/task.h"
#include "sorvani/container/container.h"
#include "sorvani/http/client.h"

namespace sorvani::app {

class ModelltestsRepository {
 public:
  virtual ~ModelltestsRepository() = default;
  virtual async::Task<ModelltestOfTheWeek> getOfTheWeek() = 0;
};

// Asks the server; only an answer that reads as a week replaces the cached copy. On any
// failure the cached week answers, else the failure goes on.
class ModelltestsRepositoryImpl : public ModelltestsRepository {
 public:
  ModelltestsRepositoryImpl(std::shared_ptr<http::HttpClient> client,
                            std::shared_ptr<ModelltestsLocalStorage<ModelltestOfTheWeek>> storage);
  async::Task<ModelltestOfTheWeek> getOfTheWeek() override;

 private:
  std::shared_ptr<http::HttpClient> client_;
  std::shared_ptr<ModelltestsLocalStorage<ModelltestOfTheWeek>> storage_;
};

class ModelltestsService {
 public:
  explicit ModelltestsService(std::shared_ptr<ModelltestsRepository> repository) : repository_(std::move(repository)) {}
  async::Task<ModelltestOfTheWeek> getOfTheWeek() { return repository_->getOfTheWeek(); }

 private:
  std::shared_ptr<ModelltestsRepository> repository_;
};

extern const container::Provider<std::shared_ptr<ModelltestsRepository>> modelltestsRepositoryProvider;
extern const container::Provider<std::shared_ptr<ModelltestsService>> modelltestsServiceProvider;
// Fetched on first read and held for the container's life; recomputed only when invalidated.
extern const container::FutureProvider<ModelltestOfTheWeek> modelltestOfTheWeekProvider;
// The week's number; fails with the week's error (there is no fallback number).
extern const container::FutureProvider<int> activeTrainingModelltestNumberProvider;

// A module's retry: a week that could not be had is asked for again (the readers that
// watch the number reload with it); a week that was had is kept.
void retryFailedModelltestOfTheWeek(container::Container& container);

}  // namespace sorvani::app
