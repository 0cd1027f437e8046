#include "app/features/exams/domain/exams_service.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <unordered_map>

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

  // The catalogue so far, where each part's items stand in it (model test 1, 2) and the parts
  // whose history came in since it was composed: an arrival rebuilds its two items only.
  std::vector<ExamCatalogItem> shown;
  std::vector<std::vector<std::array<std::size_t, 2>>> place;
  std::vector<bool> composedListed;
  std::vector<std::pair<std::size_t, std::size_t>> arrived;

  // Expansion and order of the whole catalogue: modules in catalogue order, each by model test,
  // then part id as text, the list's order kept among equals.
  void compose() {
    shown.clear();
    place.assign(ids.size(), {});
    arrived.clear();
    composedListed = listed;
    for (std::size_t m = 0; m < ids.size(); ++m) {
      if (!listed[m]) continue;
      const auto& parts = types[m];
      std::vector<std::pair<int, std::size_t>> order;
      for (int mt : {1, 2})
        for (std::size_t k = 0; k < parts.size(); ++k) order.emplace_back(mt, k);
      std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : parts[a.second].id < parts[b.second].id;
      });
      try {
        std::vector<ExamCatalogItem> items;
        std::vector<std::array<std::size_t, 2>> at(parts.size());
        for (const auto& [mt, k] : order) {
          at[k][mt - 1] = shown.size() + items.size();
          items.push_back(examCatalogItemFromType(parts[k], attempts[m][k], mt, ids[m]));
        }
        shown.insert(shown.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
        place[m] = std::move(at);
      } catch (...) {
        log::swallowed("exams", "composing " + ids[m]);
      }
    }
  }
  // The catalogue with every history loaded so far.
  std::vector<ExamCatalogItem>& current() {
    if (composedListed != listed) {
      compose();
      return shown;
    }
    for (const auto& [m, k] : arrived) {
      if (k >= place[m].size()) continue;
      for (int mt : {1, 2})
        shown[place[m][k][mt - 1]] = examCatalogItemFromType(types[m][k], attempts[m][k], mt, ids[m]);
    }
    arrived.clear();
    return shown;
  }
  // The session ended, or the caller no longer wants this catalogue.
  bool halted() const { return *stopped || (abandoned && *abandoned); }
  // A newer load takes over the catalogue shown.
  void publish() {
    if (halted() || pending == 0 || *latest != generation) return;
    soFar->add(current());
  }
  void listDone() {
    if (--listing == 0) publish();
  }
  void historyArrived(std::size_t module, std::size_t part) {
    if (!composedListed.empty()) arrived.emplace_back(module, part);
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
      // A part named again in the list shares the history loaded for its first entry.
      std::unordered_map<std::string, std::size_t> firstOf;
      for (std::size_t k = 0; listed && k < types.size(); ++k) {
        if (load->halted()) break;
        auto [first, isNew] = firstOf.try_emplace(types[k].id, k);
        if (!isNew) {
          load->attempts[slot][k] = load->attempts[slot][first->second];
          load->historyArrived(slot, k);
          continue;
        }
        try {
          load->attempts[slot][k] = co_await loaders.attempts(types[k].id);
        } catch (...) {
          log::swallowed("exams", "loading the attempts of " + moduleId + " part " + types[k].id);
        }
        load->historyArrived(slot, k);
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
  co_return std::move(load->current());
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
