/*
 * Merges the wipe steps of several shares into one ordered run, then sweeps the preference store
 * for keys those shares own. The constructor puts this layer's share ahead of the ones passed in.
 * clearAll gets its sequence from steps and, once that has run, asks isSessionKey about each key
 * still stored. Both filter shares by the same scope test, so a share kept for the learner's
 * return is spared by the steps and by the sweep alike.
 */
#include "app/storage/app_session_local_storage.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/models/logging/log.h"
#include "app/storage/catalogue_local_storage.h"
#include "app/storage/offline_submit_queue.h"
#include "app/storage/practice_storage_bucket.h"

namespace sorvani::app {

namespace {

constexpr const char* kProgressMeCacheKey = "zarn_progress_me_cache_v1";

// Raw JSON stands in for the module record types: the steps only clear keys.
using AnyJson = nlohmann::json;
using P = prefs::PreferenceStore*;
using S = VXSecureStorage*;

// What this layer wipes itself: its own stores and the dashboard's progress cache.
SessionWipeShare sharedStoresShare() {
  SessionWipeShare share;
  share.steps = {
      {13, "progress cache", [](P p, S) -> async::Task<void> { co_await removeStoredKeys(*p, kProgressMeCacheKey); }},
      {14, "model test of the week",
       [](P p, S) -> async::Task<void> { co_await ModelltestsLocalStorage<AnyJson>(p).clearOfTheWeek(); }},
      {15, "tips list", [](P p, S) -> async::Task<void> { co_await PrepTipsLocalStorage<AnyJson>(p).clearTipsList(); }},
      {24, "offline submit queue", [](P p, S) -> async::Task<void> { co_await OfflineSubmitQueue(p).clear(); }},
  };
  // The final sweep goes by these keys and not by the steps, so a value written again after its
  // step has run is still found.
  share.plainKeys = {
      kProgressMeCacheKey,
      ModelltestsLocalStorage<AnyJson>::kKey,
      PrepTipsLocalStorage<AnyJson>::kKey,
      OfflineSubmitQueue::kKey,
  };
  return share;
}

}  // namespace

AppSessionLocalStorage::AppSessionLocalStorage(prefs::PreferenceStore* store, VXSecureStorage* secure,
                                               std::vector<SessionWipeShare> shares)
    : handle_(store), secure_(secure) {
  shares_.reserve(shares.size() + 1);
  shares_.push_back(sharedStoresShare());
  for (auto& share : shares) shares_.push_back(std::move(share));
}

namespace {
// With keepForReturn, a share marked keptForReturn is passed over; with everything, the mark has
// no effect.
bool shareWipedIn(const SessionWipeShare& share, SessionWipeScope scope) {
  return scope == SessionWipeScope::everything || !share.keptForReturn;
}
}  // namespace

bool AppSessionLocalStorage::isSessionKey(const std::string& key, SessionWipeScope scope) const {
  const PracticeStorageBucket exams = PracticeStorageBucket::forExams();
  for (const auto& share : shares_) {
    if (!shareWipedIn(share, scope)) continue;
    for (const auto& k : share.plainKeys) {
      if (key == k) return true;
    }
    for (const auto& base : share.bucketedBaseKeys) {
      // A base key counts both bare and in the form the exams bucket gives it.
      if (key == base || key == exams.prefsKey(base)) return true;
    }
    for (const auto& prefix : share.keyPrefixes) {
      // An empty prefix would match every key, so a share must not list one.
      if (key.starts_with(prefix)) return true;
    }
  }
  return false;
}

std::vector<const SessionWipeStep*> AppSessionLocalStorage::steps(SessionWipeScope scope) const {
  std::vector<const SessionWipeStep*> out;
  for (const auto& share : shares_) {
    if (!shareWipedIn(share, scope)) continue;
    // The pointers lead into shares_, so they hold only while this object lives and its shares
    // stay unchanged.
    for (const auto& step : share.steps) out.push_back(&step);
  }
  // Places order steps across shares: a module's step at 5 runs before this layer's 13, 14, 15 and
  // 24. Equal places keep the order of their shares.
  std::stable_sort(out.begin(), out.end(),
                   [](const SessionWipeStep* a, const SessionWipeStep* b) { return a->place < b->place; });
  return out;
}

async::Task<void> AppSessionLocalStorage::clearAll(SessionWipeScope scope) {
  auto* p = &handle_.get();
  auto* secure = secure_;
  // Deferred writes requested before this point are dropped when they come to run.
  advanceSessionEpoch();

  const auto sequence = steps(scope);
  for (const auto* step : sequence) {
    try {
      co_await step->clear(p, secure);
    } catch (const std::exception& e) {
      log::warning("session wipe", std::string(step->what) + " failed: " + e.what());
    } catch (...) {
      log::warning("session wipe", std::string(step->what) + " failed");
    }
  }

  // Writes that other parts of the app made between the steps belong to the ended session.
  for (const auto& key : p->keys()) {
    if (isSessionKey(key, scope)) p->remove(key);
  }
  // Writes deferred during the wipe carry the epoch set at its start, so a second advance is
  // needed to drop them too.
  advanceSessionEpoch();
  try {
    co_await p->flush();
  } catch (const std::exception& e) {
    log::warning("session wipe", std::string("final write failed: ") + e.what());
  }
}

}  // namespace sorvani::app
