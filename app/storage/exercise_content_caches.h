#pragma once
// Exercise content fetched once and kept for offline use: the caps and readers of every
// module's cache (each module keeps its own in its data folder, with its keys), the cache of
// one payload per model test and the part list base. Nothing expires; the session wipe removes
// them. The payload and part types belong to their modules and pass through JsonCodec<T>.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/storage/store_support.h"
#include "app/models/exercise_type.h"

namespace sorvani::app {

namespace content_cache_detail {

// Every cached value is rewritten whole with the preference file, on the main loop, at each
// write of any preference: a value keeps what its page needs, never what a hostile answer
// brings. A payload above kMaxPayloadBytes (a model test's content is a few KB) is used but
// not kept for offline use; so is a part list beyond kMaxParts or kMaxListBytes (a model test
// has a handful). A cut list would be read back as the whole one and hide the rest for good.
inline constexpr std::size_t kMaxPayloadBytes = 256 * 1024;
inline constexpr std::size_t kMaxParts = 50;
inline constexpr std::size_t kMaxListBytes = 32 * 1024;

// The value's size as the preference file holds it.
inline std::size_t storedSize(const StoreJson& v) {
  return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).size();
}

// The part list, each item passed through `write`; none when it is beyond the caps.
template <class T, class Write>
std::optional<StoreJson> cappedList(const std::vector<T>& items, Write write) {
  if (items.size() > kMaxParts) return std::nullopt;
  StoreJson out = StoreJson::array();
  std::size_t bytes = 2;
  for (const auto& item : items) {
    StoreJson v(write(item));
    bytes += storedSize(v) + 1;
    if (bytes > kMaxListBytes) return std::nullopt;
    out.push_back(std::move(v));
  }
  return out;
}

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

template <class T>
std::optional<StoreJson> listJson(const std::vector<T>& items) {
  return cappedList(items, [](const T& i) { return JsonCodec<T>::write(i); });
}

// Whether a payload is kept: above kMaxPayloadBytes it is not.
inline bool withinPayloadCap(const StoreJson& payload) { return storedSize(payload) <= kMaxPayloadBytes; }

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
    if (!content_cache_detail::withinPayloadCap(value)) co_return;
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
  // A list beyond the caps is not kept, and the one kept before goes too.
  async::Task<void> saveTypes(std::vector<T> types) {
    if (auto list = content_cache_detail::listJson(types))
      co_await writeStoredJson(handle_.get(), key_, std::move(*list));
    else co_await removeStoredKeys(handle_.get(), key_);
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
