// Child of the crash test: works on the offline queue and an attempt store until it is
// killed, and reports on stdout, one line each:
//   "E <id>"  enqueued and on disk        "R <id>"  about to remove (may or may not happen)
//   "r <id>"  removed and on disk         "A <id>"  attempt appended and on disk
// Usage: queue_crash_child <run number>; the store is $XDG_DATA_HOME/sorvani/preferences.json.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/storage/offline_submit_queue.h"
#include "app/features/speaking/data/speaking_attempts_local_storage.h"
#include "app/features/writing/data/writing_attempts_local_storage.h"
#include "sorvani/async/run.h"
#include "sorvani/prefs/preference_store.h"

using namespace sorvani;
using namespace sorvani::app;

namespace {

void say(char what, const std::string& id) {
  std::string line = std::string(1, what) + " " + id + "\n";
  // Unbuffered: a line is out before the next step starts.
  if (::write(STDOUT_FILENO, line.data(), line.size()) < 0) _exit(3);
}

async::Task<void> work(std::string run) {
  OfflineSubmitQueue queue;
  SpeakingAttemptsLocalStorage attempts;
  int appended = 0;
  for (int n = 0;; ++n) {
    OfflineSubmitQueueItem item;
    item.attemptId = run + "-" + std::to_string(n);
    item.module = "speaking";
    item.endpoint = "/api/speaking/evaluate";
    item.body = {{"attemptId", item.attemptId}, {"padding", std::string(200, 'x')}};
    item.queuedAtIso = "2025-01-01T00:00:00.000Z";
    item.teilId = "1";
    co_await queue.enqueue(item);
    say('E', item.attemptId);

    auto queued = co_await queue.loadAll();
    if (n % 3 == 2 || queued.size() > 40) {
      auto victim = queued.front().attemptId;
      say('R', victim);
      co_await queue.removeByAttemptId(victim);
      say('r', victim);
    }
    if (n % 4 == 1 && appended < 3) {
      ExerciseAttempt a;
      a.id = item.attemptId;
      a.date = "2025-01-01T00:00:00.000Z";
      a.score = n % 101;
      co_await attempts.appendAttempt(a, "1");
      ++appended;
      say('A', a.id);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  async::runUntilDone(work(argv[1]), std::chrono::hours(1));
  return 0;
}
