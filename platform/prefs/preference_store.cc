#include "sorvani/prefs/preference_store.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "sorvani/async/completer.h"
#include "sorvani/json/bounded.h"

namespace sorvani::prefs {

using Json = nlohmann::json;

namespace {

// What the writer threads share. Writes are serialised by the mutex and a write of an
// older snapshot than the one on disk is skipped, so the file only moves forward.
struct Io {
  std::mutex mutex;
  std::uint64_t onDisk = 0;
  std::filesystem::path path;
};

int writeAll(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Temporary file, fsync, rename over the store, fsync of the directory. Returns 0 or errno.
int writeDurably(Io& io, std::uint64_t seq, const std::string& bytes) {
  std::lock_guard lock(io.mutex);
  if (io.onDisk >= seq) return 0;
  auto dir = io.path.parent_path();
  if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) return errno;
  // A name of this write's own, made new: a stray second writer on the folder can neither
  // truncate nor rename away this temporary file, nor this one another's.
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".tmp.%ld.%08x", static_cast<long>(::getpid()), g_random_int());
    tmp = io.path.string() + suffix;
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  int err = 0;
  if (::fchmod(fd, 0600) != 0) err = errno;
  if (!err) err = writeAll(fd, bytes);
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(tmp.c_str(), io.path.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(tmp.c_str());
    return err;
  }
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);  // makes the rename itself durable
    ::close(dfd);
  }
  io.onDisk = seq;
  return 0;
}

std::string encode(const Json& data) {
  // Invalid UTF-8 in a string must not make every later write fail.
  return data.dump(-1, ' ', false, Json::error_handler_t::replace);
}

PreferenceStore* g_override = nullptr;

std::uint64_t nextRevision() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

}  // namespace

struct PreferenceStore::Impl : std::enable_shared_from_this<Impl> {
  std::filesystem::path path;
  Json data = Json::object();
  LoadProblem problem = LoadProblem::none;
  std::filesystem::path asidePath;
  // The file exists but may not be read: it is never written over (memory only).
  bool memoryOnly = false;
  std::shared_ptr<Io> io = std::make_shared<Io>();
  std::unordered_map<std::string, std::uint64_t> revisions;  // keys changed since the load
  std::uint64_t loadedRevision = 0;                          // every key as loaded
  std::uint64_t changeSeq = 0;                               // last change made in memory
  std::uint64_t durableSeq = 0;                              // last change known to be on disk
  bool writing = false;
  guint idle = 0;
  struct Waiter {
    std::uint64_t seq;
    std::shared_ptr<async::Completer<void>> done;
  };
  std::vector<Waiter> waiters;

  struct Job {
    std::shared_ptr<Io> io;
    std::string bytes;
    std::uint64_t seq;
    int err = 0;
  };

  ~Impl() {
    if (idle) g_source_remove(idle);
    // Nothing is lost at exit: write what is still pending, after any running write.
    if (changeSeq > durableSeq && !memoryOnly) {
      int err = writeDurably(*io, changeSeq, encode(data));
      if (err) g_warning("preferences: final write of %s failed: %s", path.c_str(), g_strerror(err));
    }
  }

