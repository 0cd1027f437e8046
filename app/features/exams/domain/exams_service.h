#pragma once
// The exams catalogue has no endpoint of its own: ExamsService composes it from the module
// services' part lists and attempt histories, which the root hands over as loaders (a
// feature never reaches another feature directly).

#include <cstdint>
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
  // after the other. Gives the complete catalogue; fails only on an unexpected error.
  // Meanwhile, once every part list is in, catalogSoFar() gets the catalogue with the
  // histories loaded by then, and again as more arrive (at most four times a second), so
  // that the rows need not wait for thousands of histories. Once `*abandoned` is true the
  // load asks for nothing more and gives no items, as after stop().
  async::Task<std::vector<ExamCatalogItem>> getCatalog(std::shared_ptr<const bool> abandoned = nullptr);
  // The latest getCatalog call's catalogues so far (an older call's go nowhere).
  async::StreamController<std::vector<ExamCatalogItem>>& catalogSoFar() { return *soFar_; }

  // Loads under way make no further requests and give no items (the session ended).
  void stop();
  bool stopped() const { return *stopped_; }

  // Kept by the service for its life: the session's end stops it.
  void keep(async::Subscription sub) { subs_.push_back(std::move(sub)); }

 private:
  ExamsLoaderTable loaders_;
  std::shared_ptr<bool> stopped_ = std::make_shared<bool>(false);
  std::shared_ptr<std::uint64_t> latest_ = std::make_shared<std::uint64_t>(0);
  std::shared_ptr<async::StreamController<std::vector<ExamCatalogItem>>> soFar_ =
      std::make_shared<async::StreamController<std::vector<ExamCatalogItem>>>();
  std::vector<async::Subscription> subs_;
};

// The root fills this with the module services (default: no module, an empty catalogue).
extern const container::Provider<ExamsLoaderTable> examsLoaderTableProvider;
// Rebuilt with the loader table; stops itself when the session ends.
extern const container::Provider<std::shared_ptr<ExamsService>> examsServiceProvider;
// The complete catalogue.
extern const container::FutureProvider<std::vector<ExamCatalogItem>> examsCatalogProvider;
// The catalogue while examsCatalogProvider loads: its parts as soon as every part list is in,
// their histories filled in as they arrive. Loading until the first one.
extern const container::StreamProvider<std::vector<ExamCatalogItem>> examsCatalogSoFarProvider;

// The session is over: running catalogue loads stop, the list is dropped.
void examsSessionChanged(container::Container& c);

}  // namespace sorvani::app
