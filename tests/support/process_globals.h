#pragma once
// The one reset of what a test may leave in the process-wide few (docs/architecture.md): a
// preference store of its own in a fresh directory, installed as the process's, and on the
// way out the process's preference store, the API client, the page table and the screen's
// root widget as a fresh process has them.
//
//   class MyUiTest : public sorvani::testing::ProcessGlobalsTest {};   // prefs(), dir()

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/foundation/extensions/context_ext.h"
#include "app/network/api_client.h"
#include "app/ui/router/page_registry.h"
#include "sorvani/async/run.h"
#include "sorvani/prefs/preference_store.h"

namespace sorvani::testing {

class ProcessGlobalsReset {
 public:
  ProcessGlobalsReset() {
    char tmpl[] = "/tmp/sorvani-test-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    prefs_ = std::make_unique<prefs::PreferenceStore>(dir_ / "preferences.json");
    prefs::PreferenceStore::setInstance(prefs_.get());
  }
  ~ProcessGlobalsReset() {
    async::drainPending();
    prefs::PreferenceStore::setInstance(nullptr);
    app::ApiClient::setInstance(nullptr);
    app::PageRegistry::instance().clear();
    app::AppScope::instance().setRootWidget(nullptr);
    prefs_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ProcessGlobalsReset(const ProcessGlobalsReset&) = delete;
  ProcessGlobalsReset& operator=(const ProcessGlobalsReset&) = delete;

  prefs::PreferenceStore& prefs() { return *prefs_; }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<prefs::PreferenceStore> prefs_;
};

class ProcessGlobalsTest : public ::testing::Test {
 protected:
  void SetUp() override { globals_.emplace(); }
  void TearDown() override { globals_.reset(); }
  prefs::PreferenceStore& prefs() { return globals_->prefs(); }
  const std::filesystem::path& dir() const { return globals_->dir(); }

 private:
  std::optional<ProcessGlobalsReset> globals_;
};

}  // namespace sorvani::testing
