// The session wipe against every store, with the secure store served by the real
// secure-storage plugin (Secret Service in a private D-Bus session).

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/features/listening/data/listening_audio_cache_wipe.h"
#include "app/features/speaking_peer/data/session_record_wipes.h"
#include "app/storage/app_session_local_storage.h"
#include "app/storage/app_support_directory.h"
#include "app/storage/catalogue_local_storage.h"
#include "app/storage/device_id_storage.h"
#include "app/features/exam_day/data/exam_day_local_storage.h"
#include "app/features/exam_day/exam_day_feature.h"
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
#include "sorvani/channels/channels.h"
#include "sorvani/engine/plugin_registrar.h"
#include "sorvani/plugins/secure_storage.h"
#include "store_fixture.h"

namespace sorvani::app::testing {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// Preference keys that are not per user; the wipe must leave exactly these.
const std::map<std::string, std::string> kSurvivors = {
    {"selected_theme_mode", "dark"},
    {"selected_locale", "fr"},
    {"zarn_analytics_consent", "true"},
    {"zarn_attribution_first_open_logged", "true"},
    {"zarn_attribution_first_seen_at", "2024-01-01"},
    {"zarn_attribution_utm_source", "news"},
    {"zarn_attribution_utm_medium", "mail"},
    {"zarn_attribution_utm_campaign", "spring"},
    {"zarn_attribution_referrer", "x"},
    {"zarn_sounds_enabled_v1", "false"},
    {"start_seen", "true"},
    {"zarn_app_purpose_onboarding_seen", "true"},
    {"zarn_product_tour_auto_seen", "true"},
    {"settings_notifications_enabled", "false"},
    {"speaking_peer_display_name", "Zoë"},
};
// An exam-day block's answers not handed in yet: kept for the learner's return only.
constexpr const char* kAnswersKey = "exam_day_answers_att1_HOEREN";

// Every module's share, as the modules add them when they register.
std::vector<SessionWipeShare> everyShare() {
  // The list order does not set the running order: listening's share stands first here, yet the
  // sequence test expects "reading exercise payloads" as the first step. A new module's share has
  // to be added here, or these tests run the wipe without its steps.
  return {listeningSessionWipeShare(),  readingSessionWipeShare(),  sprachbausteineSessionWipeShare(),
          writingSessionWipeShare(),    speakingSessionWipeShare(), examDaySessionWipeShare(),
          grammarSessionWipeShare(),    vocabSessionWipeShare(),    peerRoomSessionWipeShare(),
          examAnswersSessionWipeShare()};
}

// Both stores come in as raw pointers, so a test can pair the real preferences with a secure store
// that fails. The full list of shares goes in each time, which keeps the tests on the same set of
// steps.
AppSessionLocalStorage wipeOf(prefs::PreferenceStore* store, VXSecureStorage* secure) {
  return AppSessionLocalStorage(store, secure, everyShare());
}

// Puts the real plugin and the app's secure-store wrapper on one in-process bus, so a wipe's token
// removal goes through the plugin to the Secret Service. Entries there can outlive a single test,
// so each test begins by emptying it; the exact key comparison in the first test depends on that.
class SessionWipeTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    messenger_ = std::make_shared<engine::PluginBus>();
    // The plugin gets the same bus that the wrapper below is built on. With two different buses
    // the wrapper's calls would find no handler.
    registrar_ = sorvani_plugin_registrar_new("secure_storage", messenger_, std::make_shared<engine::TextureRegistry>(),
                                              nullptr);
    secure_storage_plugin_register_with_registrar(registrar_);
    secure_ = std::make_unique<VXSecureStorage>(messenger_.get());
    try {
      // This first call doubles as a probe for the Secret Service. It comes after the registrar
      // and wrapper are set, because TearDown runs even when SetUp fails and releases both.
      secureCall("deleteAll");
    } catch (const std::exception& e) {
      // A fatal failure in SetUp makes the test framework skip the test body, so a missing service
      // gives this one message and not a string of unrelated mismatches.
      FAIL() << "no usable Secret Service (run inside dbus-run-session with gnome-keyring): " << e.what();
    }
  }
  // Takes things down in reverse: the wrapper, which was built on a plain pointer to the bus, goes
  // before the registrar, and the base class's part comes last.
  void TearDown() override {
    secure_.reset();
    g_object_unref(registrar_);
    StoreTest::TearDown();
  }

  // Talks to the plugin's channel directly, past the wrapper's own methods, so checks see what the
  // plugin holds and not what the wrapper reports.
  Json secureCall(const std::string& method, Json args = Json::object()) {
    return run(channels::PluginChannel(*messenger_, VXSecureStorage::kChannel).invoke(method, args));
  }
  std::set<std::string> secureKeys() {
    std::set<std::string> out;
    // The reply needs a name: items() only refers to the JSON value, and looping over a
    // temporary's items() would read a destroyed object.
    auto all = secureCall("readAll");
    for (auto& [k, v] : all.items()) out.insert(k);
    return out;
  }
  std::set<std::string> prefKeys() {
    auto keys = prefs().keys();
    return {keys.begin(), keys.end()};
  }
  // The device id is added separately because its value is generated at run time and so cannot
  // stand in the fixed table. With the table's 15 entries the expected set has 16 keys.
  std::set<std::string> survivorKeys() {
    std::set<std::string> out{DeviceIdStorage::kKey};
    for (auto& [k, v] : kSurvivors) out.insert(k);
    return out;
  }

  // Every store through its own operations, both practice contexts, plus the secure store.
  void fillEverything() {
    // The stores below are built without a store argument while the checks look at prefs(), so the
    // tests rely on both being the same preference store.
    auto* p = &prefs();
    run(DeviceIdStorage().getOrCreate());
    // Flags are stored as text too, "true" and not a boolean, because the first test reads every
    // survivor back with getString.
    for (auto& [k, v] : kSurvivors) p->setString(k, v);
    p->setString(kAnswersKey, R"({"q1": "a"})");
    for (auto bucket : {PracticeStorageBucket::forModule(), PracticeStorageBucket::forExams()}) {
      run(ListeningAttemptsLocalStorage(bucket).upsertAttempt(
          {.teilId = "1", .attempt = attempt("l1", "2024"), .answers = {{"q", "a"}}}));
      run(ReadingAttemptsLocalStorage(bucket).appendAttempt(
          CorrectedAttemptAppend<Json>{.teilId = "1", .attempt = attempt("r1"), .corrections = {Json{{"q", 1}}}}));
      run(SprachbausteineAttemptsLocalStorage(bucket).appendAttempt(
          CorrectedAttemptAppend<Json>{.teilId = "1", .attempt = attempt("s1")}));
      WritingAttemptsLocalStorage writing(bucket);
      run(writing.appendAttempt(attempt("w1"), "1"));
      run(writing.registerAttemptTeil("w1", "1"));
      run(SpeakingAttemptsLocalStorage(bucket).appendAttempt(attempt("sp1"), "1"));
    }
    // The last argument becomes the end of the key: the final test saves with 4 and finds
    // "zarn_reading_exercise_payload_v1_4". Saving with 1 and 2 therefore leaves two keys, and the
    // wipe has to find both.
    run(ReadingExerciseLocalStorage<Json>().savePayload(Json{{"teile", 1}}, 1));
    run(ReadingExerciseLocalStorage<Json>().savePayload(Json{{"teile", 2}}, 2));
    run(ListeningTeilsLocalStorage().saveTypes({ExerciseType{}}));
    p->setString(ListeningTeilsLocalStorage::kRetiredByModelltestKey, R"({"1":[]})");  // left by an earlier version
    run(ListeningExerciseLocalStorage<Json>().savePayload("1", Json{{"audioId", "a"}}, 1));
    run(SprachbausteineExerciseLocalStorage<Json>().savePayload(Json{{"teil1", 1}}, 1));
    run(WritingTeilsLocalStorage().saveTypes({ExerciseType{}}));
    run(WritingExerciseLocalStorage<Json>().savePayload("2", Json{{"id", "w"}}, 1));
    run(SpeakingTeilsLocalStorage<Json>().saveTypes({Json{{"id", "1"}}}));
    // The correction belongs to the attempt "w1" that the loop above appended and registered.
    run(WritingCorrectionLocalStorage<Json>().saveCorrection("w1", Json{{"score", 70}}, "1"));
    p->setString("zarn_progress_me_cache_v1", "{}");
    run(ModelltestsLocalStorage<Json>().saveOfTheWeek(Json{{"number", 1}}));
    run(PrepTipsLocalStorage<Json>().saveTipsList({Json{{"skill", "lesen"}}}));
    ExamDayLocalStorage examDay;
    run(examDay.replaceSessions({ExamSessionSummary{}}));
    run(examDay.saveResultAwaiting("att1"));
    GrammarDailyOfTheDayLocalStorage ofTheDay;
    run(ofTheDay.ensureScope(1, "de", "t"));
    run(ofTheDay.save("2025-01-01", {}, "de", GrammarDailyTopic{}));
    run(GrammarDailyPracticeLocalStorage().save("2025-01-01", "easy", {}, "de"));
    GrammarQcmProgressLocalStorage qcm;
    run(qcm.setNextIndex("1", 3));
    run(qcm.markLevelCompleted("1"));
    p->setString("zarn_grammar_qcm_progress_scope_v1", "x");
    run(GrammarDailyAttemptsLocalStorage().append(attempt("g1")));
    run(GrammarQcmHistoryLocalStorage<Json>().save(attempt("h1"), Json{{"scorePercent", 1}}));
    VocabLocalStorage vocab;
    run(vocab.saveWeek(Json::object(), nowMicros(), "de"));
    run(vocab.setProgress("w", "known"));
    run(vocab.setPending("w", "known"));
    run(vocab.appendQuizAttempt(attempt("v1")));
    OfflineSubmitQueueItem item;
    item.attemptId = "q1";
    item.module = "reading";
    item.endpoint = "/api/reading/submit";
    run(OfflineSubmitQueue().enqueue(item));
    p->setString(ListeningAudioCacheKeys::kMeta, "{}");
    p->setString(ListeningAudioCacheKeys::kCalendarDay, "2025-01-01");
    p->setString(ListeningAudioCacheKeys::kGrantedUrls, "{}");
    auto cacheDir = applicationSupportDirectory() / ListeningAudioCacheKeys::kDirectoryName;
    // The file sits one folder down, so the wipe has to delete the cache recursively; removing
    // just an empty folder would fail.
    fs::create_directories(cacheDir / "sub");
    // The stream is a temporary, so the file is closed and written by the end of this statement.
    std::ofstream(cacheDir / "sub" / "a.mp3") << "audio";
    // The room id matters: "hosted" matches the first host token saved below, while the token for
    // "other" has no record. That pair shows that the wipe removes only the token its record
    // names.
    p->setString(SpeakingPeerSessionKeys::kActiveHost,
                 R"({"roomId": "hosted", "expiresAt": "2030-01-01T00:00:00.000Z"})");
    p->setString(SpeakingPeerSessionKeys::kActiveGuest,
                 R"({"roomId": "joined", "expiresAt": "2030-01-01T00:00:00.000Z"})");
    // Source of the six login entries, from "auth_token" to "user_data", that the first test
    // expects to find after the wipe.
    run(secure_->saveLoginData("access", "refresh", R"({"id":"u1"})", "u1", "learner"));
    run(secure_->setSpeakingPeerHostToken("host-secret", "hosted"));
    run(secure_->setSpeakingPeerHostToken("other-secret", "other"));
    // The setString calls above are not awaited, so this flush brings them to disk before a test
    // goes on.
    run(p->flush());
  }

  // Declared before the wrapper that points to it, so it is destroyed after it.
  std::shared_ptr<engine::PluginBus> messenger_;
  // An owned GObject reference, null until SetUp and released by hand in TearDown.
  SorvaniPluginRegistrar* registrar_ = nullptr;
  std::unique_ptr<VXSecureStorage> secure_;
};

