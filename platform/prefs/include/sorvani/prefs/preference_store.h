#pragma once
// The app's key-value preference store: one JSON object in one file, loaded once.
//
// Every setter changes memory at once (so a read-modify-write without a co_await in
// between never loses an update) and schedules a write. Writes go out in order, several
// pending changes coalesced into one: a temporary file of the write's own beside the store
// ("<name>.tmp.<pid>.<random>", created exclusively, removed when the write fails), flushed
// with fsync, renamed over the store (mode 0600). The whole file is replaced from memory,
// so one process writes a data folder (the runner locks it). A missing file reads as empty;
// a file that cannot be decoded (malformed, not an object, nested too deeply) is moved aside
// to "<name>.corrupt-<time>" and the store starts empty. A file that exists but cannot be read
// (no permission) is left alone: the store starts empty and keeps changes in memory only,
// never writing over it. loadProblem() tells the app so it can tell the learner.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sorvani/async/task.h"

namespace sorvani::prefs {

class PreferenceStore {
 public:
  explicit PreferenceStore(std::filesystem::path file);  // loads the file once, synchronously
  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  static PreferenceStore& instance();               // $XDG_DATA_HOME/sorvani/preferences.json
  static void setInstance(PreferenceStore* store);  // tests; nullptr restores the default
  static std::filesystem::path defaultPath();

  std::optional<bool> getBool(const std::string& key) const;  // nullopt if absent or other type
  std::optional<std::int64_t> getInt(const std::string& key) const;
  std::optional<double> getDouble(const std::string& key) const;
  std::optional<std::string> getString(const std::string& key) const;
  std::optional<std::vector<std::string>> getStringList(const std::string& key) const;

  void setBool(const std::string& key, bool value);
  void setInt(const std::string& key, std::int64_t value);
  void setDouble(const std::string& key, double value);
  void setString(const std::string& key, std::string value);
  void setStringList(const std::string& key, std::vector<std::string> value);
  void remove(const std::string& key);

  bool containsKey(const std::string& key) const;
  std::vector<std::string> keys() const;  // sorted

  // Moves whenever the key is set or removed. Unique in the process: a revision read from one
  // store never comes back from another, so a value decoded once can be kept while it holds.
  std::uint64_t revision(const std::string& key) const;
  // Expires with this store: work scheduled for later checks it before touching the store.
  std::weak_ptr<const void> liveness() const { return alive_; }

  // Completes when every change made so far is durably on disk. Fails with
  // std::system_error when that write failed (the changes stay in memory and the next
  // change or flush tries again).
  async::Task<void> flush();

  const std::filesystem::path& path() const noexcept;

  enum class LoadProblem { none, unreadable, undecodable };
  LoadProblem loadProblem() const noexcept;
  // Where an undecodable file was moved; empty otherwise.
  const std::filesystem::path& setAsidePath() const noexcept;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace sorvani::prefs