  void load() {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      const int err = errno;
      if (err == ENOENT || err == ENOTDIR) return;  // no file (yet)
      // Not ours to read (or an I/O fault): leave the file alone and never write over it.
      memoryOnly = true;
      problem = LoadProblem::unreadable;
      g_warning("preferences: %s could not be read: %s; changes stay in memory", path.c_str(), g_strerror(err));
      return;
    }
    std::string text;
    int err = 0;
    char buf[64 * 1024];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        err = errno;
        break;
      }
      if (n == 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (err) {
      memoryOnly = true;
      problem = LoadProblem::unreadable;
      g_warning("preferences: %s could not be read: %s; changes stay in memory", path.c_str(), g_strerror(err));
      return;
    }
    // Bounded: a value nested deeper than any real one would crash the first write.
    auto parsed = jsonread::tryParse(text);
    if (parsed && parsed->is_object()) {
      data = std::move(*parsed);
      return;
    }
    // Keep the bad file for inspection; it must never be overwritten by an empty store.
    auto aside = path;
    aside += ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    problem = LoadProblem::undecodable;
    if (ec) {
      // Cannot keep it aside: do not write over it either.
      memoryOnly = true;
      g_warning("preferences: %s could not be decoded and could not be moved aside (%s); changes stay in memory",
                path.c_str(), ec.message().c_str());
      return;
    }
    asidePath = aside;
    g_warning("preferences: %s could not be decoded; moved to %s", path.c_str(), aside.c_str());
  }

  void changed(const std::string& key) {
    revisions[key] = nextRevision();
    ++changeSeq;
    schedule();
  }

  // One write per main-loop turn at most: changes made together go out together.
  void schedule() {
    if (writing || idle) return;
    std::weak_ptr<Impl>* weak = new std::weak_ptr<Impl>(weak_from_this());
    idle = g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
          if (auto self = static_cast<std::weak_ptr<Impl>*>(p)->lock()) {
            self->idle = 0;
            self->startWrite();
          }
          return G_SOURCE_REMOVE;
        },
        weak, [](gpointer p) { delete static_cast<std::weak_ptr<Impl>*>(p); });
  }

  void startWrite() {
    if (writing || changeSeq == durableSeq) return;
    if (memoryOnly) {
      finished(changeSeq, 0, /*durable=*/false);
      return;
    }
    writing = true;
    auto* job = new Job{io, encode(data), changeSeq};
    auto* weak = new std::weak_ptr<Impl>(weak_from_this());
    GTask* task = g_task_new(nullptr, nullptr, &Impl::writeFinished, weak);
    g_task_set_task_data(task, job, [](gpointer p) { delete static_cast<Job*>(p); });
    // GIO's worker pool does the blocking part (as GIO's own async file I/O does).
    g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
      auto* j = static_cast<Job*>(data);
      j->err = writeDurably(*j->io, j->seq, j->bytes);
      g_task_return_boolean(t, TRUE);
    });
    g_object_unref(task);
  }

  static void writeFinished(GObject*, GAsyncResult* res, gpointer user) {
    auto* weak = static_cast<std::weak_ptr<Impl>*>(user);
    auto self = weak->lock();
    delete weak;
    auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(res)));
    if (self) self->finished(job->seq, job->err);
  }

  void finished(std::uint64_t seq, int err, bool durable = true) {
    writing = false;
    std::vector<Waiter> ready;
    std::exception_ptr failure;
    if (!err) {
      // A memory-only store settles its waiters as if written: the learner was told once.
      if (durable) durableSeq = std::max(durableSeq, seq);
    } else {
      g_warning("preferences: writing %s failed: %s", path.c_str(), g_strerror(err));
      failure = std::make_exception_ptr(std::system_error(err, std::generic_category(), "writing " + path.string()));
    }
    for (auto it = waiters.begin(); it != waiters.end();) {
      if (it->seq <= seq) {
        ready.push_back(std::move(*it));
        it = waiters.erase(it);
      } else {
        ++it;
      }
    }
    // Later changes go out now; after a failure only when asked again.
    if (!err && durable && changeSeq > durableSeq) schedule();
    if (err && !waiters.empty()) schedule();
    for (auto& w : ready) {
      if (failure) w.done->fail(failure);
      else w.done->complete();
    }
  }
};

PreferenceStore::PreferenceStore(std::filesystem::path file) : impl_(std::make_shared<Impl>()) {
  impl_->loadedRevision = nextRevision();
  impl_->path = std::move(file);
  impl_->io->path = impl_->path;
  impl_->load();
}

PreferenceStore::~PreferenceStore() = default;

