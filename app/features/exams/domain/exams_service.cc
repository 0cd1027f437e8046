#include "app/features/exams/domain/exams_service.h"

#include "app/models/logging/log.h"
#include "app/storage/session/session_events.h"
#include "sorvani/async/completer.h"
#include "sorvani/async/timer.h"

namespace sorvani::app {

namespace {

// Histories that arrive while the rows are shown reach them at most this often.
constexpr std::chrono::milliseconds kSoFarEvery{250};

// One getCatalog call: every module's part list and its parts' histories as they arrive.
struct CatalogLoad {
  std::vector<std::string> ids;
  std::vector<std::vector<ExerciseType>> types;
  std::vector<std::vector<std::vector<ExerciseAttempt>>> attempts;
  std::vector<bool> listed;
  int listing = 0;
  int pending = 0;
  async::Completer<void> done;
  std::shared_ptr<bool> stopped;
  std::shared_ptr<const bool> abandoned;
  std::shared_ptr<std::uint64_t> latest;
  std::uint64_t generation = 0;
  std::shared_ptr<async::StreamController<std::vector<ExamCatalogItem>>> soFar;
  async::Timer batch;

  std::vector<ExamCatalogItem> compose() const {
    std::vector<ExamCatalogItem> all;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (!listed[i]) continue;
      try {
        auto items = expandModuleTypesAcrossModelltests(types[i], attempts[i], ids[i]);
        all.insert(all.end(), items.begin(), items.end());
      } catch (...) {
        log::swallowed("exams", "composing " + ids[i]);
      }
    }
    return orderExamCatalogItems(all);
  }
  // The session ended, or the caller no longer wants this catalogue.
  bool halted() const { return *stopped || (abandoned && *abandoned); }
  // A newer load takes over the catalogue shown.
  void publish() {
    if (halted() || pending == 0 || *latest != generation) return;
    soFar->add(compose());
  }
  void listDone() {
    if (--listing == 0) publish();
  }
  void historyArrived() {
    if (listing > 0 || batch.active()) return;
    batch.once(kSoFarEvery, [this] { publish(); });
  }
};

async::Task<void> loadModule(ExamsModuleLoaders loaders, std::shared_ptr<CatalogLoad> load, std::size_t slot) {
  const std::string& moduleId = load->ids[slot];
  bool listed = false;
  bool counted = false;
  try {
    if (loaders.types && loaders.attempts && !load->halted()) {
      listed = true;
      try {
        load->types[slot] = co_await loaders.types();
      } catch (...) {
        log::swallowed("exams", "loading the part list of " + moduleId);
        listed = false;
      }
      const auto& types = load->types[slot];
      // Shown with no history first; each part's history fills in as it arrives.
      load->attempts[slot].assign(listed ? types.size() : 0, {});
      load->listed[slot] = listed && !load->halted();
      counted = true;
      load->listDone();
      for (std::size_t k = 0; listed && k < types.size(); ++k) {
        if (load->halted()) break;
        try {
          load->attempts[slot][k] = co_await loaders.attempts(types[k].id);
        } catch (...) {
          log::swallowed("exams", "loading the attempts of " + moduleId + " part " + types[k].id);
        }
        load->historyArrived();
      }
    }
  } catch (...) {
    log::swallowed("exams", "loading " + moduleId);
    listed = false;
  }
  if (!counted) load->listDone();
  load->listed[slot] = listed && !load->halted();
  if (--load->pending == 0) {
    load->batch.cancel();
    load->done.complete();
  }
}

}  // namespace

ExamsService::ExamsService(ExamsLoaderTable loaders) : loaders_(std::move(loaders)) {}

ExamsService::~ExamsService() { *stopped_ = true; }

void ExamsService::stop() { *stopped_ = true; }

async::Task<std::vector<ExamCatalogItem>> ExamsService::getCatalog(std::shared_ptr<const bool> abandoned) {
  const auto& ids = examCatalogModuleIds();
  auto load = std::make_shared<CatalogLoad>();
  load->ids = ids;
  load->types.resize(ids.size());
  load->attempts.resize(ids.size());
  load->listed.assign(ids.size(), false);
  load->listing = load->pending = static_cast<int>(ids.size());
  load->stopped = stopped_;
  load->abandoned = std::move(abandoned);
  load->latest = latest_;
  load->generation = ++*latest_;
  load->soFar = soFar_;
  // Copies: the loads may outlive a service that is replaced meanwhile.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    auto it = loaders_.find(ids[i]);
    ExamsModuleLoaders l = it == loaders_.end() ? ExamsModuleLoaders{} : it->second;
    async::spawn(loadModule(std::move(l), load, i), "exams catalogue module");
  }
  co_await load->done.wait();
  co_return load->compose();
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

const container::StreamProvider<std::vector<ExamCatalogItem>> examsCatalogSoFarProvider(
    [](container::Ref& ref) {
      using Catalog = container::Stream<std::vector<ExamCatalogItem>>;
      auto service = ref.watch(examsServiceProvider);
      return Catalog([service](Catalog::OnData onData, Catalog::OnError) {
        return service->catalogSoFar().listen(
            [onData = std::move(onData)](const std::vector<ExamCatalogItem>& v) { onData(v); });
      });
    },
    container::Options{"examsCatalogSoFarProvider"});

const container::FutureProvider<std::vector<ExamCatalogItem>> examsCatalogProvider(
    [](container::Ref& ref) -> async::Task<std::vector<ExamCatalogItem>> {
      auto service = ref.read(examsServiceProvider);
      // A refresh replaces this load: it asks for no further history.
      auto abandoned = std::make_shared<bool>(false);
      ref.onDispose([abandoned] { *abandoned = true; });
      co_return co_await service->getCatalog(abandoned);
    },
    container::Options{"examsCatalogProvider"});

void examsSessionChanged(container::Container& c) {
  // A stopped service stays stopped: the next session gets a new one.
  c.read(examsServiceProvider)->stop();
  c.invalidate(examsServiceProvider);
  c.invalidate(examsCatalogProvider);
}

}  // namespace sorvani::app
