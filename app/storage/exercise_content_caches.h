#pragma once
// Exercise content fetched once and kept for offline use: the readers of every module's cache (each module keeps its
// own in its data folder, with its keys), the cache of one payload per model test and the part list base. Nothing
// expires; the session wipe removes them. The payload and part types belong to their modules and pass through
// JsonCodec<T>.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/storage/store_support.h"
#include "app/models/exercise_type.h"

namespace sorvani::app {

namespace content_cache_detail {

// One object under `key` read with T's reader; none for anything missing or unreadable.
template <class T>
std::optional<T> readOne(const prefs::PreferenceStore& store, const std::string& key) {
  try {
    auto v = decodeStoredText(store, key);
    if (!v || !v->is_object()) return std::nullopt;
    return JsonCodec<T>::read(nlohmann::json(*v));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// An array under `key`, each element read with T's reader; none for anything unreadable.
template <class T>
std::optional<std::vector<T>> readList(const prefs::PreferenceStore& store, const std::string& key) {
  try {
    auto v = decodeStoredText(store, key);
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<T> out;
    out.reserve(v->size());
    for (const auto& e : *v) out.push_back(JsonCodec<T>::read(nlohmann::json(e)));
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The whole list, each item in its writer's form.
template <class T>
StoreJson listJson(const std::vector<T>& items) {
  StoreJson out = StoreJson::array();
  for (const auto& item : items) out.push_back(StoreJson(JsonCodec<T>::write(item)));
  return out;
}

}  // namespace content_cache_detail

// --- payload caches ---

// One payload per model test, under the module's prefix (Keys::kPayloadPrefix) and the model
// test's number.
template <class Payload, class Keys>
class ModelltestPayloadLocalStorage {
 public:
  static constexpr const char* kPayloadPrefix = Keys::kPayloadPrefix;
  static std::string prefsKeyExercisePayload(int modelltest) { return kPayloadPrefix + std::to_string(modelltest); }

  explicit ModelltestPayloadLocalStorage(prefs::PreferenceStore* store = nullptr) : handle_(store) {}
  async::Task<void> savePayload(Payload payload, int modelltest) {
    StoreJson value(JsonCodec<Payload>::write(payload));
    co_await writeStoredJson(handle_.get(), prefsKeyExercisePayload(modelltest), std::move(value));
  }
  async::Task<std::optional<Payload>> readPayload(int modelltest = 1) {
    co_return content_cache_detail::readOne<Payload>(handle_.get(), prefsKeyExercisePayload(modelltest));
  }
  // Every model test's payload.
  async::Task<void> clearPayload() { co_await removeStoredKeysWithPrefix(handle_.get(), kPayloadPrefix); }

 private:
  PreferenceHandle handle_;
};

// --- part lists (one list for every model test) ---

template <class T>
class TeilsListLocalStorage {
 public:
  TeilsListLocalStorage(std::string key, prefs::PreferenceStore* store) : key_(std::move(key)), handle_(store) {}
  async::Task<void> saveTypes(std::vector<T> types) {
    co_await writeStoredJson(handle_.get(), key_, content_cache_detail::listJson(types));
  }
  // The list (possibly empty), or none when nothing readable is stored.
  async::Task<std::optional<std::vector<T>>> readTypes() {
    co_return content_cache_detail::readList<T>(handle_.get(), key_);
  }
  async::Task<void> clearTypes() { co_await removeStoredKeys(handle_.get(), key_); }

 private:
  std::string key_;
  PreferenceHandle handle_;
};

}  // namespace sorvani::app
