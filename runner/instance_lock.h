#pragma once
// One process per data folder. The stores keep their whole file in memory and replace it on
// every write, so two processes on one folder would erase each other's changes. The first
// start takes an advisory lock on the folder (kept until the process ends) and listens on a
// private socket; a later start on the same folder hands its command line to it and ends
// without touching the folder. Another data folder (another XDG_DATA_HOME) has its own lock.
// A folder that is not writable cannot hold its lock or socket: both then live in a private
// folder of the user's runtime directory, named after the folder's canonical path.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorvani::runner {

// What a later start hands over: its arguments after the program name and its startup
// notification id (empty without one).
struct HandOver {
  std::vector<std::string> arguments;
  std::string startupId;
};

// $XDG_DATA_HOME/sorvani, as the app's stores find it.
std::filesystem::path dataFolder();
// Where the holder of `folder` listens: in the folder itself, or (when that path is too long
// for a socket address) in the user's runtime directory under a name made from the folder.
std::filesystem::path handOverSocketPath(const std::filesystem::path& folder);

// The lock and the socket of a data folder that is not writable: in $XDG_RUNTIME_DIR/sorvani-
// instances (created 0700), named after the folder's canonical path, so that any way of
// spelling the folder finds them. None (with a warning) without a usable runtime directory.
struct LockPlace {
  std::filesystem::path lock;
  std::filesystem::path socket;
};
std::optional<LockPlace> runtimeLockPlace(const std::filesystem::path& folder);

// Removes what writes killed half-way left in `folder`: files named "<name>.tmp.<pid>.<8 hex>"
// whose writer process has ended (or whose pid now names a process started after the file was
// last written). Only the holder of the folder's lock calls it, before anything is written.
// Returns how many were removed.
std::size_t removeStaleTemporaries(const std::filesystem::path& folder);

// The language the learner chose in the app on `folder` ("de", "en" or "fr"; "de" when none
// was saved), read without writing anything: for what the runner itself has to say.
std::string savedLanguage(const std::filesystem::path& folder);

// The largest hand-over the holder reads; more is refused.
inline constexpr std::size_t kMaxHandOverBytes = 64 * 1024;

class InstanceLock {
 public:
  enum class Outcome {
    holder,      // this process holds the folder (the lock was free, or it held it already)
    unlocked,    // the folder cannot be locked (neither in itself nor in the runtime directory)
    handedOver,  // the holder took the arguments: end without writing
    failed,      // the holder did not answer in time: end without writing
  };

  // Takes the lock of `folder`, or hands `handOver` to its holder, trying for `patience`
  // while the holder is between taking the lock and listening (or ending).
  static Outcome acquire(const std::filesystem::path& folder, const HandOver& handOver,
                         std::chrono::milliseconds patience = std::chrono::seconds(5));

  // Accepts hand-overs on the main loop while the returned object lives (the process must hold
  // the folder's lock; it listens beside that lock). Only the user's own processes are heard; what arrives is checked
  // by the receiver as any command line is.
  static std::unique_ptr<InstanceLock> serve(const std::filesystem::path& folder,
                                             std::function<void(HandOver)> onHandOver);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // The hand-over as sent on the socket, and read back (false for anything malformed; an
  // argument that is not UTF-8 and a startup id that is not plain ASCII are dropped).
  static std::string encode(const HandOver& handOver);
  static bool decode(const std::string& bytes, HandOver& out);

  struct Impl;

 private:
  explicit InstanceLock(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace sorvani::runner
