// Local store costs.
//   stores_bench [--benchmark_filter=...]     (the stores live in $TMPDIR)
//
// AppendAttempt/N: one reading attempt (answers and corrections) appended to a part whose
//   history holds N attempts, until it is durably on disk. The whole value is decoded,
//   changed and written back, so the cost grows with the history.
// AppendAttemptMainLoop/N: the part of it that runs on the main loop (decode, change,
//   encode, hand-off to the store's writer), timed alone.
// ClearAllEveryStoreFull: the session wipe with every per-user store filled (about 1.5 MB
//   of preferences); the secure store is an in-memory fake on the channel.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/features/listening/data/listening_audio_cache_wipe.h"
#include "app/features/speaking_peer/data/session_record_wipes.h"
#include "app/storage/app_session_local_storage.h"
#include "app/storage/catalogue_local_storage.h"
#include "app/features/exam_day/data/exam_day_local_storage.h"
#include "app/features/reading/data/reading_exercise_local_storage.h"
#include "app/features/speaking/data/speaking_teils_local_storage.h"
#include "app/features/writing/data/writing_exercise_local_storage.h"
#include "app/features/listening/data/listening_exercise_local_storage.h"
#include "app/features/sprachbausteine/data/sprachbausteine_exercise_local_storage.h"
#include "app/features/grammar_daily/data/grammar_local_storage.h"
#include "app/features/listening/data/listening_attempts_local_storage.h"
#include "app/storage/offline_submit_queue.h"
#include "app/features/reading/data/reading_attempts_local_storage.h"
#include "app/features/speaking/data/speaking_attempts_local_storage.h"
#include "app/features/sprachbausteine/data/sprachbausteine_attempts_local_storage.h"
#include "app/features/vocab/data/vocab_local_storage.h"
#include "app/storage/vx_secure_storage.h"
#include "app/features/writing/data/writing_attempts_local_storage.h"
#include "app/features/writing/data/writing_correction_local_storage.h"
#include "sorvani/async/run.h"
#include "sorvani/engine/plugin_bus.h"
#include "sorvani/prefs/preference_store.h"

namespace fs = std::filesystem;
using namespace sorvani;
using namespace sorvani::app;
using Json = nlohmann::json;