TEST_F(SessionWipeTest, LeavesExactlyTheKeysThatAreNotPerUser) {
  fillEverything();
  // Taken before the wipe for comparison afterwards. A matching key alone would not prove that the
  // id is still the same one.
  auto deviceId = run(DeviceIdStorage().getOrCreate());
  // Every per-user key the stores wrote is known to the wipe.
  for (const auto& key : prefKeys()) {
    // Checks both directions: "selected_locale" must not count as a session key, while the exam
    // answers must under the default scope. A store that gains a key unknown to the wipe fails
    // here with that key's name.
    EXPECT_EQ(wipeOf(&prefs(), secure_.get()).isSessionKey(key), !survivorKeys().count(key)) << key;
  }

  run(wipeOf(&prefs(), secure_.get()).clearAll());

  // Has to come before the next getOrCreate, which would make a new device id and so hide that the
  // wipe had removed the old one.
  EXPECT_EQ(prefKeys(), survivorKeys());
  for (auto& [k, v] : kSurvivors) EXPECT_EQ(prefs().getString(k), v) << k;
  EXPECT_EQ(run(DeviceIdStorage().getOrCreate()), deviceId);
  EXPECT_FALSE(fs::exists(applicationSupportDirectory() / ListeningAudioCacheKeys::kDirectoryName));
  // The hosted room's token goes with its record; the session itself is cleared elsewhere.
  EXPECT_EQ(secureKeys(), (std::set<std::string>{"auth_token", "refresh_token", "user_token", "user_id", "user_role",
                                                 "user_data", "speaking_peer_host_token_other"}));
  // What a restart reads back.
  prefs::PreferenceStore reopened(prefs().path());
  // A second store on the same path sees only the file, so this also requires clearAll to have
  // written its result by the time it completes.
  auto onDisk = reopened.keys();
  EXPECT_EQ(std::set<std::string>(onDisk.begin(), onDisk.end()), survivorKeys());

  // A second wipe in a row succeeds and changes nothing.
  run(wipeOf(&prefs(), secure_.get()).clearAll());
  EXPECT_EQ(prefKeys(), survivorKeys());
}

