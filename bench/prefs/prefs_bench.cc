// Preference store writes and container costs.
//   prefs_bench [--benchmark_filter=...]     (the store lives in $TMPDIR)
//
// Persist*: one change until it is durably on disk (flush), with stores of ~10 KB and
//   ~1 MB. The store encodes on the main loop and writes in GIO's worker pool.
// MainLoopTurnPerWrite: the main-loop turn that starts one write (encode + hand-off):
//   what a write blocks the UI for.
// SyncWrite: what a synchronous temp-file + fsync + rename on the main loop would block.
// ContainerRead / WatchedRebuild: a cached read; a state change that rebuilds one
//   watching provider and tells one listener.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "sorvani/async/run.h"
#include "sorvani/container/container.h"
#include "sorvani/prefs/preference_store.h"

namespace fs = std::filesystem;
using sorvani::prefs::PreferenceStore;

namespace {

fs::path scratch(const std::string& name) {
  auto dir = fs::temp_directory_path() / ("prefs-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  return dir / name;
}

// ~`bytes` of data in 1 KB string values.
void fill(PreferenceStore& s, std::size_t bytes) {
  const std::string value(1000, 'v');
  for (std::size_t i = 0; i * 1000 < bytes; ++i) s.setString("key" + std::to_string(i), value);
  sorvani::async::runUntilDone(s.flush());
}

nlohmann::json sample(std::size_t bytes) {
  nlohmann::json j = nlohmann::json::object();
  const std::string value(1000, 'v');
  for (std::size_t i = 0; i * 1000 < bytes; ++i) j["key" + std::to_string(i)] = value;
  return j;
}

void PersistOneChange(benchmark::State& state) {
  auto path = scratch("persist-" + std::to_string(state.range(0)) + ".json");
  PreferenceStore s(path);
  fill(s, static_cast<std::size_t>(state.range(0)));
  std::int64_t n = 0;
  for (auto _ : state) {
    s.setInt("counter", ++n);
    sorvani::async::runUntilDone(s.flush());
  }
  state.SetLabel(std::to_string(fs::file_size(path) / 1024) + " KB file");
}
BENCHMARK(PersistOneChange)->Arg(10 * 1000)->Arg(1000 * 1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The main-loop turn that starts a write (encode + hand-off), timed alone.
void MainLoopTurnPerWrite(benchmark::State& state) {
  auto path = scratch("turn-" + std::to_string(state.range(0)) + ".json");
  PreferenceStore s(path);
  fill(s, static_cast<std::size_t>(state.range(0)));
  std::int64_t n = 0;
  for (auto _ : state) {
    s.setInt("counter", ++n);
    auto t0 = std::chrono::steady_clock::now();
    g_main_context_iteration(nullptr, FALSE);
    auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    sorvani::async::runUntilDone(s.flush());
  }
}
BENCHMARK(MainLoopTurnPerWrite)->Arg(10 * 1000)->Arg(1000 * 1000)->Unit(benchmark::kMicrosecond)->UseManualTime();

void SyncWrite(benchmark::State& state) {
  auto path = scratch("sync-" + std::to_string(state.range(0)) + ".json");
  auto tmp = path.string() + ".tmp";
  auto j = sample(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto bytes = j.dump();
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) state.SkipWithError("write");
    ::fsync(fd);
    ::close(fd);
    ::rename(tmp.c_str(), path.c_str());
  }
}
BENCHMARK(SyncWrite)->Arg(10 * 1000)->Arg(1000 * 1000)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace c = sorvani::container;
inline const auto sourceProvider = c::StateProvider<int>([](const c::Ref&) { return 0; });
inline const auto derivedProvider =
    c::Provider<std::string>([](c::Ref& ref) { return "value " + std::to_string(ref.watch(sourceProvider)); });

void ContainerRead(benchmark::State& state) {
  c::Container ct;
  ct.read(derivedProvider);
  for (auto _ : state) benchmark::DoNotOptimize(ct.read(derivedProvider));
}
BENCHMARK(ContainerRead);

void WatchedRebuild(benchmark::State& state) {
  c::Container ct;
  std::size_t seen = 0;
  auto sub = ct.listen(derivedProvider, [&](auto*, const std::string& v) { seen += v.size(); });
  auto& source = ct.read(sourceProvider.notifier());
  int n = 0;
  for (auto _ : state) source.set(++n);
  benchmark::DoNotOptimize(seen);
}
BENCHMARK(WatchedRebuild);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(fs::temp_directory_path() / ("prefs-bench-" + std::to_string(getpid())));
}
