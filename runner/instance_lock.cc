#include "instance_lock.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>

namespace sorvani::runner {

namespace {

constexpr char kMagic[] = "sorvani-hand-over/1";
constexpr std::size_t kMaxArguments = 256;
constexpr std::size_t kMaxStartupId = 256;
constexpr auto kAnswerTime = std::chrono::seconds(5);
constexpr auto kStartingTime = std::chrono::seconds(60);

// The lock is the process's: taken once, kept until the process ends (the stores' last
// writes run at exit), so a later application object of the same process finds it held.
int gLockFd = -1;
std::filesystem::path gLockedFolder;
std::filesystem::path gListenAt;  // the hand-over socket beside the lock held

bool fitsSocketAddress(const std::filesystem::path& p) { return p.native().size() < sizeof(sockaddr_un::sun_path); }

sockaddr_un addressOf(const std::filesystem::path& p) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, p.c_str(), p.native().size() + 1);
  return addr;
}

// When `pid` started, in seconds since the epoch (none when it cannot be told).
std::optional<double> processStart(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // The command name (field 2) may hold blanks and parentheses: count from its end.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  unsigned long long ticks = 0;
  for (int i = 3; i <= 22 && (fields >> field); ++i)
    if (i == 22) ticks = std::strtoull(field.c_str(), nullptr, 10);
  std::ifstream system("/proc/stat");
  long long boot = 0;
  for (std::string key; system >> key;) {
    if (key == "btime") {
      system >> boot;
      break;
    }
  }
  const long hz = ::sysconf(_SC_CLK_TCK);
  if (ticks == 0 || boot == 0 || hz <= 0) return std::nullopt;
  return static_cast<double>(boot) + static_cast<double>(ticks) / static_cast<double>(hz);
}

// How long the holder `pid` gets to answer. One that started moments ago answers only once its
// window is up, which takes seconds on a slow or busy machine (a double-click starts two copies
// at once): it counts as not answering only after its start had time to end.
std::chrono::seconds answerTime(pid_t pid) {
  const auto started = processStart(pid);
  if (!started) return kAnswerTime;
  const double age = static_cast<double>(g_get_real_time()) / 1e6 - *started;
  if (age < 0 || age >= static_cast<double>(kStartingTime.count())) return kAnswerTime;
  return kAnswerTime + std::chrono::seconds(static_cast<long>(static_cast<double>(kStartingTime.count()) - age));
}

enum class Try { done, absent, refused };

// One attempt to hand `bytes` to the holder listening at `path`.
Try tryHandOver(const std::filesystem::path& path, const std::string& bytes) {
  if (!fitsSocketAddress(path)) return Try::absent;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Try::absent;
  const sockaddr_un addr = addressOf(path);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return Try::absent;  // nobody listens yet (or any more)
  }
  // The link may carry a token: it goes to a process of this user only.
  ucred peer{};
  socklen_t len = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::getuid()) {
    ::close(fd);
    return Try::refused;
  }
  timeval limit{static_cast<time_t>(answerTime(peer.pid).count()), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::send(fd, p, left, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return Try::refused;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  std::string answer;
  char buf[16];
  for (;;) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || answer.size() > 16) break;
    answer.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return answer == "ok" ? Try::done : Try::refused;
}

// The holder's side of one connection: read to the end (bounded in size and time), then
// pass it on and answer.
struct State {
  std::function<void(HandOver)> onHandOver;
  std::set<GCancellable*> reading;
};

struct Reader {
  std::shared_ptr<State> state;
  GSocketConnection* connection;
  GCancellable* cancel = g_cancellable_new();
  guint timeout = 0;
  std::string bytes;
  char chunk[4096];

  Reader(std::shared_ptr<State> s, GSocketConnection* c)
      : state(std::move(s)), connection(G_SOCKET_CONNECTION(g_object_ref(c))) {
    state->reading.insert(cancel);
    // A peer that sends nothing and never closes would hold its connection open for good.
    timeout = g_timeout_add_seconds(
        static_cast<guint>(kAnswerTime.count()),
        [](gpointer data) -> gboolean {
          auto* r = static_cast<Reader*>(data);
          r->timeout = 0;
          g_cancellable_cancel(r->cancel);
          return G_SOURCE_REMOVE;
        },
        this);
  }
  ~Reader() {
    if (timeout) g_source_remove(timeout);
    state->reading.erase(cancel);
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    g_object_unref(connection);
    g_object_unref(cancel);
  }

