#pragma once
// The exams catalogue has no endpoint of its own: ExamsService composes it from the module
// services' part lists and attempt histories, which the root hands over as loaders (a
// feature never reaches another feature directly).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/features/exams/domain/exam_catalog.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/task.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

struct ExamsModuleLoaders {
  // The module's parts. A failure leaves the module out of the catalogue.
  std::function<async::Task<std::vector<ExerciseType>>()> types;
  // One part's attempts. A failure counts as no attempts.
  std::function<async::Task<std::vector<ExerciseAttempt>>(std::string teilId)> attempts;
  // Functions do not compare: a rebuilt table is always a new one.
  bool operator==(const ExamsModuleLoaders&) const { return false; }
};

// Catalogue module id -> its loaders. A module without both loaders gives no items.
using ExamsLoaderTable = std::map<std::string, ExamsModuleLoaders>;

class ExamsService {
 public:
  explicit ExamsService(ExamsLoaderTable loaders);
  ~ExamsService();

  // The five modules load at the same time; within one module the parts' attempts load one
  // after the other. Fails only on an unexpected error.
  async::Task<std::vector<ExamCatalogItem>> getCatalog();

  // Loads under way make no further requests and give no items (the session ended).
  void stop();
  bool stopped() const { return *stopped_; }

  // Kept by the service for its life: the session's end stops it.
  void keep(async::Subscription sub) { subs_.push_back(std::move(sub)); }

 private:
  ExamsLoaderTable loaders_;
  std::shared_ptr<bool> stopped_ = std::make_shared<bool>(false);
  std::vector<async::Subscription> subs_;
};

// The root fills this with the module services (default: no module, an empty catalogue).
extern const container::Provider<ExamsLoaderTable> examsLoaderTableProvider;
// Rebuilt with the loader table; stops itself when the session ends.
extern const container::Provider<std::shared_ptr<ExamsService>> examsServiceProvider;
extern const container::FutureProvider<std::vector<ExamCatalogItem>> examsCatalogProvider;

// The session is over: running catalogue loads stop, the list is dropped.
void examsSessionChanged(container::Container& c);

}  // namespace sorvani::app