// The modules bring their own steps: together with the shared stores' they make one
// sequence, each step at its own place.
TEST_F(SessionWipeTest, TheStepsOfEveryShareRunInOneSequence) {
  // A new, renamed or moved step has to be changed here as well, since both names and order are
  // compared.
  const std::vector<std::string> sequence = {
      "reading exercise payloads",
      "reading attempts",
      "listening attempts",
      "listening part list",
      "listening exercise payloads",
      "Sprachbausteine exercise payloads",
      "Sprachbausteine attempts",
      "writing part list",
      "writing exercise payloads",
      "writing attempts",
      "speaking attempts",
      "writing corrections",
      "progress cache",
      "model test of the week",
      "tips list",
      "exam day",
      "grammar lesson of the day",
      "grammar practice cache",
      "grammar multiple-choice progress",
      "grammar daily attempts",
      "grammar multiple-choice history",
      "vocabulary",
      "speaking part list",
      "offline submit queue",
      "listening audio cache",
      "hosted peer room",
      "joined peer room",
      "exam-day answers",
  };
  auto wipe = wipeOf(&prefs(), secure_.get());
  std::vector<std::string> steps;
  std::set<int> places;
  for (const auto* step : wipe.steps()) {
    steps.push_back(step->what);
    // insert() reports false for a number already seen. Two steps with the same place would have
    // no defined order between them.
    EXPECT_TRUE(places.insert(step->place).second) << step->what << " shares its place " << step->place;
  }
  EXPECT_EQ(steps, sequence);
}