  void readMore() {
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
    g_input_stream_read_async(in, chunk, sizeof chunk, G_PRIORITY_DEFAULT, cancel, &Reader::onRead, this);
  }

  static void onRead(GObject* source, GAsyncResult* result, gpointer data) {
    auto* r = static_cast<Reader*>(data);
    const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
    if (n < 0) {
      delete r;  // cancelled, timed out or broken: nothing is taken
      return;
    }
    if (n > 0) {
      if (r->bytes.size() + static_cast<std::size_t>(n) > kMaxHandOverBytes) {
        delete r;
        return;
      }
      r->bytes.append(r->chunk, static_cast<std::size_t>(n));
      r->readMore();
      return;
    }
    HandOver handOver;
    if (InstanceLock::decode(r->bytes, handOver)) {
      GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(r->connection));
      g_output_stream_write_all(out, "ok", 2, nullptr, nullptr, nullptr);
      if (r->state->onHandOver) r->state->onHandOver(std::move(handOver));
    }
    delete r;
  }
};

gboolean onIncoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
  auto* state = static_cast<std::shared_ptr<State>*>(data);
  GSocket* socket = g_socket_connection_get_socket(connection);
  g_autoptr(GCredentials) credentials = g_socket_get_credentials(socket, nullptr);
  const uid_t uid = credentials ? g_credentials_get_unix_user(credentials, nullptr) : static_cast<uid_t>(-1);
  if (uid != ::getuid()) return TRUE;  // only this user's own starts are heard
  (new Reader(*state, connection))->readMore();
  return TRUE;
}

// The pid in a temporary file's name ("<name>.tmp.<pid>.<8 hex digits>"), or none.
std::optional<pid_t> temporaryWriter(const std::string& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || name.size() - dot - 1 != 8) return std::nullopt;
  for (std::size_t i = dot + 1; i < name.size(); ++i)
    if (!g_ascii_isxdigit(name[i])) return std::nullopt;
  const auto tmp = name.rfind(".tmp.", dot);
  if (tmp == std::string::npos || tmp == 0 || dot == tmp + 5) return std::nullopt;
  long long pid = 0;
  for (std::size_t i = tmp + 5; i < dot; ++i) {
    if (!g_ascii_isdigit(name[i]) || pid > 1'000'000'000) return std::nullopt;
    pid = pid * 10 + (name[i] - '0');
  }
  if (pid <= 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

}  // namespace

std::size_t removeStaleTemporaries(const std::filesystem::path& folder) {
  std::size_t removed = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const auto name = it->path().filename().string();
    const auto pid = temporaryWriter(name);
    if (!pid) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::kill(*pid, 0) == 0 || errno == EPERM) {
      // A process of that pid runs: its file unless the file is older than the process (the
      // pid came back after a crash, as in a sandbox that numbers its processes alike).
      const auto started = processStart(*pid);
      const double written = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
      if (!started || written + 1.0 >= *started) continue;
    }
    if (::unlink(it->path().c_str()) == 0) {
      ++removed;
      g_message("removed %s, left by a write that did not end", it->path().c_str());
    }
  }
  return removed;
}

std::string savedLanguage(const std::filesystem::path& folder) {
  g_autofree gchar* text = nullptr;
  gsize size = 0;
  if (!g_file_get_contents((folder / "preferences.json").c_str(), &text, &size, nullptr)) return "de";
  // The store writes compact JSON; a quote inside another value is escaped and never matches.
  const std::string_view all(text, size);
  constexpr std::string_view key = "\"selected_locale\":\"";
  const auto at = all.find(key);
  if (at == std::string_view::npos) return "de";
  const auto code = all.substr(at + key.size(), 3);
  for (const char* known : {"en\"", "fr\""})
    if (code == known) return std::string(code.substr(0, 2));
  return "de";
}

