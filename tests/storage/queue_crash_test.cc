// A child process enqueues, removes and appends attempts and is killed with SIGKILL at a
// random moment, several hundred times over the same store. After every kill each stored
// value still decodes, and every enqueue the child acknowledged (after its write reached
// the disk) is still queued unless the child had started to remove it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/storage/offline_submit_queue.h"
#include "support/time_scale.h"
#include "app/features/speaking/data/speaking_attempts_local_storage.h"
#include "app/features/writing/data/writing_attempts_local_storage.h"
#include "sorvani/prefs/preference_store.h"

namespace sorvani::app::testing {
namespace {

namespace fs = std::filesystem;

// Runs the child for about `lifeMs` from its first acknowledged write, then kills it; returns
// everything it printed. Counting from the first output keeps a loaded machine's slow process
// start from eating the life, so the kills still land among the writes.
std::string runAndKill(const std::string& run, int lifeMs) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    execl(SORVANI_CRASH_CHILD, SORVANI_CRASH_CHILD, run.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[4096];
  // Until the first output the deadline is a generous start-up limit.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool started = false;
  bool killed = false;
  for (;;) {
    int wait = 0;
    if (!killed) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        kill(pid, SIGKILL);
        killed = true;
      } else {
        wait = static_cast<int>(left.count());
      }
    }
    pollfd p{out[0], POLLIN, 0};
    int r = poll(&p, 1, killed ? -1 : wait);
    if (r > 0) {
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;  // EOF: the child is gone
      text.append(buf, static_cast<std::size_t>(n));
      if (!started) {
        started = true;
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lifeMs);
      }
    }
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended by itself: " << status;
  return text;
}

TEST(QueueCrash, AcknowledgedWritesSurviveSigkill) {
  char tmpl[] = "/tmp/sorvani-crash-XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  setenv("XDG_DATA_HOME", dir.c_str(), 1);
  const fs::path file = dir / "sorvani" / "preferences.json";

  const unsigned seed = std::random_device{}();
  std::mt19937 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  const int scale = sorvani::testing::timeScale();
  std::uniform_int_distribution<int> life(10 * scale, 150 * scale);

  std::set<std::string> mustBeQueued, mustBeGone, mustBeStored;
  int acknowledged = 0;
  const auto started = std::chrono::steady_clock::now();
  int runs = 0;
  for (; runs < 250; ++runs) {
    // Keep well under a minute on a slow machine.
    if (std::chrono::steady_clock::now() - started > std::chrono::seconds(45 * std::min(scale, 2)) &&
        runs >= 150 / scale)
      break;
    std::istringstream lines(runAndKill("run" + std::to_string(runs), life(rng)));
    std::string line;
    while (std::getline(lines, line)) {
      if (line.size() < 3) continue;  // a line cut by the kill
      const char what = line[0];
      const std::string id = line.substr(2);
      if (what == 'E') {
        mustBeQueued.insert(id);
        ++acknowledged;
      } else if (what == 'R') {
        mustBeQueued.erase(id);  // its removal may or may not have reached the disk
      } else if (what == 'r') {
        mustBeGone.insert(id);
      } else if (what == 'A') {
        mustBeStored.insert(id);
      }
    }

    if (!fs::exists(file)) {
      ASSERT_EQ(acknowledged, 0);
      continue;
    }
    prefs::PreferenceStore store(file);
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
      ASSERT_EQ(entry.path().filename().string().find(".corrupt"), std::string::npos)
          << "the store file was unreadable after run " << runs;
    }
    // Every stored value decodes, without skipping anything.
    const auto queueText = store.getString(OfflineSubmitQueue::kKey);
    if (!queueText) {
      ASSERT_EQ(acknowledged, 0);
      continue;
    }
    auto raw = StoreJson::parse(*queueText);
    auto items = OfflineSubmitQueue(&store).loadNow();
    ASSERT_EQ(items.size(), raw.size());
    std::set<std::string> queued;
    for (auto& i : items) queued.insert(i.attemptId);
    for (const auto& id : mustBeQueued) ASSERT_TRUE(queued.count(id)) << id << " lost after run " << runs;
    for (const auto& id : mustBeGone) ASSERT_FALSE(queued.count(id)) << id << " came back after run " << runs;

    if (auto attemptsText = store.getString(SpeakingAttemptsLocalStorage::kBaseKey)) {
      auto value = StoreJson::parse(*attemptsText);
      std::set<std::string> stored;
      for (auto& r : value["1"]) stored.insert(ExerciseAttempt::fromJson(r).id);
      for (const auto& id : mustBeStored) ASSERT_TRUE(stored.count(id)) << id << " lost after run " << runs;
    } else {
      ASSERT_TRUE(mustBeStored.empty());
    }
  }
  EXPECT_GE(runs, 150 / scale);  // the same floor as the time limit above
  RecordProperty("acknowledged", acknowledged);
  EXPECT_GT(acknowledged, runs);  // most kills land after some acknowledged writes
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace sorvani::app::testing
