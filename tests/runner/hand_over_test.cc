// The hand-over socket of the data folder's holder, in-process: what it takes from a later
// start and what it refuses (it listens to anything of this user that connects).
#include <glib.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "instance_lock.h"
#include "sorvani/async/run.h"

using namespace std::chrono_literals;
using sorvani::runner::HandOver;
using sorvani::runner::InstanceLock;

namespace {

// Ends every part with a NUL, the last one too: {"a", ""} becomes the three bytes 'a', NUL, NUL.
// An empty part is thus still a field.
std::string fields(std::initializer_list<std::string> parts) {
  std::string out;
  for (const auto& p : parts) out.append(p).push_back('\0');
  return out;
}

TEST(HandOverTest, WhatArrivesIsReadDefensively) {
  const std::string magic = "sorvani-hand-over/1";
  struct Case {
    const char* what;
    std::string bytes;
    bool taken;
    std::vector<std::string> arguments;
    std::string startupId;
  };
  // The wire form is the magic, the startup id, then the arguments, each ended by a NUL. A broken
  // frame is refused whole, while a bad startup id or argument inside a sound frame is dropped and
  // the rest is taken.
  const std::vector<Case> cases = {
      {"as sent",
       InstanceLock::encode({{"--x", "zarn://verify-email?token=1"}, "openbox-1_TIME42"}),
       true,
       {"--x", "zarn://verify-email?token=1"},
       "openbox-1_TIME42"},
      {"no arguments", fields({magic, ""}), true, {}, ""},
      {"nothing", "", false, {}, ""},
      {"not ended", fields({magic, ""}) + "zarn://x", false, {}, ""},
      {"another protocol", fields({"sorvani-hand-over/2", "", "zarn://x"}), false, {}, ""},
      {"no startup id field", fields({magic}), false, {}, ""},
      {"a startup id with a space or a control is dropped",
       fields({magic, "id 1\n", "zarn://x"}),
       true,
       {"zarn://x"},
       ""},
      {"an argument that is not UTF-8 is dropped",
       fields({magic, "", "zarn://\xff", "zarn://y"}),
       true,
       {"zarn://y"},
       ""},
  };
  for (const auto& c : cases) {
    // A fresh target for each case, so nothing decoded earlier can pass for a result.
    HandOver h;
    EXPECT_EQ(InstanceLock::decode(c.bytes, h), c.taken) << c.what;
    // After a refusal the test asks nothing of what `h` holds.
    if (!c.taken) continue;
    EXPECT_EQ(h.arguments, c.arguments) << c.what;
    EXPECT_EQ(h.startupId, c.startupId) << c.what;
  }
  // More arguments than any start has.
  std::string many = fields({magic, ""});
  // The frame itself is well formed, so the count of 300 is what gets it refused; the arguments
  // are not cut down to a limit.
  for (int i = 0; i < 300; ++i) many += fields({"a"});
  HandOver h;
  EXPECT_FALSE(InstanceLock::decode(many, h));
}

class HolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_autofree gchar* dir = g_dir_make_tmp("hand-over-XXXXXX", nullptr);
    // The folder sits one level below the temporary one, which is why TearDown removes its parent.
    folder_ = std::filesystem::path(dir) / "sorvani";
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_.parent_path()); }

  // Connects to the holder, sends `bytes` (closing its side unless `keepOpen`) and returns
  // what it answers.
  std::string send(const std::string& bytes, bool keepOpen = false, int* openFd = nullptr) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const auto path = sorvani::runner::handOverSocketPath(folder_);
    // Cuts off a path that is too long and always ends it with a NUL.
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd);
      // Differs from the empty answer of a refusal, so a holder that is not listening cannot pass
      // for one that refused.
      return "(no connection)";
    }
    // Each recv gives up after 10 s, so a client facing a silent holder returns before the 20 s in
    // `serveWhile` are over.
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    for (std::size_t off = 0; off < bytes.size();) {
      // One call may take just part of the bytes, hence the offset. MSG_NOSIGNAL turns a write to
      // a closed peer into an error; the SIGPIPE would end the whole test process.
      const ssize_t n = ::send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
      if (n <= 0) break;  // the holder closed on us
      off += static_cast<std::size_t>(n);
    }
    // The caller now owns the descriptor and closes it; `openFd` must not be null here.
    if (keepOpen) {
      *openFd = fd;
      return {};
    }
    ::shutdown(fd, SHUT_WR);
    std::string answer;
    char buf[64];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return answer;
  }

  // Runs `client` on a thread while the main loop serves.
  std::string serveWhile(const std::function<std::string()>& client) {
    // The client blocks on its socket while the holder needs the main loop, so they cannot share a
    // thread. `answer` is written before `done` is set and read after the join, so it needs no
    // lock.
    std::atomic<bool> done = false;
    std::string answer;
    std::thread t([&] {
      answer = client();
      done = true;
    });
    sorvani::async::runUntil([&] { return done.load(); }, 20s);
    // Needed after a timeout too: destroying a thread that was not joined ends the process.
    t.join();
    return answer;
  }

  std::filesystem::path folder_;
};