std::filesystem::path dataFolder() {
  // As the app's stores: XDG_DATA_HOME when it is absolute, else GLib's user data folder.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
    return std::filesystem::path(xdg) / "sorvani";
  return std::filesystem::path(g_get_user_data_dir()) / "sorvani";
}

std::filesystem::path handOverSocketPath(const std::filesystem::path& folder) {
  auto inFolder = folder / "instance.sock";
  if (fitsSocketAddress(inFolder)) return inFolder;
  g_autofree gchar* sum = g_compute_checksum_for_string(G_CHECKSUM_SHA256, folder.c_str(), -1);
  return std::filesystem::path(g_get_user_runtime_dir()) / ("sorvani-" + std::string(sum).substr(0, 32) + ".sock");
}

std::optional<LockPlace> runtimeLockPlace(const std::filesystem::path& folder) {
  // XDG_RUNTIME_DIR itself: GLib's stand-in for a missing one is the cache folder, which may
  // be shared, outlive a reboot, or be read-only like the data folder.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') {
    g_warning("%s is not writable and XDG_RUNTIME_DIR is not set to a folder: another start on it is not kept off",
              folder.c_str());
    return std::nullopt;
  }
  struct stat st {};
  if (::stat(runtime, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
    g_warning(
        "%s is not writable and XDG_RUNTIME_DIR (%s) is not a folder of this user: another start on it is not "
        "kept off",
        folder.c_str(), runtime);
    return std::nullopt;
  }
  const auto own = std::filesystem::path(runtime) / "sorvani-instances";
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
    g_warning("%s cannot be created (%s): another start on %s is not kept off", own.c_str(), g_strerror(errno),
              folder.c_str());
    return std::nullopt;
  }
  // Others must not take the lock or listen in a user's stead.
  if (::lstat(own.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      ((st.st_mode & 077) != 0 && ::chmod(own.c_str(), 0700) != 0)) {
    g_warning("%s is not a private folder of this user: another start on %s is not kept off", own.c_str(),
              folder.c_str());
    return std::nullopt;
  }
  // One name for every spelling of the folder (a symbolic link, "..", a trailing slash).
  std::error_code ec;
  auto canonical = std::filesystem::weakly_canonical(folder, ec);
  if (ec) canonical = folder.lexically_normal();
  g_autofree gchar* sum = g_compute_checksum_for_string(G_CHECKSUM_SHA256, canonical.c_str(), -1);
  const std::string key = std::string(sum).substr(0, 32);
  return LockPlace{own / (key + ".lock"), own / (key + ".sock")};
}

std::string InstanceLock::encode(const HandOver& handOver) {
  std::string out(kMagic, sizeof kMagic);  // with its NUL
  out.append(handOver.startupId).push_back('\0');
  for (const auto& a : handOver.arguments) out.append(a).push_back('\0');
  return out;
}

bool InstanceLock::decode(const std::string& bytes, HandOver& out) {
  if (bytes.empty() || bytes.back() != '\0') return false;
  std::vector<std::string> fields;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find('\0', start);
    fields.emplace_back(bytes, start, end - start);
    start = end + 1;
  }
  if (fields.size() < 2 || fields[0] != kMagic || fields.size() - 2 > kMaxArguments) return false;
  out = HandOver{};
  const std::string& id = fields[1];
  bool plain = id.size() <= kMaxStartupId;
  for (unsigned char c : id) plain = plain && c > 0x20 && c < 0x7f;
  if (plain) out.startupId = id;
  for (std::size_t i = 2; i < fields.size(); ++i)
    if (g_utf8_validate(fields[i].data(), static_cast<gssize>(fields[i].size()), nullptr))
      out.arguments.push_back(std::move(fields[i]));
  return true;
}