std::filesystem::path PreferenceStore::defaultPath() {
  return std::filesystem::path(g_get_user_data_dir()) / "sorvani" / "preferences.json";
}

PreferenceStore& PreferenceStore::instance() {
  if (g_override) return *g_override;
  static PreferenceStore store(defaultPath());
  return store;
}

void PreferenceStore::setInstance(PreferenceStore* store) { g_override = store; }

const std::filesystem::path& PreferenceStore::path() const noexcept { return impl_->path; }

PreferenceStore::LoadProblem PreferenceStore::loadProblem() const noexcept { return impl_->problem; }

const std::filesystem::path& PreferenceStore::setAsidePath() const noexcept { return impl_->asidePath; }

namespace {
const Json* lookup(const Json& data, const std::string& key) {
  auto it = data.find(key);
  return it == data.end() ? nullptr : &*it;
}
}  // namespace

std::optional<bool> PreferenceStore::getBool(const std::string& key) const {
  auto* v = lookup(impl_->data, key);
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

std::optional<std::int64_t> PreferenceStore::getInt(const std::string& key) const {
  auto* v = lookup(impl_->data, key);
  if (!v) return std::nullopt;
  if (v->is_number_unsigned()) {
    auto u = v->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (v->is_number_integer()) return v->get<std::int64_t>();
  return std::nullopt;
}

std::optional<double> PreferenceStore::getDouble(const std::string& key) const {
  auto* v = lookup(impl_->data, key);
  if (!v || !v->is_number_float()) return std::nullopt;
  return v->get<double>();
}

std::optional<std::string> PreferenceStore::getString(const std::string& key) const {
  auto* v = lookup(impl_->data, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::optional<std::vector<std::string>> PreferenceStore::getStringList(const std::string& key) const {
  auto* v = lookup(impl_->data, key);
  if (!v || !v->is_array()) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(v->size());
  for (auto& item : *v) {
    if (!item.is_string()) return std::nullopt;
    out.push_back(item.get<std::string>());
  }
  return out;
}

void PreferenceStore::setBool(const std::string& key, bool value) {
  impl_->data[key] = value;
  impl_->changed(key);
}

void PreferenceStore::setInt(const std::string& key, std::int64_t value) {
  impl_->data[key] = value;
  impl_->changed(key);
}

void PreferenceStore::setDouble(const std::string& key, double value) {
  // JSON has no NaN or infinity; they would come back as null.
  if (!std::isfinite(value)) throw std::invalid_argument("preference " + key + ": not a finite number");
  impl_->data[key] = value;
  impl_->changed(key);
}

void PreferenceStore::setString(const std::string& key, std::string value) {
  impl_->data[key] = std::move(value);
  impl_->changed(key);
}

void PreferenceStore::setStringList(const std::string& key, std::vector<std::string> value) {
  impl_->data[key] = std::move(value);
  impl_->changed(key);
}

void PreferenceStore::remove(const std::string& key) {
  if (impl_->data.erase(key) > 0) impl_->changed(key);
}

std::uint64_t PreferenceStore::revision(const std::string& key) const {
  auto it = impl_->revisions.find(key);
  return it == impl_->revisions.end() ? impl_->loadedRevision : it->second;
}

bool PreferenceStore::containsKey(const std::string& key) const { return impl_->data.contains(key); }

std::vector<std::string> PreferenceStore::keys() const {
  std::vector<std::string> out;
  out.reserve(impl_->data.size());
  for (auto& [k, v] : impl_->data.items()) out.push_back(k);
  return out;  // nlohmann::json keeps object keys sorted
}

async::Task<void> PreferenceStore::flush() {
  auto impl = impl_;
  if (impl->changeSeq == impl->durableSeq || impl->memoryOnly) co_return;
  auto done = std::make_shared<async::Completer<void>>();
  impl->waiters.push_back({impl->changeSeq, done});
  impl->schedule();
  co_await done->wait();
}

}  // namespace sorvani::prefs
