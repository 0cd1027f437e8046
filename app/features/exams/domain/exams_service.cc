#include "app/features/exams/domain/exams_service.h"

#include "app/models/logging/log.h"
#include "app/storage/session/session_events.h"
#include "sorvani/async/completer.h"

namespace sorvani::app {

namespace {

struct CatalogLoad {
  std::vector<std::vector<ExamCatalogItem>> perModule;
  int pending = 0;
  async::Completer<void> done;
};

async::Task<void> loadModule(ExamsModuleLoaders loaders, std::string moduleId, std::shared_ptr<bool> stopped,
                             std::shared_ptr<CatalogLoad> load, std::size_t slot) {
  std::vector<ExamCatalogItem> items;
  try {
    if (loaders.types && loaders.attempts && !*stopped) {
      std::vector<ExerciseType> types;
      bool listed = true;
      try {
        types = co_await loaders.types();
      } catch (...) {
        log::swallowed("exams", "loading the part list of " + moduleId);
        listed = false;
      }
      std::vector<std::vector<ExerciseAttempt>> attempts;
      for (const auto& teil : types) {
        if (*stopped) break;
        try {
          attempts.push_back(co_await loaders.attempts(teil.id));
        } catch (...) {
          log::swallowed("exams", "loading the attempts of " + moduleId + " part " + teil.id);
          attempts.emplace_back();
        }
      }
      if (listed && !*stopped) items = expandModuleTypesAcrossModelltests(types, attempts, moduleId);
    }
  } catch (...) {
    log::swallowed("exams", "composing " + moduleId);
    items.clear();
  }
  load->perModule[slot] = std::move(items);
  if (--load->pending == 0) load->done.complete();
}

}  // namespace

ExamsService::ExamsService(ExamsLoaderTable loaders) : loaders_(std::move(loaders)) {}

ExamsService::~ExamsService() { *stopped_ = true; }

void ExamsService::stop() { *stopped_ = true; }

async::Task<std::vector<ExamCatalogItem>> ExamsService::getCatalog() {
  const auto& ids = examCatalogModuleIds();
  auto load = std::make_shared<CatalogLoad>();
  load->perModule.resize(ids.size());
  load->pending = static_cast<int>(ids.size());
  // Copies: the loads may outlive a service that is replaced meanwhile.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    auto it = loaders_.find(ids[i]);
    ExamsModuleLoaders l = it == loaders_.end() ? ExamsModuleLoaders{} : it->second;
    async::spawn(loadModule(std::move(l), ids[i], stopped_, load, i), "exams catalogue module");
  }
  co_await load->done.wait();
  std::vector<ExamCatalogItem> all;
  for (auto& part : load->perModule) all.insert(all.end(), part.begin(), part.end());
  co_return orderExamCatalogItems(all);
}

const container::Provider<ExamsLoaderTable> examsLoaderTableProvider([](container::Ref&) { return ExamsLoaderTable{}; },
                                                                     container::Options{"examsLoaderTableProvider"});

const container::Provider<std::shared_ptr<ExamsService>> examsServiceProvider(
    [](container::Ref& ref) {
      auto service = std::make_shared<ExamsService>(ref.watch(examsLoaderTableProvider));
      std::weak_ptr<ExamsService> weak = service;
      service->keep(ref.read(sessionEventsProvider)->subscribe([weak](const SessionEvent& e) {
        if (e.kind != SessionEventKind::ended) return;
        if (auto s = weak.lock()) s->stop();
      }));
      return service;
    },
    container::Options{"examsServiceProvider"});

const container::FutureProvider<std::vector<ExamCatalogItem>> examsCatalogProvider(
    [](container::Ref& ref) -> async::Task<std::vector<ExamCatalogItem>> {
      auto service = ref.read(examsServiceProvider);
      co_return co_await service->getCatalog();
    },
    container::Options{"examsCatalogProvider"});

void examsSessionChanged(container::Container& c) {
  // A stopped service stays stopped: the next session gets a new one.
  c.read(examsServiceProvider)->stop();
  c.invalidate(examsServiceProvider);
  c.invalidate(examsCatalogProvider);
}

}  // namespace sorvani::app