// Tokens that ran out, and the sign-in after, leave the answers the same learner comes back to;
// everything else goes as at a sign-out.
TEST_F(SessionWipeTest, AWipeForTheLearnersReturnKeepsTheAnswersNotHandedIn) {
  fillEverything();
  auto wipe = wipeOf(&prefs(), secure_.get());
  // The same key counts as a session key under the default scope, as the first test checks; the
  // scope passed with the call decides.
  EXPECT_FALSE(wipe.isSessionKey(kAnswersKey, SessionWipeScope::keepForReturn));
  run(wipe.clearAll(SessionWipeScope::keepForReturn));
  // The 16 usual survivors plus the answers: 17 keys.
  auto kept = survivorKeys();
  kept.insert(kAnswersKey);
  EXPECT_EQ(prefKeys(), kept);
  // The answers are only spared by that scope, not protected for good: a default wipe on the same
  // object removes them.
  run(wipe.clearAll());
  EXPECT_EQ(prefKeys(), survivorKeys());
}

TEST_F(SessionWipeTest, CorruptValuesDoNotStopTheOtherSteps) {
  fillEverything();
  for (const char* key : {ListeningAttemptsLocalStorage::kBaseKey, OfflineSubmitQueue::kKey,
                          GrammarQcmHistoryLocalStorage<Json>::kKey, SpeakingPeerSessionKeys::kActiveHost}) {
    // Not valid JSON, since the name after the brace has no quotes. A step that parses its value
    // before clearing it has to cope with that and still remove the key.
    prefs().setString(key, "{corrupt");
  }
  prefs().setInt(VocabLocalStorage::kWeekKey, 5);  // another type under a text key
  run(wipeOf(&prefs(), secure_.get()).clearAll());
  EXPECT_EQ(prefKeys(), survivorKeys());
  EXPECT_TRUE(run(OfflineSubmitQueue().loadAll()).empty());
  // An unreadable host record cannot name its room: that room's token stays.
  EXPECT_TRUE(secureKeys().count("speaking_peer_host_token_hosted"));
}

