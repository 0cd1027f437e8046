// Kills a process that changes the store with SIGKILL at random moments, many times, and
// checks after each kill that the file decodes and holds one whole round no older than
// the last one the writer saw flushed.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/time_scale.h"

namespace fs = std::filesystem;

namespace {

struct Child {
  pid_t pid;
  int out;
};

Child start(const fs::path& file) {
  int fds[2];
  EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    execl(PREFS_CRASH_WRITER, PREFS_CRASH_WRITER, file.c_str(), "8", "4096", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  return {pid, fds[0]};
}

// Reads acknowledged rounds for up to `ms`; returns the last one seen (or `last`).
long long drain(int fd, int ms, long long last) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  std::string buf;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) break;
    char chunk[512];
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    buf.append(chunk, static_cast<std::size_t>(n));
    std::size_t nl;
    while ((nl = buf.find('\n')) != std::string::npos) {
      if (nl > 0) last = std::stoll(buf.substr(0, nl));
      buf.erase(0, nl + 1);
    }
  }
  return last;
}

TEST(PrefsCrashTest, AKilledWriterNeverLeavesATornOrOlderFile) {
  auto dir = fs::temp_directory_path() / ("prefs-crash-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto file = dir / "preferences.json";

  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> wait(0, 30 * sorvani::testing::timeScale());
  long long floor = 0;  // the file must never go below this round
  const int kills = 300;
  int advanced = 0;
  for (int kill_no = 0; kill_no < kills; ++kill_no) {
    auto child = start(file);
    long long acked = drain(child.out, wait(rng), floor);
    kill(child.pid, SIGKILL);
    int status = 0;
    waitpid(child.pid, &status, 0);
    acked = drain(child.out, 0, acked);  // acks written just before the kill
    close(child.out);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer exited on its own, status " << status;

    if (!fs::exists(file)) {
      ASSERT_EQ(floor, 0) << "the file vanished after round " << floor;
      continue;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    auto j = nlohmann::json::parse(ss.str(), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << "torn file after kill " << kill_no << ": " << ss.str().size() << " bytes";
    ASSERT_TRUE(j.is_object());
    long long round = j.at("n").get<long long>();
    ASSERT_GE(round, acked) << "a flushed round was lost";
    ASSERT_GE(round, floor) << "the file went back in time";
    for (int k = 0; k < 8; ++k) {
      auto v = j.at("k" + std::to_string(k)).get<std::string>();
      ASSERT_EQ(v.substr(0, v.find(':')), std::to_string(round)) << "key k" << k << " from another round";
      ASSERT_EQ(v.size(), std::to_string(round).size() + 1 + 4096);
    }
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    if (round > floor) ++advanced;
    floor = round;
  }
  // How many runs got a write out before their kill (informational).
  std::printf("%d of %d killed runs had advanced the file\n", advanced, kills);
  for (auto& e : fs::directory_iterator(dir))
    EXPECT_TRUE(e.path().filename().string().rfind("preferences.json", 0) == 0) << e.path();
  fs::remove_all(dir);
}

}  // namespace
