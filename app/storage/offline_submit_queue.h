#pragma once
// Submissions that failed for lack of network, kept on disk until they are replayed.
// At most one item per attempt id; oldest first.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/storage/store_support.h"

namespace sorvani::app {

struct OfflineSubmitQueueItem {
  std::string attemptId;
  std::string module;
  std::string endpoint;
  StoreJson body = StoreJson::object();  // sent and stored with its keys as built
  std::string queuedAtIso;
  std::optional<std::string> teilId;
  std::optional<std::int64_t> localScore;

  // Throws StoredValueError for a field of the wrong JSON type.
  static OfflineSubmitQueueItem fromJson(const StoreJson& j);
  StoreJson toJson() const;
  bool operator==(const OfflineSubmitQueueItem&) const = default;
};

class OfflineSubmitQueue {
 public:
  static constexpr const char* kKey = "zarn_offline_submit_queue_v1";

  explicit OfflineSubmitQueue(prefs::PreferenceStore* store = nullptr) : handle_(store) {}

  async::Task<std::vector<OfflineSubmitQueueItem>> loadAll();
  // Appends unless an item of the same id is queued. Completes once the queue is on disk.
  async::Task<void> enqueue(OfflineSubmitQueueItem item);
  async::Task<void> removeByAttemptId(std::string attemptId);
  async::Task<void> clear();

  // The same as loadAll, without waiting.
  std::vector<OfflineSubmitQueueItem> loadNow();

 private:
  void put(const std::vector<OfflineSubmitQueueItem>& items);
  PreferenceHandle handle_;
};

}  // namespace sorvani::app
