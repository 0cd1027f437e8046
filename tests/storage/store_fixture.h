#pragma once
// A preference store in a fresh temporary directory, installed as the process-wide store.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/storage/attempt_store_helpers.h"
#include "app/storage/store_support.h"
#include "app/models/exercise_attempt.h"
#include "sorvani/async/run.h"
#include "sorvani/prefs/preference_store.h"

namespace sorvani::app::testing {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/sorvani-stores-XXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    store_ = std::make_unique<prefs::PreferenceStore>(dir_ / "sorvani" / "preferences.json");
    prefs::PreferenceStore::setInstance(store_.get());
  }
  void TearDown() override {
    async::drainPending();
    prefs::PreferenceStore::setInstance(nullptr);
    store_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  template <class T>
  T run(async::Task<T> task) {
    return async::runUntilDone(std::move(task));
  }

  prefs::PreferenceStore& prefs() { return *store_; }
  void putText(const std::string& key, const std::string& text) { store_->setString(key, text); }
  // With the attempt stores' pending server copies written.
  StoreJson stored(const std::string& key) {
    commitPendingValues();
    return StoreJson::parse(store_->getString(key).value());
  }

  // The same file read by a new store object: what survives a restart.
  StoreJson storedOnDisk(const std::string& key) {
    commitPendingValues();
    run(store_->flush());
    prefs::PreferenceStore fresh(store_->path());
    return StoreJson::parse(fresh.getString(key).value());
  }

  std::filesystem::path dir_;
  std::unique_ptr<prefs::PreferenceStore> store_;
};

inline ExerciseAttempt attempt(std::string id, std::optional<std::string> date = std::nullopt, int score = 0,
                               std::string feedback = "") {
  ExerciseAttempt a;
  a.id = std::move(id);
  a.date = std::move(date);
  a.score = score;
  a.feedback = std::move(feedback);
  return a;
}

// A module record stand-in: "value" must be a text; {"reject": true} makes the reader fail.
struct TestRecord {
  std::string value;
  static TestRecord fromJson(const nlohmann::json& j) {
    if (j.contains("reject")) throw std::invalid_argument("TestRecord: rejected");
    return {j.at("value").get<std::string>()};
  }
  nlohmann::json toJson() const { return {{"value", value}}; }
  bool operator==(const TestRecord&) const = default;
};

}  // namespace sorvani::app::testing
