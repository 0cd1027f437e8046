#pragma once
// Attempt histories with review data, shared by reading and Sprachbausteine: each record
// keeps the learner's answers and the corrections so that the review opens offline. The
// correction item types belong to the modules; they pass through JsonCodec<Item>.

#include <optional>
#include <string>
#include <vector>

#include "app/storage/app_session_local_storage.h"
#include "app/storage/attempt_store_helpers.h"
#include "app/storage/practice_storage_bucket.h"

namespace sorvani::app {

template <class Item>
struct CorrectedAttemptAppend {
  std::string teilId;
  ExerciseAttempt attempt;
  TextMap answers = {};
  std::vector<Item> corrections = {};
  std::int64_t correctCount = 0;
  std::int64_t total = 0;  // questions (reading) or gaps (Sprachbausteine)
  bool timed = false;
};

template <class Item>
struct CorrectedAttemptDetail {
  ExerciseAttempt attempt;
  TextMap answers;
  std::vector<Item> corrections;
  std::optional<std::int64_t> correctCount;
  std::optional<std::int64_t> total;
  bool timed = false;
  bool hasCorrige() const { return !corrections.empty() || !answers.empty(); }
};

// The JSON-level record of a stored attempt and what the detail reads from it.
struct CorrectedAttemptRecord {
  ExerciseAttempt attempt;
  TextMap answers;
  std::vector<StoreJson> corrections;  // the object elements of "corrections"
  std::optional<std::int64_t> correctCount;
  std::optional<std::int64_t> total;
  bool timed = false;
};

class CorrectedAttemptsLocalStorage : public AttemptsLocalStorageBase {
 public:
  async::Task<void> replaceAttempts(std::string teilId, std::vector<ExerciseAttempt> attempts) {
    return replacePlain(std::move(teilId), std::move(attempts));
  }
  async::Task<void> clearAll();
  // The server's list replaces the part's list, but a record of the same id keeps its
  // stored answers, corrections, counts and timed flag, and stored records the server does
  // not list yet stay when they hold answers or corrections (a save still on its way).
  async::Task<void> replaceAttemptsKeepingDetails(std::string teilId, std::vector<ExerciseAttempt> attempts);

  // Appends a record without looking for an attempt of the same id.
  template <class Item>
  async::Task<void> appendAttempt(CorrectedAttemptAppend<Item> args) {
    std::vector<StoreJson> corrections;
    corrections.reserve(args.corrections.size());
    for (const auto& c : args.corrections) corrections.emplace_back(JsonCodec<Item>::write(c));
    co_await appendRecord(std::move(args.teilId), std::move(args.attempt), std::move(args.answers),
                          std::move(corrections), args.correctCount, args.total, args.timed);
  }

  // The first stored record of the part with that id; a correction the item reader
  // rejects fails the call.
  template <class Item>
  async::Task<std::optional<CorrectedAttemptDetail<Item>>> getAttemptDetail(std::string teilId, std::string attemptId) {
    auto raw = findRecord(teilId, attemptId);
    if (!raw) co_return std::nullopt;
    CorrectedAttemptDetail<Item> d;
    d.attempt = std::move(raw->attempt);
    d.answers = std::move(raw->answers);
    for (const auto& c : raw->corrections) d.corrections.push_back(JsonCodec<Item>::read(nlohmann::json(c)));
    d.correctCount = raw->correctCount;
    d.total = raw->total;
    d.timed = raw->timed;
    co_return d;
  }

  async::Task<void> appendRecord(std::string teilId, ExerciseAttempt attempt, TextMap answers,
                                 std::vector<StoreJson> corrections, std::int64_t correctCount, std::int64_t total,
                                 bool timed);
  std::optional<CorrectedAttemptRecord> findRecord(const std::string& teilId, const std::string& attemptId);

 protected:
  CorrectedAttemptsLocalStorage(std::string baseKey, std::string totalKey, PracticeStorageBucket bucket,
                                prefs::PreferenceStore* store);
  std::string totalKey_;
};

// A module's history in both buckets (its own and the exams catalogue's), emptied.
template <class Store>
async::Task<void> clearCorrectedAttemptsInBothBuckets(prefs::PreferenceStore* store) {
  co_await Store(PracticeStorageBucket::forModule(), store).clearAll();
  co_await Store(PracticeStorageBucket::forExams(), store).clearAll();
}

// What a module's history adds to the session wipe: one step at `place`, named `what` in the
// log, and its base key in both buckets.
template <class Store>
SessionWipeShare correctedAttemptsWipeShare(int place, const char* what) {
  SessionWipeShare share;
  share.steps = {{place, what, [](prefs::PreferenceStore* p, VXSecureStorage*) -> async::Task<void> {
                    co_await Store::clearAllBuckets(p);
                  }}};
  share.bucketedBaseKeys = {Store::kBaseKey};
  return share;
}

// The same for a module that also caches its content by model test (`Cache`, over any
// payload): the cache goes at `place`, named `contentWhat`, with its keys' prefix, and the
// history just after it.
template <class Store, class Cache>
SessionWipeShare correctedPracticeWipeShare(int place, const char* contentWhat, const char* attemptsWhat) {
  auto share = correctedAttemptsWipeShare<Store>(place + 1, attemptsWhat);
  share.steps.push_back({place, contentWhat, [](prefs::PreferenceStore* p, VXSecureStorage*) -> async::Task<void> {
                           co_await Cache(p).clearPayload();
                         }});
  share.keyPrefixes.push_back(Cache::kPayloadPrefix);
  return share;
}

}  // namespace sorvani::app
