#pragma once
// The listening module's cached exercise content, kept for offline use like the other
// modules' (app/storage/exercise_content_caches.h): all payloads in one map, and the part
// list under its first key, which only the session wipe still clears (the repository keeps
// the lists by model test: listening_repository_impl.h).

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/models/exercise_type.h"
#include "app/storage/exercise_content_caches.h"

namespace sorvani::app {

// All listening payloads in one map keyed "<model test>:<teil id>".
template <class Payload>
class ListeningExerciseLocalStorage {
 public:
  static constexpr const char* kKey = "zarn_listening_exercises_v1";
  explicit ListeningExerciseLocalStorage(prefs::PreferenceStore* store = nullptr) : handle_(store) {}

  static std::string cacheKey(const std::string& teilId, int modelltest) {
    return std::to_string(modelltest) + ":" + teilId;
  }

  // Reads the whole map, sets the entry of the pair and writes the whole map back.
  async::Task<void> savePayload(std::string teilId, Payload payload, int modelltest) {
    auto& p = handle_.get();
    StoreJson out = StoreJson::object();
    for (auto& [k, v] : readMap(p)) out[k] = StoreJson(JsonCodec<Payload>::write(v));
    out[cacheKey(teilId, modelltest)] = StoreJson(JsonCodec<Payload>::write(payload));
    co_await writeStoredJson(p, kKey, std::move(out));
  }

  async::Task<std::optional<Payload>> readPayload(std::string teilId, int modelltest) {
    auto map = readMap(handle_.get());
    auto want = cacheKey(teilId, modelltest);
    for (auto& [k, v] : map) {
      if (k == want) co_return std::move(v);
    }
    co_return std::nullopt;
  }

  async::Task<void> clearAll() { co_await removeStoredKeys(handle_.get(), kKey); }

  // Entries whose value is not an object are skipped; any reader error empties the map.
  static std::vector<std::pair<std::string, Payload>> readMap(const prefs::PreferenceStore& store) {
    std::vector<std::pair<std::string, Payload>> out;
    try {
      auto v = decodeStoredText(store, kKey);
      if (!v || !v->is_object()) return {};
      for (const auto& [k, e] : v->items()) {
        if (!e.is_object()) continue;
        out.emplace_back(k, JsonCodec<Payload>::read(nlohmann::json(e)));
      }
    } catch (const std::exception&) {
      return {};
    }
    return out;
  }

 private:
  PreferenceHandle handle_;
};

class ListeningTeilsLocalStorage : public TeilsListLocalStorage<ExerciseType> {
 public:
  static constexpr const char* kKey = "zarn_listening_teils_v1";
  // Part lists an earlier version kept per model test; nothing reads it, the session wipe
  // removes what is left of it.
  static constexpr const char* kRetiredByModelltestKey = "zarn_listening_teils_v2";
  explicit ListeningTeilsLocalStorage(prefs::PreferenceStore* store = nullptr) : TeilsListLocalStorage(kKey, store) {}
};

}  // namespace sorvani::app
