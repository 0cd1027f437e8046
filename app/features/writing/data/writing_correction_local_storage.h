#pragma once
// Finished writing corrections, filed by part and attempt. A stored correction means the
// attempt has been handled. `Correction` is the writing module's result type.

#include <optional>
#include <string>

#include "app/models/logging/log.h"
#include "app/storage/store_support.h"

namespace sorvani::app {

template <class Correction>
class WritingCorrectionLocalStorage {
 public:
  static constexpr const char* kKey = "zarn_writing_corrections_v1";
  explicit WritingCorrectionLocalStorage(prefs::PreferenceStore* store = nullptr) : handle_(store) {}

  // Replaces an earlier correction of the same attempt and part; other entries stay.
  async::Task<void> saveCorrection(std::string attemptId, Correction correction, std::string teilId) {
    auto& p = handle_.get();
    StoreJson value = readNormalised(p);
    StoreJson& teil = value[teilId];
    if (!teil.is_object()) teil = StoreJson::object();
    teil[attemptId] = StoreJson(JsonCodec<Correction>::write(correction));
    co_await writeStoredJson(p, kKey, std::move(value));
  }

  async::Task<std::optional<Correction>> getCorrection(std::string attemptId, std::string teilId) {
    StoreJson value = readNormalised(handle_.get());
    auto t = value.find(teilId);
    if (t == value.end()) co_return std::nullopt;
    auto a = t->find(attemptId);
    if (a == t->end()) co_return std::nullopt;
    co_return JsonCodec<Correction>::read(nlohmann::json(*a));
  }

  async::Task<void> clearAll() { co_await removeStoredKeys(handle_.get(), kKey); }

  // teil id -> attempt id -> correction as its writer produces it. Undecodable text reads
  // as empty; a teil or attempt entry of another shape, or a correction its reader rejects,
  // is left out on its own so that the next save keeps the others.
  static StoreJson readNormalised(const prefs::PreferenceStore& store) {
    StoreJson out = StoreJson::object();
    auto v = readStoredJson(store, kKey);
    if (!v || !v->is_object()) return out;
    for (const auto& [teilId, attempts] : v->items()) {
      if (!attempts.is_object()) continue;
      StoreJson teil = StoreJson::object();
      for (const auto& [attemptId, raw] : attempts.items()) {
        if (!raw.is_object()) continue;
        try {
          teil[attemptId] = StoreJson(JsonCodec<Correction>::write(JsonCodec<Correction>::read(nlohmann::json(raw))));
        } catch (const std::exception& e) {
          log::warning("writing corrections",
                       "skipping unreadable entry " + teilId + "/" + attemptId + ": " + e.what());
        }
      }
      out[teilId] = std::move(teil);
    }
    return out;
  }

 private:
  PreferenceHandle handle_;
};

}  // namespace sorvani::app