TEST_F(HolderTest, TakesWholeHandOversOnlyAndAnIdleOrHostilePeerBlocksNoOne) {
  std::vector<HandOver> taken;
  // The callback refers to `taken`, which is declared first and so outlives the holder.
  auto holder = InstanceLock::serve(folder_, [&](HandOver h) { taken.push_back(std::move(h)); });
  ASSERT_TRUE(holder);

  // A peer that connects and says nothing keeps its connection while others are heard.
  int idle = -1;
  // Works on this thread without the main loop: the kernel completes a connection to a listening
  // socket before it is accepted, and there is nothing to send or wait for.
  send("", /*keepOpen=*/true, &idle);
  ASSERT_GE(idle, 0);

  struct Case {
    const char* what;
    std::string bytes;
  };
  // The second frame is well formed but too long: 19 bytes of magic, three NULs and the argument
  // make 22 bytes more than kMaxHandOverBytes.
  const std::vector<Case> refused = {
      {"garbage", "GET / HTTP/1.1\r\n\r\n"},
      {"too large", fields({"sorvani-hand-over/1", "", std::string(sorvani::runner::kMaxHandOverBytes, 'a')})},
  };
  for (const auto& c : refused) {
    // An empty answer means that the connection was made and no "ok" came back.
    EXPECT_EQ(serveWhile([&] { return send(c.bytes); }), "") << c.what;
  }
  EXPECT_TRUE(taken.empty());

  const HandOver good{{"zarn://reset-password"}, ""};
  EXPECT_EQ(serveWhile([&] { return send(InstanceLock::encode(good)); }), "ok");
  // ASSERT, since the next line reads the first element.
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].arguments, good.arguments);
  ::close(idle);

  // Private to this user, and gone with the holder.
  const auto path = sorvani::runner::handOverSocketPath(folder_);
  // The mask keeps the nine permission bits, which must be exactly 0600.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  holder.reset();
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(HolderTest, AFolderPathTooLongForASocketListensInTheRuntimeFolder) {
  // The 120 letters alone exceed the 108 bytes Linux has for a socket path. Neither folder is
  // created; just the path is worked out.
  const auto deep = folder_ / std::string(120, 'd') / "sorvani";
  const auto path = sorvani::runner::handOverSocketPath(deep);
  EXPECT_EQ(path.parent_path(), std::filesystem::path(g_get_user_runtime_dir()));
  // Strictly less, to leave room for the closing NUL.
  EXPECT_LT(path.native().size(), sizeof(sockaddr_un::sun_path));
  // Another folder, another socket.
  EXPECT_NE(path, sorvani::runner::handOverSocketPath(folder_ / std::string(120, 'e') / "sorvani"));
}