namespace {

// Blocks the caller by driving the loop until the task is done, with five minutes as the limit, so
// a benchmark body can time asynchronous work as one plain call.
template <class T>
T run(async::Task<T> t) {
  return async::runUntilDone(std::move(t), std::chrono::minutes(5));
}

// The process id in the directory name keeps two benches running at once out of each other's
// files. Only the directory is created here; the benchmarks remove an old file of the same name
// themselves.
fs::path scratch(const std::string& name) {
  auto dir = fs::temp_directory_path() / ("stores-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  return dir / name;
}

// The index makes the id unique and keeps the score within 0 to 100: attempt 250 scores 48. The
// other fields are constant, so records are nearly equal in size.
ExerciseAttempt attempt(int i) {
  ExerciseAttempt a;
  a.id = "attempt-" + std::to_string(i);
  a.date = "2025-01-01T10:00:00.000Z";
  a.score = i % 101;
  a.feedback = "Gut gemacht";
  a.durationSeconds = 600;
  return a;
}

// Each call carries five answers and five corrections whatever the index, so the cost of an append
// varies with the history and hardly with the new record.
CorrectedAttemptAppend<Json> readingAppend(int i) {
  CorrectedAttemptAppend<Json> args;
  args.teilId = "1";
  args.attempt = attempt(i);
  for (int q = 1; q <= 5; ++q) {
    args.answers["q" + std::to_string(q)] = "b";
    args.corrections.push_back({{"question", q}, {"chosen", "b"}, {"correct", "a"}, {"isCorrect", false}});
  }
  args.correctCount = 3;
  args.total = 5;
  args.timed = true;
  return args;
}

// A history of `n` attempts in part "1", in the form appendAttempt writes, written once.
void seedHistory(prefs::PreferenceStore& store, int n) {
  // The list is built in memory and stored with one write. Going through appendAttempt would
  // decode and rewrite the growing value n times.
  StoreJson list = StoreJson::array();
  for (int i = 0; i < n; ++i) {
    auto a = readingAppend(i);
    StoreJson r = recordFromAttempt(a.attempt);
    StoreJson answers = StoreJson::object();
    for (auto& [k, v] : a.answers) answers[k] = v;
    r["answers"] = std::move(answers);
    StoreJson corrections = StoreJson::array();
    for (auto& c : a.corrections) corrections.push_back(StoreJson(c));
    r["corrections"] = std::move(corrections);
    r["correctCount"] = a.correctCount;
    r["totalQuestions"] = a.total;
    r["timed"] = true;
    list.push_back(std::move(r));
  }
  StoreJson value = StoreJson::object();
  // The part must be the teilId that readingAppend uses, or the timed appends would go to another
  // list than the seeded one.
  value["1"] = std::move(list);
  store.setString(ReadingAttemptsLocalStorage::kBaseKey, value.dump());
  // Waits for the seeding write, so that it does not run on into the first timed append.
  run(store.flush());
}

void AppendAttempt(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto path = scratch("append-" + std::to_string(n) + ".json");
  // The library may call this function several times for one N while it settles on an iteration
  // count, so a file from an earlier call can be there. Removing it makes the store start empty.
  fs::remove(path);
  prefs::PreferenceStore store(path);
  seedHistory(store, n);
  // Kept as encoded text, so that going back to n attempts costs one setString and no new
  // encoding.
  const auto seeded = store.getString(ReadingAttemptsLocalStorage::kBaseKey).value();
  ReadingAttemptsLocalStorage reading({}, &store);
  // The seeded ids end at n - 1, so counting on from n gives each append a new id: with n = 10 the
  // first is attempt-10.
  int i = n;
  for (auto _ : state) {
    run(reading.appendAttempt(readingAppend(i++)));
    // The reset stays out of the measured time. Without it the history would grow by one record
    // per iteration and the result would no longer stand for n.
    state.PauseTiming();
    store.setString(ReadingAttemptsLocalStorage::kBaseKey, seeded);  // back to n attempts
    state.ResumeTiming();
  }
  state.SetLabel(std::to_string(fs::file_size(path) / 1024) + " KB file");
}
// Wall time is what counts here: time spent waiting for the disk would hardly show in the CPU time
// of this thread.
BENCHMARK(AppendAttempt)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void AppendAttemptMainLoop(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto path = scratch("append-turn-" + std::to_string(n) + ".json");
  fs::remove(path);
  prefs::PreferenceStore store(path);
  seedHistory(store, n);
  const auto seeded = store.getString(ReadingAttemptsLocalStorage::kBaseKey).value();
  ReadingAttemptsLocalStorage reading({}, &store);
  int i = n;
  for (auto _ : state) {
    // The coroutine gets the address of this flag, so the iteration must not end before the flag
    // is set; the wait further down sees to that.
    bool done = false;
    auto t0 = std::chrono::steady_clock::now();
    // Runs synchronously up to the wait for the disk; one loop turn hands the write off.
    async::spawn([](ReadingAttemptsLocalStorage* r, int i, bool* done) -> async::Task<void> {
      // The lambda captures nothing and takes its values as parameters, since these are kept in
      // the coroutine's frame, while the lambda object itself is gone after the spawn statement.
      // Building the arguments falls within the timed span too.
      auto args = readingAppend(i);
      co_await r->appendAttempt(std::move(args));
      *done = true;
    }(&reading, i++, &done));
    // FALSE makes this turn non-blocking: if nothing is ready it returns at once, and no idle
    // waiting gets into the time.
    g_main_context_iteration(nullptr, FALSE);
    auto t1 = std::chrono::steady_clock::now();
    // Hands over seconds, the unit the library expects; the wait and the reset below come after t1
    // and are not counted.
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    async::runUntil([&] { return done; }, std::chrono::minutes(1));
    store.setString(ReadingAttemptsLocalStorage::kBaseKey, seeded);
    // The reset must be on disk before the next iteration, or its write could overlap the next
    // timed span.
    run(store.flush());
  }
}
// UseManualTime makes the library report the durations given to SetIterationTime instead of its
// own clock.
BENCHMARK(AppendAttemptMainLoop)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime();

// In-memory secure storage on a channel: what the plugin does, without a keyring.
void serveFakeSecureStorage(engine::PluginBus& m, std::shared_ptr<std::map<std::string, std::string>> data) {
  // The handler holds its own shared pointer to the map, so the data lives as long as the handler
  // does, even if the caller keeps no reference.
  m.setPluginCallHandler(VXSecureStorage::kChannel,
                         [data](const engine::PluginCall& call, engine::PluginCallResponder r) {
                           const auto key = call.arguments.is_object() ? call.arguments.value("key", "") : "";
                           if (call.method == "read") {
                             auto it = data->find(key);
                             // An absent key is a successful read with a null result, not an
                             // error.
                             r.success(it == data->end() ? Json(nullptr) : Json(it->second));
                           } else if (call.method == "write") {
                             (*data)[key] = call.arguments.value("value", "");
                             r.success();
                           } else if (call.method == "delete") {
                             // Erasing a key that is not there does nothing, and the call still
                             // succeeds.
                             data->erase(key);
                             r.success();
                           } else {
                             r.notImplemented();
                           }
                         });
}

// Writes the same keys and values on each call, so every wipe starts from the same contents. It
// returns after the flush, with the preferences on disk.
void fillEveryStore(prefs::PreferenceStore& s, VXSecureStorage& secure) {
  auto* p = &s;
  for (auto bucket : {PracticeStorageBucket::forModule(), PracticeStorageBucket::forExams()}) {
    StoreJson listening = StoreJson::object(), plain = StoreJson::object();
    for (int teil = 1; teil <= 5; ++teil) {
      StoreJson l = StoreJson::array(), a = StoreJson::array();
      // Five parts of 200 attempts give 1000 records in each of the two lists, for each bucket.
      for (int i = 0; i < 200; ++i) {
        auto r = recordFromAttempt(attempt(i));
        // The order matters: the bare record is copied into the plain list first, and only then
        // does it get answers and a key and move into the listening list.
        a.push_back(r);
        r["answers"] = {{"q1", "a"}, {"q2", "b"}};
        r["answerKey"] = {{"q1", "a"}, {"q2", "c"}};
        l.push_back(std::move(r));
      }
      listening[std::to_string(teil)] = std::move(l);
      plain[std::to_string(teil)] = std::move(a);
    }
    s.setString(bucket.prefsKey(ListeningAttemptsLocalStorage::kBaseKey), listening.dump());
    s.setString(bucket.prefsKey(ReadingAttemptsLocalStorage::kBaseKey), listening.dump());
    s.setString(bucket.prefsKey(SprachbausteineAttemptsLocalStorage::kBaseKey), listening.dump());
    s.setString(bucket.prefsKey(WritingAttemptsLocalStorage::kBaseKey), plain.dump());
    s.setString(bucket.prefsKey(WritingAttemptsLocalStorage::kAttemptTeilBaseKey), R"({"a":"1"})");
    s.setString(bucket.prefsKey(SpeakingAttemptsLocalStorage::kBaseKey), plain.dump());
  }
  // About 20 KB of text. The loop below stores it four times for each of ten modules, some 800 KB
  // in all.
  const std::string payload = Json{{"content", std::string(20000, 'p')}}.dump();
  for (int m = 1; m <= 10; ++m) {
    s.setString(ReadingExerciseLocalStorage<Json>::prefsKeyExercisePayload(m), payload);
    s.setString(SprachbausteineExerciseLocalStorage<Json>::prefsKeyExercisePayload(m), payload);
    for (int t = 1; t <= 2; ++t) s.setString(WritingExerciseConstants::prefsKeyForTeil(std::to_string(t), m), payload);
  }
  for (const char* key : {ListeningExerciseLocalStorage<Json>::kKey,
                          ListeningTeilsLocalStorage::kKey,
                          WritingTeilsLocalStorage::kKey,
                          SpeakingTeilsLocalStorage<Json>::kKey,
                          WritingCorrectionLocalStorage<Json>::kKey,
                          "zarn_progress_me_cache_v1",
                          ModelltestsLocalStorage<Json>::kKey,
                          PrepTipsLocalStorage<Json>::kKey,
                          ExamDayLocalStorage::kSessionsKey,
                          ExamDayLocalStorage::kResultQueriesKey,
                          GrammarDailyOfTheDayLocalStorage::kCacheKey,
                          GrammarDailyPracticeLocalStorage::kKey,
                          GrammarQcmProgressLocalStorage::kProgressKey,
                          GrammarDailyAttemptsLocalStorage::kKey,
                          GrammarQcmHistoryLocalStorage<Json>::kKey,
                          VocabLocalStorage::kWeekKey,
                          VocabLocalStorage::kProgressKey,
                          VocabLocalStorage::kPendingKey,
                          VocabLocalStorage::kQuizAttemptsKey,
                          OfflineSubmitQueue::kKey,
                          ListeningAudioCacheKeys::kMeta,
                          ListeningAudioCacheKeys::kCalendarDay,
                          ListeningAudioCacheKeys::kGrantedUrls}) {
    s.setString(key, payload);
  }
  s.setString(GrammarDailyOfTheDayLocalStorage::kScopeKey, "t|1|de");
  // This value is a list of strings, so it can't go through the loop above, which stores plain
  // strings.
  s.setStringList(GrammarQcmProgressLocalStorage::kCompletedLevelsKey, {"1", "2"});
  s.setString(SpeakingPeerSessionKeys::kActiveHost, R"({"roomId":"r1","expiresAt":"2030-01-01T00:00:00.000Z"})");
  s.setString(SpeakingPeerSessionKeys::kActiveGuest, R"({"roomId":"r2","expiresAt":"2030-01-01T00:00:00.000Z"})");
  s.setString("selected_locale", "de");
  // The token is stored for r1, the room named in the active host record above, and reaches the
  // fake store through the channel handler.
  run(secure.setSpeakingPeerHostToken("secret", "r1"));
  run(p->flush());
}

void ClearAllEveryStoreFull(benchmark::State& state) {
  auto path = scratch("wipe.json");
  fs::remove(path);
  prefs::PreferenceStore store(path);
  engine::PluginBus messenger;
  // Must come before the first fill, which already writes a token over this channel.
  serveFakeSecureStorage(messenger, std::make_shared<std::map<std::string, std::string>>());
  VXSecureStorage secure(&messenger);
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Each wipe empties what it measures, so the stores are filled again, untimed, before every
    // iteration.
    fillEveryStore(store, secure);
    // Read between the flush that ends the fill and the wipe, so it is the full size; the label
    // shows the last iteration's value.
    bytes = fs::file_size(path);
    state.ResumeTiming();
    // The storage object is a temporary that lives to the end of this statement, and run blocks
    // within it, so the object outlasts the wipe. Building it and its list of shares is timed as
    // well.
    run(AppSessionLocalStorage(
            &store, &secure,
            {listeningSessionWipeShare(), readingSessionWipeShare(), sprachbausteineSessionWipeShare(),
             writingSessionWipeShare(), speakingSessionWipeShare(), examDaySessionWipeShare(),
             grammarSessionWipeShare(), vocabSessionWipeShare(), peerRoomSessionWipeShare()})
            .clearAll());
  }
  state.SetLabel(std::to_string(bytes / 1024) + " KB before");
}
BENCHMARK(ClearAllEveryStoreFull)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Supplies main, which reads the --benchmark_ options and runs the benchmarks registered above.
BENCHMARK_MAIN();
