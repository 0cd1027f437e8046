#include "app/storage/app_session_local_storage.h"
#include "app/storage/storage_notices.h"

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/models/logging/log.h"
#include "app/storage/catalogue_local_storage.h"
#include "app/storage/exam_day_local_storage.h"
#include "app/storage/exercise_content_caches.h"
#include "app/storage/grammar_local_storage.h"
#include "app/storage/listening_attempts_local_storage.h"
#include "app/storage/offline_submit_queue.h"
#include "app/storage/reading_attempts_local_storage.h"
#include "app/storage/session_record_wipes.h"
#include "app/storage/speaking_attempts_local_storage.h"
#include "app/storage/sprachbausteine_attempts_local_storage.h"
#include "app/storage/vocab_local_storage.h"
#include "app/storage/writing_attempts_local_storage.h"
#include "app/storage/writing_correction_local_storage.h"

namespace sorvani::app {

namespace {

constexpr const char* kProgressMeCacheKey = "zarn_progress_me_cache_v1";
constexpr const char* kQcmProgressScopeKey = "zarn_grammar_qcm_progress_scope_v1";

// Raw JSON stands in for the module record types: the steps only clear keys.
using AnyJson = nlohmann::json;

const std::vector<std::string>& bucketedBaseKeys() {
  static const std::vector<std::string> keys = {
      ListeningAttemptsLocalStorage::kBaseKey,          ReadingAttemptsLocalStorage::kBaseKey,
      SprachbausteineAttemptsLocalStorage::kBaseKey,    WritingAttemptsLocalStorage::kBaseKey,
      WritingAttemptsLocalStorage::kAttemptTeilBaseKey, SpeakingAttemptsLocalStorage::kBaseKey,
  };
  return keys;
}

const std::vector<std::string>& plainKeys() {
  static const std::vector<std::string> keys = {
      ListeningTeilsLocalStorage::kKey,
      "zarn_listening_teils_v2",  // the listening part lists by model test
      ListeningExerciseLocalStorage<AnyJson>::kKey,
      WritingTeilsLocalStorage::kKey,
      SpeakingTeilsLocalStorage<AnyJson>::kKey,
      WritingCorrectionLocalStorage<AnyJson>::kKey,
      kProgressMeCacheKey,
      ModelltestsLocalStorage<AnyJson>::kKey,
      PrepTipsLocalStorage<AnyJson>::kKey,
      ExamDayLocalStorage::kSessionsKey,
      ExamDayLocalStorage::kResultQueriesKey,
      GrammarDailyOfTheDayLocalStorage::kCacheKey,
      GrammarDailyOfTheDayLocalStorage::kScopeKey,
      GrammarDailyPracticeLocalStorage::kKey,
      GrammarQcmProgressLocalStorage::kProgressKey,
      GrammarQcmProgressLocalStorage::kCompletedLevelsKey,
      kQcmProgressScopeKey,
      GrammarDailyAttemptsLocalStorage::kKey,
      GrammarQcmHistoryLocalStorage<AnyJson>::kKey,
      VocabLocalStorage::kWeekKey,
      VocabLocalStorage::kProgressKey,
      VocabLocalStorage::kPendingKey,
      VocabLocalStorage::kQuizAttemptsKey,
      OfflineSubmitQueue::kKey,
      ListeningAudioCacheKeys::kMeta,
      ListeningAudioCacheKeys::kCalendarDay,
      ListeningAudioCacheKeys::kGrantedUrls,
      SpeakingPeerSessionKeys::kActiveHost,
      SpeakingPeerSessionKeys::kActiveGuest,
  };
  return keys;
}

const std::vector<std::string>& keyPrefixes() {
  static const std::vector<std::string> prefixes = {
      ReadingExerciseConstants::kPayloadPrefix,
      SprachbausteineExerciseConstants::kPayloadPrefix,
      WritingExerciseConstants::kPayloadPrefix,
  };
  return prefixes;
}

}  // namespace

bool AppSessionLocalStorage::isSessionKey(const std::string& key) {
  for (const auto& k : plainKeys()) {
    if (key == k) return true;
  }
  const PracticeStorageBucket exams = PracticeStorageBucket::forExams();
  for (const auto& base : bucketedBaseKeys()) {
    if (key == base || key == exams.prefsKey(base)) return true;
  }
  for (const auto& prefix : keyPrefixes()) {
    if (key.starts_with(prefix)) return true;
  }
  return false;
}

async::Task<void> AppSessionLocalStorage::clearAll() {
  auto* p = &handle_.get();
  auto* secure = secure_;
  // Deferred writes requested before this point are dropped when they come to run.
  advanceSessionEpoch();

  // Each step is a coroutine lambda so that the store object it makes lives until its
  // clear has finished.
  using Step = std::function<async::Task<void>()>;
  const std::vector<std::pair<const char*, Step>> steps = {
      {"reading exercise payloads",
       [p]() -> async::Task<void> { co_await ReadingExerciseLocalStorage<AnyJson>(p).clearPayload(); }},
      {"reading attempts", [p]() -> async::Task<void> { co_await ReadingAttemptsLocalStorage::clearAllBuckets(p); }},
      {"listening attempts",
       [p]() -> async::Task<void> { co_await ListeningAttemptsLocalStorage::clearAllBuckets(p); }},
      {"listening part list", [p]() -> async::Task<void> { co_await ListeningTeilsLocalStorage(p).clearTypes(); }},
      {"listening exercise payloads",
       [p]() -> async::Task<void> { co_await ListeningExerciseLocalStorage<AnyJson>(p).clearAll(); }},
      {"Sprachbausteine exercise payloads",
       [p]() -> async::Task<void> { co_await SprachbausteineExerciseLocalStorage<AnyJson>(p).clearPayload(); }},
      {"Sprachbausteine attempts",
       [p]() -> async::Task<void> { co_await SprachbausteineAttemptsLocalStorage::clearAllBuckets(p); }},
      {"writing part list", [p]() -> async::Task<void> { co_await WritingTeilsLocalStorage(p).clearTypes(); }},
      {"writing exercise payloads",
       [p]() -> async::Task<void> { co_await WritingExerciseLocalStorage<AnyJson>(p).clearAll(); }},
      {"writing attempts", [p]() -> async::Task<void> { co_await WritingAttemptsLocalStorage::clearAllBuckets(p); }},
      {"speaking attempts", [p]() -> async::Task<void> { co_await SpeakingAttemptsLocalStorage::clearAllBuckets(p); }},
      {"writing corrections",
       [p]() -> async::Task<void> { co_await WritingCorrectionLocalStorage<AnyJson>(p).clearAll(); }},
      {"progress cache", [p]() -> async::Task<void> { co_await removeStoredKeys(*p, kProgressMeCacheKey); }},
      {"model test of the week",
       [p]() -> async::Task<void> { co_await ModelltestsLocalStorage<AnyJson>(p).clearOfTheWeek(); }},
      {"tips list", [p]() -> async::Task<void> { co_await PrepTipsLocalStorage<AnyJson>(p).clearTipsList(); }},
      {"exam day", [p]() -> async::Task<void> { co_await ExamDayLocalStorage(p).clearAll(); }},
      {"grammar lesson of the day",
       [p]() -> async::Task<void> { co_await GrammarDailyOfTheDayLocalStorage(p).clearAll(); }},
      {"grammar practice cache",
       [p]() -> async::Task<void> { co_await GrammarDailyPracticeLocalStorage(p).clearAll(); }},
      {"grammar multiple-choice progress",
       [p]() -> async::Task<void> {
         co_await GrammarQcmProgressLocalStorage(p).clearAll();
         co_await removeStoredKeys(*p, kQcmProgressScopeKey);
       }},
      {"grammar daily attempts", [p]() -> async::Task<void> { co_await GrammarDailyAttemptsLocalStorage(p).clear(); }},
      {"grammar multiple-choice history",
       [p]() -> async::Task<void> { co_await GrammarQcmHistoryLocalStorage<AnyJson>(p).clear(); }},
      {"vocabulary", [p]() -> async::Task<void> { co_await VocabLocalStorage(p).clearAll(); }},
      {"speaking part list",
       [p]() -> async::Task<void> { co_await SpeakingTeilsLocalStorage<AnyJson>(p).clearTypes(); }},
      {"offline submit queue", [p]() -> async::Task<void> { co_await OfflineSubmitQueue(p).clear(); }},
      {"listening audio cache", [p]() -> async::Task<void> { co_await clearListeningAudioCacheSessionData(p); }},
      {"hosted peer room", [p, secure]() -> async::Task<void> { co_await clearActivePeerHostSession(p, secure); }},
      {"joined peer room", [p]() -> async::Task<void> { co_await clearActivePeerGuestSession(p); }},
  };

  bool failed = false;
  for (const auto& [what, step] : steps) {
    try {
      co_await step();
    } catch (const std::exception& e) {
      failed = true;
      log::warning("session wipe", std::string(what) + " failed: " + e.what());
    } catch (...) {
      failed = true;
      log::warning("session wipe", std::string(what) + " failed");
    }
  }

  // Writes that other parts of the app made between the steps belong to the ended session.
  for (const auto& key : p->keys()) {
    if (isSessionKey(key)) p->remove(key);
  }
  advanceSessionEpoch();
  try {
    co_await p->flush();
  } catch (const std::exception& e) {
    failed = true;
    log::warning("session wipe", std::string("final write failed: ") + e.what());
  }
  // The previous learner's data may still be on disk: the learner must know.
  if (failed && notices_) notices_->report(StorageNotice::sessionWipeFailed);
}

}  // namespace sorvani::app