TEST_F(SessionWipeTest, AFailingSecureStoreDoesNotStopTheWipe) {
  fillEverything();
  // Nobody serves the secure-storage channel: the host token step fails, the record still goes.
  engine::PluginBus empty;
  VXSecureStorage unreachable(&empty);
  // The call stands unguarded on purpose: an error escaping from the token step would fail the
  // test.
  run(wipeOf(&prefs(), &unreachable).clearAll());
  EXPECT_EQ(prefKeys(), survivorKeys());
}

// A wipe that cannot write its end to disk still completes, and tells nobody.
TEST_F(SessionWipeTest, AWipeThatCannotReachTheDiskCompletesQuietly) {
  fillEverything();
  // No write may be pending while the file is swapped for a folder, or it could put the file back
  // in between.
  run(prefs().flush());
  // A data folder that takes no writes (modes do not stop root): a folder stands where the
  // store's file goes, so the write cannot replace it.
  const fs::path blocker = prefs().path();
  fs::remove(blocker);
  // The inner folder keeps the blocker from being empty, so a plain remove cannot clear it out of
  // the way.
  fs::create_directories(blocker / "x");
  EXPECT_NO_THROW(run(wipeOf(&prefs(), secure_.get()).clearAll()));
  EXPECT_EQ(prefKeys(), survivorKeys()) << "cleared in memory all the same";
  fs::remove_all(blocker);
}

TEST_F(SessionWipeTest, WritesMadeWhileTheWipeRunsAreSweptAway) {
  fillEverything();
  bool done = false;
  // The lambda captures nothing and takes pointers as parameters, because parameters are copied
  // into the coroutine's frame while captures would stay in the lambda object. The wipe and the
  // flag must outlive the coroutine.
  auto wipe = [](AppSessionLocalStorage* w, bool* done) -> async::Task<void> {
    co_await w->clearAll();
    *done = true;
  };
  AppSessionLocalStorage wiper = wipeOf(&prefs(), secure_.get());
  // Starts the wipe without waiting for it to end, which lets the test step in halfway.
  async::spawn(wipe(&wiper, &done));
  // Once the attempt stores are cleared, an earlier store is written again.
  ASSERT_TRUE(async::runUntil([&] { return !prefs().containsKey(SpeakingAttemptsLocalStorage::kBaseKey); }));
  // The wipe must still be running, or the late writes would simply come after it. Speaking
  // attempts are step 11 of 28, so the steps for reading payloads (1) and listening attempts (3)
  // are already past.
  ASSERT_FALSE(done);
  // Spawned writes change the store at once, without letting the wipe go on first.
  async::spawn([]() -> async::Task<void> {
    ReadingExerciseLocalStorage<Json> store;
    Json payload = {{"late", true}};
    // Uses 4, a number fillEverything did not save, so finding its key below proves that this
    // write happened and is not a leftover.
    co_await store.savePayload(std::move(payload), 4);
  }());
  async::spawn([]() -> async::Task<void> {
    ListeningAttemptsLocalStorage store(PracticeStorageBucket::forExams());
    ListeningAttemptUpsert args{.teilId = "1", .attempt = attempt("late")};
    co_await store.upsertAttempt(std::move(args));
  }());
  // Checked before the loop runs again, to be sure the write landed in the middle of the wipe.
  ASSERT_TRUE(prefs().containsKey("zarn_reading_exercise_payload_v1_4"));
  ASSERT_TRUE(async::runUntil([&] { return done; }));
  // The steps for both late keys had already run, so the step sequence alone would leave them
  // behind; the wipe has to catch such keys again before it completes.
  EXPECT_EQ(prefKeys(), survivorKeys());
}

}  // namespace
}  // namespace sorvani::app::testing
