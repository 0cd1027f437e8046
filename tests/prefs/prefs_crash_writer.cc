// Changes a preference store in a loop until killed. Each round sets every key "k<i>" and
// the counter "n" to the round number together, so a file from one round has all keys
// at that round. After every third round it waits for flush() and prints the round:
// from then on the file must hold that round or a later one.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "sorvani/async/run.h"
#include "sorvani/async/timer.h"
#include "sorvani/prefs/preference_store.h"

using sorvani::prefs::PreferenceStore;

namespace {
sorvani::async::Task<void> loop(PreferenceStore& store, int keys, std::size_t padding) {
  const std::string pad(padding, 'x');
  for (std::int64_t round = store.getInt("n").value_or(0) + 1;; ++round) {
    const std::string value = std::to_string(round) + ":" + pad;
    for (int k = 0; k < keys; ++k) store.setString("k" + std::to_string(k), value);
    store.setInt("n", round);
    if (round % 3 == 0) {
      co_await store.flush();
      std::printf("%lld\n", static_cast<long long>(round));
      std::fflush(stdout);
    } else {
      co_await sorvani::async::yieldToLoop();
    }
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <file> [keys] [padding]\n", argv[0]);
    return 2;
  }
  PreferenceStore store(argv[1]);
  int keys = argc > 2 ? std::stoi(argv[2]) : 8;
  std::size_t padding = argc > 3 ? std::stoul(argv[3]) : 4096;
  sorvani::async::runUntilDone(loop(store, keys, padding), std::chrono::hours(1));
}
