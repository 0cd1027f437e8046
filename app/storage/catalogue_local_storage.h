#pragma once
// Fallbacks of two catalogue requests: the model test of the week and the tips list.
// Their repositories ask the server first and read these only when that fails. The record
// types belong to the catalogue module and pass through JsonCodec<T>.

#include <optional>
#include <vector>

#include "app/storage/store_support.h"

namespace sorvani::app {

template <class ModelltestOfTheWeek>
class ModelltestsLocalStorage {
 public:
  static constexpr const char* kKey = "zarn_modelltests_of_the_week_v1";
  explicit ModelltestsLocalStorage(prefs::PreferenceStore* store = nullptr) : handle_(store) {}

  // The server's answer object exactly as received.
  async::Task<void> saveOfTheWeek(nlohmann::json answer) {
    co_await writeStoredJson(handle_.get(), kKey, StoreJson(answer));
  }
  // None for anything missing or that the record's reader rejects.
  async::Task<std::optional<ModelltestOfTheWeek>> readOfTheWeek() {
    try {
      auto v = decodeStoredText(handle_.get(), kKey);
      if (!v || !v->is_object()) co_return std::nullopt;
      co_return JsonCodec<ModelltestOfTheWeek>::read(nlohmann::json(*v));
    } catch (const std::exception&) {
      co_return std::nullopt;
    }
  }
  async::Task<void> clearOfTheWeek() { co_await removeStoredKeys(handle_.get(), kKey); }

 private:
  PreferenceHandle handle_;
};

template <class PrepTipSummary>
class PrepTipsLocalStorage {
 public:
  static constexpr const char* kKey = "zarn_prep_tips_list_v1";
  explicit PrepTipsLocalStorage(prefs::PreferenceStore* store = nullptr) : handle_(store) {}

  async::Task<void> saveTipsList(std::vector<PrepTipSummary> tips) {
    StoreJson a = StoreJson::array();
    for (const auto& t : tips) a.push_back(StoreJson(JsonCodec<PrepTipSummary>::write(t)));
    co_await writeStoredJson(handle_.get(), kKey, std::move(a));
  }
  // The list (possibly empty); elements that are not objects are skipped; none when
  // nothing readable is stored.
  async::Task<std::optional<std::vector<PrepTipSummary>>> readTipsList() {
    try {
      auto v = decodeStoredText(handle_.get(), kKey);
      if (!v || !v->is_array()) co_return std::nullopt;
      std::vector<PrepTipSummary> out;
      for (const auto& e : *v) {
        if (e.is_object()) out.push_back(JsonCodec<PrepTipSummary>::read(nlohmann::json(e)));
      }
      co_return out;
    } catch (const std::exception&) {
      co_return std::nullopt;
    }
  }
  async::Task<void> clearTipsList() { co_await removeStoredKeys(handle_.get(), kKey); }

 private:
  PreferenceHandle handle_;
};

}  // namespace sorvani::app