// A pid that named a process which has ended.
pid_t endedPid() {
  // The child is reaped before its pid is returned; until then it would remain as a zombie and its
  // pid would still name a process. `_exit` keeps the child from running this process's exit
  // handlers.
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST(StaleTemporariesTest, OnlyWholeTemporaryNamesOfEndedWritersAreRemoved) {
  namespace fs = std::filesystem;
  g_autofree gchar* tmp = g_dir_make_tmp("stale-XXXXXX", nullptr);
  const fs::path folder = fs::path(tmp) / "sorvani";
  fs::create_directories(folder);
  const std::string dead = std::to_string(endedPid());
  const std::string self = std::to_string(::getpid());
  // A writer that is still running (its file must stay).
  const pid_t live = ::fork();
  // The child does nothing but keep its pid in use until the kill near the end of the test.
  if (live == 0) {
    ::pause();
    ::_exit(0);
  }
  const std::string alive = std::to_string(live);

  struct Case {
    std::string name;
    bool removed;
    bool old = false;  // written long before any running process started
  };
  // A temporary is named <store>.tmp.<pid>.<eight hex digits>, in either case of letter. The near
  // misses each break one part: a 'g', a ninth digit, no pid, an 'x' before the pid, nothing
  // before ".tmp.".
  const std::vector<Case> cases = {
      {"preferences.json.tmp." + dead + ".0badcafe", true},
      {"home.pixels.tmp." + dead + ".0000ABcd", true},
      {"preferences.json.tmp." + self + ".12345678", false},  // this process's own write
      {"preferences.json.tmp." + alive + ".abcdef01", false},
      {"preferences.json.tmp." + self + ".12345679", true, true},  // an earlier process of this pid
      {"preferences.json", false},
      {"preferences.json.tmp", false},
      {"preferences.json.corrupt-1700000000", false},
      {"preferences.json.tmp." + dead + ".0badcafg", false},
      {"preferences.json.tmp." + dead + ".0badcafe0", false},
      {"preferences.json.tmp.." + std::string("0badcafe"), false},
      {"preferences.json.tmp.x" + dead + ".0badcafe", false},
      {".tmp." + dead + ".0badcafe", false},
      {"instance.lock", false},
  };
  for (const auto& c : cases) {
    // The stream is closed within this statement, so no late write can renew the time set below.
    std::ofstream(folder / c.name) << "{\"whole\":\"store\"}";
    if (c.old) {
      // One billion seconds after the epoch, for access and modification: older than this process,
      // so the file cannot be its own write although the pid matches.
      const timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, (folder / c.name).c_str(), times, 0), 0);
    }
  }
  // Not files: never touched.
  const auto dir = folder / ("cache.tmp." + dead + ".0badcafe");
  // This name and the link's fit the pattern with an ended pid, so nothing but their type can
  // spare them.
  fs::create_directories(dir);
  const auto link = folder / ("link.tmp." + dead + ".0badcafe");
  // Points to a regular file that must stay: code that followed the link would take it for a file.
  fs::create_symlink(folder / "preferences.json", link);

  // Three: the two of the ended writer and the old one under this process's pid.
  EXPECT_EQ(sorvani::runner::removeStaleTemporaries(folder), 3u);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(folder / c.name), !c.removed) << c.name;
  EXPECT_TRUE(fs::is_directory(dir));
  // Looks at the link itself, not at its target.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::exists(folder / "preferences.json"));

  ::kill(live, SIGKILL);
  ::waitpid(live, nullptr, 0);
  // Once its writer has ended, that one goes too; the rest stays.
  EXPECT_EQ(sorvani::runner::removeStaleTemporaries(folder), 1u);
  EXPECT_FALSE(fs::exists(folder / ("preferences.json.tmp." + alive + ".abcdef01")));
  // A folder that does not exist counts as nothing to remove, not as an error.
  EXPECT_EQ(sorvani::runner::removeStaleTemporaries(fs::path(tmp) / "missing"), 0u);
  fs::remove_all(tmp);
}

}  // namespace