InstanceLock::Outcome InstanceLock::acquire(const std::filesystem::path& folder, const HandOver& handOver,
                                            std::chrono::milliseconds patience) {
  if (gLockFd >= 0) {
    if (gLockedFolder == folder) return Outcome::holder;
    ::close(gLockFd);  // the process moved to another folder (tests)
    gLockFd = -1;
  }
  // A folder this process cannot write (or create) can hold neither the lock nor the socket;
  // nothing is written there, but two processes would still both take links.
  std::optional<LockPlace> place;
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    const int error = errno;
    if (error != EACCES && error != EROFS && error != EPERM) {
      g_message("%s cannot be created (%s): no other start is kept off it", folder.c_str(), g_strerror(error));
      return Outcome::unlocked;
    }
    place = runtimeLockPlace(folder);
  } else if (::access(folder.c_str(), W_OK) != 0) {
    place = runtimeLockPlace(folder);
  } else {
    place = LockPlace{folder / "instance.lock", handOverSocketPath(folder)};
  }
  if (!place) return Outcome::unlocked;
  const auto& lockPath = place->lock;
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    g_message("%s cannot be opened (%s): no other start is kept off the folder", lockPath.c_str(), g_strerror(errno));
    return Outcome::unlocked;
  }
  const auto& socketPath = place->socket;
  const std::string bytes = encode(handOver);
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      gLockFd = fd;
      gLockedFolder = folder;
      gListenAt = socketPath;
      return Outcome::holder;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      g_message("%s cannot be locked (%s): no other start is kept off the folder", lockPath.c_str(), g_strerror(errno));
      ::close(fd);
      return Outcome::unlocked;
    }
    const Try t = tryHandOver(socketPath, bytes);
    if (t != Try::absent || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return t == Try::done ? Outcome::handedOver : Outcome::failed;
    }
    // The holder is between taking the lock and listening, or is ending.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

struct InstanceLock::Impl {
  std::filesystem::path path;
  GSocketService* service = nullptr;
  std::shared_ptr<State>* state = nullptr;

  ~Impl() {
    if (service) {
      g_socket_service_stop(service);
      g_socket_listener_close(G_SOCKET_LISTENER(service));
      g_object_unref(service);
      ::unlink(path.c_str());
    }
    if (state) {
      const auto reading = (*state)->reading;
      for (GCancellable* c : reading) g_cancellable_cancel(c);
      (*state)->onHandOver = nullptr;
      delete state;
    }
  }
};

InstanceLock::InstanceLock(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
InstanceLock::~InstanceLock() = default;

std::unique_ptr<InstanceLock> InstanceLock::serve(const std::filesystem::path& folder,
                                                  std::function<void(HandOver)> onHandOver) {
  auto impl = std::make_unique<Impl>();
  impl->path = gLockFd >= 0 && gLockedFolder == folder ? gListenAt : handOverSocketPath(folder);
  if (!fitsSocketAddress(impl->path) || g_mkdir_with_parents(impl->path.parent_path().c_str(), 0700) != 0) {
    g_message("later starts cannot hand over their links: no socket at %s", impl->path.c_str());
    return nullptr;
  }
  // Only the holder of the lock is here: a socket file left by an earlier holder is stale.
  ::unlink(impl->path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const sockaddr_un addr = addressOf(impl->path);
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::chmod(impl->path.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
    g_message("later starts cannot hand over their links: %s: %s", impl->path.c_str(), g_strerror(errno));
    if (fd >= 0) ::close(fd);
    ::unlink(impl->path.c_str());
    return nullptr;
  }
  g_autoptr(GSocket) socket = g_socket_new_from_fd(fd, nullptr);
  if (!socket) {
    ::close(fd);
    ::unlink(impl->path.c_str());
    return nullptr;
  }
  impl->service = g_socket_service_new();
  impl->state = new std::shared_ptr<State>(std::make_shared<State>());
  (*impl->state)->onHandOver = std::move(onHandOver);
  if (!g_socket_listener_add_socket(G_SOCKET_LISTENER(impl->service), socket, nullptr, nullptr)) return nullptr;
  g_signal_connect(impl->service, "incoming", G_CALLBACK(onIncoming), impl->state);
  g_socket_service_start(impl->service);
  return std::unique_ptr<InstanceLock>(new InstanceLock(std::move(impl)));
}

}  // namespace sorvani::runner
