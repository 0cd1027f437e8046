/*
 * Checks how login data, host tokens and a device identifier are stored, renewed and removed. One
 * group drives the storage class over its plugin channel into the desktop's Secret Service and
 * compares the whole store afterwards. A second group puts a handler of its own on the same
 * channel, so that the test decides each answer, its timing and its failure. Tasks run on the
 * test's thread: runUntilDone carries one to its end, while spawn with runUntil or drainPending
 * keeps several in flight to make them overlap. The identifier tests use preference files in a
 * temporary folder and no channel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/storage/device_id_storage.h"
#include "app/storage/vx_secure_storage.h"
#include "sorvani/async/run.h"
#include "sorvani/channels/channels.h"
#include "sorvani/engine/plugin_registrar.h"
#include "sorvani/plugins/secure_storage.h"
#include "sorvani/prefs/preference_store.h"

namespace fs = std::filesystem;
using namespace sorvani;
using app::DeviceIdStorage;
using app::VXSecureStorage;
using async::drainPending;
using async::runUntil;
using async::runUntilDone;
using async::spawn;
using async::Task;
using channels::Json;

namespace {

// ---- against the real plugin and the Secret Service ----

class SecureStorageTest : public ::testing::Test {
 protected:
  // The plugin must be registered on the bus before the first call can be answered. The deleteAll
  // call does two jobs: it gives each test an empty store, and it shows at once whether a keyring
  // is reachable, so that a missing service fails here with a clear message.
  void SetUp() override {
    messenger_ = std::make_shared<engine::PluginBus>();
    registrar_ = sorvani_plugin_registrar_new("secure_storage", messenger_, std::make_shared<engine::TextureRegistry>(),
                                              nullptr);
    secure_storage_plugin_register_with_registrar(registrar_);
    channels::setDefaultPluginBus(messenger_.get());
    try {
      call("deleteAll");
    } catch (const std::exception& e) {
      FAIL() << "no usable Secret Service (run inside dbus-run-session with gnome-keyring): " << e.what();
    }
  }
  // The default bus is a raw pointer to the bus this fixture owns, so it is reset before the
  // fixture goes away and the shared instance cannot follow it afterwards.
  void TearDown() override {
    channels::setDefaultPluginBus(nullptr);
    g_object_unref(registrar_);
  }
  // Runs the call to its end and returns the answer; a failure arrives as an exception, which
  // SetUp relies on. The arguments default to an empty object, not to null.
  Json call(const std::string& method, Json args = Json::object()) {
    return runUntilDone(channels::PluginChannel(*messenger_, VXSecureStorage::kChannel).invoke(method, args));
  }
  // Reads the complete store, so that comparing it with a map also reveals keys that should not be
  // there.
  std::map<std::string, std::string> all() { return call("readAll").get<std::map<std::string, std::string>>(); }

  std::shared_ptr<engine::PluginBus> messenger_;
  SorvaniPluginRegistrar* registrar_ = nullptr;
};

TEST_F(SecureStorageTest, LoginDataIsStoredWithTheAccessTokenTwiceAndRenewedTogether) {
  auto& s = VXSecureStorage::instance();  // the default messenger
  // Quotes, braces and letters outside ASCII must come back byte for byte, since the text is
  // compared as a whole.
  const std::string user = R"({"id":"u1","email":"ä@b.c","firstName":"Zoë"})";
  runUntilDone(s.saveLoginData("access-1", "refresh-1", user, "u1", "student"));
  // The access token sits under both auth_token and user_token, which is why a renewal has to
  // change the two together.
  EXPECT_EQ(all(), (std::map<std::string, std::string>{{"auth_token", "access-1"},
                                                       {"refresh_token", "refresh-1"},
                                                       {"user_token", "access-1"},
                                                       {"user_id", "u1"},
                                                       {"user_role", "student"},
                                                       {"user_data", user}}));
  EXPECT_EQ(runUntilDone(s.getAuthToken()), "access-1");
  EXPECT_EQ(runUntilDone(s.getRefreshToken()), "refresh-1");
  EXPECT_EQ(runUntilDone(s.getUserData()), user);

  runUntilDone(s.updateAuthTokens("access-2", "refresh-2"));
  auto after = all();
  EXPECT_EQ(after["auth_token"], "access-2");
  EXPECT_EQ(after["user_token"], "access-2");
  EXPECT_EQ(after["refresh_token"], "refresh-2");
  EXPECT_EQ(after["user_data"], user);
}

TEST_F(SecureStorageTest, ClearUserDataSucceedsOnAnEmptyStoreAndLeavesNothingOfTheSession) {
  VXSecureStorage s(messenger_.get());
  runUntilDone(s.clearUserData());
  EXPECT_TRUE(all().empty());
  EXPECT_EQ(runUntilDone(s.getAuthToken()), std::nullopt);

  runUntilDone(s.setSpeakingPeerHostToken("host-a", "room-a"));
  runUntilDone(s.saveLoginData("a", "r", "{}", "u", "student"));
  // These two keys are written straight to the channel because saveLoginData does not set them,
  // yet clearing the session must remove them as well.
  call("write", {{"key", "user_avatar"}, {"value", "x"}});
  call("write", {{"key", "user_actions"}, {"value", "y"}});
  runUntilDone(s.clearUserData());
  // The room is part of the key: "speaking_peer_host_token_" followed by "room-a". That keeps the
  // tokens of two rooms apart and out of the fixed list of keys that a sign-out deletes.
  EXPECT_EQ(all(), (std::map<std::string, std::string>{{"speaking_peer_host_token_room-a", "host-a"}}))
      << "host tokens are not part of the session's data";
}

TEST_F(SecureStorageTest, HostTokensOfTwoRoomsAreIndependent) {
  VXSecureStorage s(messenger_.get());
  runUntilDone(s.setSpeakingPeerHostToken("token-a", "room-a"));
  runUntilDone(s.setSpeakingPeerHostToken("token-b", "room-b"));
  EXPECT_EQ(runUntilDone(s.getSpeakingPeerHostToken("room-a")), "token-a");
  EXPECT_EQ(runUntilDone(s.getSpeakingPeerHostToken("room-b")), "token-b");
  runUntilDone(s.setSpeakingPeerHostToken("token-a2", "room-a"));
  runUntilDone(s.clearSpeakingPeerHostToken("room-b"));
  EXPECT_EQ(runUntilDone(s.getSpeakingPeerHostToken("room-a")), "token-a2");
  EXPECT_EQ(runUntilDone(s.getSpeakingPeerHostToken("room-b")), std::nullopt);
  runUntilDone(s.clearSpeakingPeerHostToken("room-b"));  // already gone: fine
}

// ---- order and failures, with a fake plugin on the channel ----

class FakeSecureStore {
 public:
  // The handler captures this, so the object must stay where it is while the handler is installed,
  // and the destructor takes the handler off again. The bus is held by reference and has to be
  // declared before the fake.
  explicit FakeSecureStore(engine::PluginBus& m) : m_(m) {
    m_.setPluginCallHandler(VXSecureStorage::kChannel,
                            [this](const engine::PluginCall& c, engine::PluginCallResponder r) {
                              std::string key = c.arguments.value("key", "");
                              // Logged before the failure is decided, so a call that fails still
                              // appears as the last entry of its sequence.
                              log.push_back(c.method + " " + key);
                              // The match is on method and key together, such as "write
                              // user_token". A failing call returns before it touches the values.
                              // An empty failOn matches nothing, because the logged text contains
                              // at least the space.
                              if (failOn == c.method + " " + key)
                                return r.error("secure_storage_error", "keyring locked");
                              if (c.method == "write") {
                                values[key] = c.arguments["value"];
                                r.success();
                              } else if (c.method == "delete") {
                                values.erase(key);
                                r.success();
                              } else if (c.method == "read") {
                                // A missing key is answered with null and not with an error, which
                                // the storage class turns into an empty optional.
                                r.success(values.count(key) ? values[key] : Json(nullptr));
                              } else {
                                r.notImplemented();
                              }
                            });
  }
  ~FakeSecureStore() { m_.setPluginCallHandler(VXSecureStorage::kChannel, nullptr); }
  std::vector<std::string> log;
  std::map<std::string, Json> values;
  std::string failOn;

 private:
  engine::PluginBus& m_;
};

TEST(SecureStorageSequence, WritesAndDeletesGoInOrderAndTheFirstFailureEndsTheSequence) {
  engine::PluginBus m;
  FakeSecureStore fake(m);
  VXSecureStorage s(&m);
  runUntilDone(s.saveLoginData("old-a", "old-r", "old-u", "old-id", "old-role"));
  EXPECT_EQ(fake.log, (std::vector<std::string>{"write auth_token", "write refresh_token", "write user_token",
                                                "write user_id", "write user_role", "write user_data"}));
  fake.log.clear();
  // The third of the six writes fails. The first two values are then new, while user_token and all
  // after it keep the old text: there is no rollback, and the caller learns of it through the
  // exception.
  fake.failOn = "write user_token";
  try {
    runUntilDone(s.saveLoginData("new-a", "new-r", "new-u", "new-id", "new-role"));
    FAIL() << "the failure must reach the caller";
  } catch (const channels::PluginError& e) {
    EXPECT_EQ(e.code, "secure_storage_error");
    EXPECT_STREQ(e.what(), "keyring locked");
  }
  EXPECT_EQ(fake.values["auth_token"], "new-a");
  EXPECT_EQ(fake.values["refresh_token"], "new-r");
  EXPECT_EQ(fake.values["user_token"], "old-a");
  EXPECT_EQ(fake.values["user_data"], "old-u");

  fake.log.clear();
  // The fourth delete fails, so the log ends there and the later keys, auth_token among them, are
  // not asked for.
  fake.failOn = "delete user_data";
  EXPECT_THROW(runUntilDone(s.clearUserData()), channels::PluginError);
  EXPECT_EQ(fake.log,
            (std::vector<std::string>{"delete user_token", "delete user_id", "delete user_role", "delete user_data"}));
  fake.log.clear();
  fake.failOn.clear();
  // A repeated sign-out starts again from the first key. Three of the eight are gone already, and
  // deleting them once more succeeds, so the second attempt can finish what the first left.
  runUntilDone(s.clearUserData());
  EXPECT_EQ(fake.log, (std::vector<std::string>{"delete user_token", "delete user_id", "delete user_role",
                                                "delete user_data", "delete user_actions", "delete auth_token",
                                                "delete refresh_token", "delete user_avatar"}));
  EXPECT_TRUE(fake.values.empty());
}

TEST(SecureStorageSequence, ARenewalNeverOutlivesASignOutThatOverlapsIt) {
  // The keyring answers a read with the value it had when asked, but late: a sign-out
  // that completes meanwhile must still win over the renewal.
  engine::PluginBus m;
  std::map<std::string, Json> values{{"auth_token", "a1"}, {"refresh_token", "r1"}};
  // Each entry pairs an unanswered read with the value found when it was asked, so later changes
  // to the store do not alter the late answer.
  std::vector<std::pair<engine::PluginCallResponder, Json>> heldReads;
  bool holdReads = true;
  m.setPluginCallHandler(VXSecureStorage::kChannel, [&](const engine::PluginCall& c, engine::PluginCallResponder r) {
    std::string key = c.arguments.value("key", "");
    if (c.method == "read") {
      Json v = values.count(key) ? values[key] : Json(nullptr);
      // emplace_back returns a reference; the trailing void() gives the expression the type void,
      // in line with the handler's other returns.
      if (holdReads) return heldReads.emplace_back(std::move(r), v), void();
      return r.success(v);
    }
    if (c.method == "write") values[key] = c.arguments["value"];
    if (c.method == "delete") values.erase(key);
    r.success();
  });
  VXSecureStorage s(&m);
  bool renewed = true, renewalDone = false, signedOut = false;
  // The coroutine takes pointers as parameters and captures nothing. Parameters are copied into
  // its frame, whereas captures would belong to the temporary lambda, which is gone by the time
  // the task resumes.
  spawn([](VXSecureStorage* s, bool* renewed, bool* done) -> Task<void> {
    *renewed = co_await s->updateAuthTokensIfCurrent("r1", "a2", "r2");
    *done = true;
  }(&s, &renewed, &renewalDone));
  // Makes sure the renewal has asked the store and is waiting before the sign-out starts;
  // otherwise the two might not overlap.
  EXPECT_TRUE(runUntil([&] { return heldReads.size() == 1; }));
  spawn([](VXSecureStorage* s, bool* done) -> Task<void> {
    co_await s->clearUserData();
    *done = true;
  }(&s, &signedOut));
  // Lets the sign-out go as far as it can while the renewal's read is still open.
  drainPending();
  // Must come before the answers are given: a read caused by them is then answered directly and
  // does not grow the vector that the loop is walking through.
  holdReads = false;
  for (auto& [r, v] : heldReads) r.success(v);
  EXPECT_TRUE(runUntil([&] { return renewalDone && signedOut; }));
  // Had the renewal written a2 and r2 after the deletes, both keys would be back and the user
  // signed in again.
  EXPECT_EQ(values.count("auth_token"), 0u);
  EXPECT_EQ(values.count("refresh_token"), 0u);
  // A renewal for a session that is no longer stored writes nothing.
  values["refresh_token"] = "r9";
  // The store holds r9 while the caller renews r1, so the comparison fails, the call reports false
  // and r3 is not written.
  EXPECT_FALSE(runUntilDone(s.updateAuthTokensIfCurrent("r1", "a3", "r3")));
  EXPECT_EQ(values["refresh_token"], "r9");
  m.setPluginCallHandler(VXSecureStorage::kChannel, nullptr);
}

// The first route's guard takes the answer of a read started while the app was built; it
// must never get a value older than a write of this process, or an old one at all.
TEST(SecureStorageSequence, AReadAheadAnswersOneReadAndNeverAStaleValue) {
  engine::PluginBus m;
  FakeSecureStore fake(m);
  fake.values["auth_token"] = "a1";
  VXSecureStorage s(&m);
  // Counts how often the store was asked for the token. The answers alone could not tell a value
  // fetched ahead from one fetched again, as both are "a1".
  auto reads = [&] { return std::count(fake.log.begin(), fake.log.end(), "read auth_token"); };

  s.readAhead(VXSecureStorage::kAuthToken);
  drainPending();
  EXPECT_EQ(reads(), 1) << "asked at once";
  EXPECT_EQ(runUntilDone(s.getAuthToken()), "a1");
  EXPECT_EQ(reads(), 1) << "the read took the answer ahead";
  EXPECT_EQ(runUntilDone(s.getAuthToken()), "a1");
  EXPECT_EQ(reads(), 2) << "a second read asks again";

  // A write in between (a sign-in) drops it, and so does a sign-out's delete.
  s.readAhead(VXSecureStorage::kAuthToken);
  // The answer read ahead still says "a1" at this point. Getting "a2" below shows that the write
  // made it void.
  runUntilDone(s.updateAuthTokens("a2", "r2"));
  EXPECT_EQ(runUntilDone(s.getAuthToken()), "a2");
  s.readAhead(VXSecureStorage::kAuthToken);
  runUntilDone(s.clearUserData());
  EXPECT_EQ(runUntilDone(s.getAuthToken()), std::nullopt);

  // An answer older than its limit is not taken (another process may have written since).
  fake.values["auth_token"] = "a3";
  s.readAhead(VXSecureStorage::kAuthToken);
  drainPending();
  // Changed behind the storage object's back, as another process would do it, so the object has no
  // write of its own to notice and can go by the age of the answer alone.
  fake.values["auth_token"] = "a4";
  // g_usleep counts microseconds, hence the factor 1000. The extra 50 ms puts the answer clearly
  // past its limit.
  g_usleep((VXSecureStorage::kReadAheadMs + 50) * 1000);
  EXPECT_EQ(runUntilDone(s.getAuthToken()), "a4");

  // A failure reaches the read that takes it, as its own failure would.
  fake.failOn = "read auth_token";
  s.readAhead(VXSecureStorage::kAuthToken);
  drainPending();
  // The store works again before the token is read, so a fresh read would succeed. The exception
  // can therefore come from nowhere but the answer fetched ahead.
  fake.failOn.clear();
  EXPECT_THROW(runUntilDone(s.getAuthToken()), channels::PluginError);
}

TEST(SecureStorageSequence, ABadAnswerOrAMissingPluginIsAClearError) {
  engine::PluginBus m;
  VXSecureStorage s(&m);
  // Nothing handles the channel yet, which must be told apart from a missing token: an exception
  // here, an empty optional there.
  EXPECT_THROW(runUntilDone(s.getAuthToken()), channels::PluginUnavailable);
  FakeSecureStore fake(m);
  // A number is not converted to text; an answer of the wrong type counts as an error.
  fake.values["auth_token"] = 42;
  EXPECT_THROW(runUntilDone(s.getAuthToken()), std::runtime_error);
}

// The sign-in check that runs on every page switch answers from what this process last saw
// of the access token; whatever it could not confirm, it leaves unknown.
TEST(SecureStorageSequence, KnowsWhetherATokenIsStoredAsItLastSawIt) {
  engine::PluginBus m;
  FakeSecureStore fake(m);
  VXSecureStorage s(&m);
  // The result has three states: true and false are confirmed, and an empty optional means that
  // the caller has to ask the store.
  EXPECT_EQ(s.knownSignedIn(), std::nullopt) << "nothing seen yet";
  fake.values["auth_token"] = "a1";
  runUntilDone(s.getRefreshToken());
  EXPECT_EQ(s.knownSignedIn(), std::nullopt) << "another key tells nothing";
  runUntilDone(s.getAuthToken());
  EXPECT_EQ(s.knownSignedIn(), true);
  runUntilDone(s.clearUserData());
  EXPECT_EQ(s.knownSignedIn(), false);
  runUntilDone(s.saveLoginData("a2", "r2", "{}", "u", "student"));
  EXPECT_EQ(s.knownSignedIn(), true);
  // The key exists but its text is empty, so presence alone does not count as signed in.
  fake.values["auth_token"] = "";
  runUntilDone(s.getAuthToken());
  EXPECT_EQ(s.knownSignedIn(), false) << "an empty token is no session";

  // Pairs the call that is to fail, in the form failOn expects, with an operation that reaches it.
  struct Failing {
    const char* call;
    std::function<Task<void>()> run;
  };
  // The first lambda is a coroutine that uses its capture of s after it has started. It stays
  // valid because the list that holds it lives until the loop ends and each task is finished
  // within its round.
  for (const auto& f : {Failing{"read auth_token", [&]() -> Task<void> { co_await s.getAuthToken(); }},
                        Failing{"write auth_token", [&] { return s.updateAuthTokens("a4", "r4"); }},
                        Failing{"delete auth_token", [&] { return s.clearUserData(); }}}) {
    fake.failOn.clear();
    // Brings every round back to a confirmed true, so the empty optional after the failure must
    // come from that failure and not from the round before. After a failed write or delete the
    // store may hold either state, hence unknown.
    runUntilDone(s.updateAuthTokens("a3", "r3"));
    ASSERT_EQ(s.knownSignedIn(), true);
    fake.failOn = f.call;
    EXPECT_THROW(runUntilDone(f.run()), channels::PluginError) << f.call;
    EXPECT_EQ(s.knownSignedIn(), std::nullopt) << f.call;
  }
}

TEST(SecureStorageSequence, AnAnswerThatAChangeOvertookTellsNothing) {
  // Reads and writes are answered when the test says; a write takes effect when answered.
  engine::PluginBus m;
  std::map<std::string, Json> values{{"auth_token", "a1"}};
  std::vector<engine::PluginCallResponder> reads;
  std::vector<std::pair<engine::PluginCallResponder, engine::PluginCall>> writes;
  m.setPluginCallHandler(VXSecureStorage::kChannel, [&](const engine::PluginCall& c, engine::PluginCallResponder r) {
    if (c.method == "read") return reads.push_back(std::move(r));
    writes.emplace_back(std::move(r), c);
  });
  // Answers the oldest open read with what the map holds now, not with what it held when asked. A
  // test that wants an outdated answer sets the map just before calling this.
  auto answerRead = [&] {
    auto r = std::move(reads.front());
    reads.erase(reads.begin());
    r.success(values.count("auth_token") ? values["auth_token"] : Json(nullptr));
    drainPending();
  };
  // Answers each write as it comes until the sequence that makes them is done.
  auto answerWritesUntil = [&](const bool& done) {
    // The flag comes in by reference because the spawned task sets it while this loop runs. A
    // sequence sends its next write after the last one is answered, so one pass at a time is
    // waited for; when the wait ends with done and no write, the loop condition stops it.
    while (!done && runUntil([&] { return done || !writes.empty(); })) {
      if (writes.empty()) continue;
      // Moved out and erased before it is answered, since the answer can resume the sequence and
      // add the next entry to the same vector.
      auto [r, c] = std::move(writes.front());
      writes.erase(writes.begin());
      std::string key = c.arguments.value("key", "");
      if (c.method == "write") values[key] = c.arguments["value"];
      else values.erase(key);
      r.success();
      drainPending();
    }
  };
  VXSecureStorage s(&m);
  // This coroutine reaches s through the lambda's capture. The lambda is a named local and not a
  // temporary, so it outlives the tasks spawned from it.
  auto read = [&s]() -> Task<void> { co_await s.getAuthToken(); };

  // Asked before a sign-out, answered after it with the token the sign-out deleted.
  spawn(read());
  ASSERT_TRUE(runUntil([&] { return reads.size() == 1; }));
  bool signedOut = false;
  spawn([](VXSecureStorage* s, bool* done) -> Task<void> {
    co_await s->clearUserData();
    *done = true;
  }(&s, &signedOut));
  answerWritesUntil(signedOut);
  ASSERT_TRUE(signedOut);
  EXPECT_EQ(s.knownSignedIn(), false);
  values["auth_token"] = "a1";  // as the keyring had it when asked
  // The late answer carries a token, yet the completed delete is newer knowledge, so the state has
  // to stay false.
  answerRead();
  EXPECT_EQ(s.knownSignedIn(), false);

  // Asked while a sign-in writes the token, answered before the write is.
  values.erase("auth_token");
  bool signedIn = false;
  spawn([](VXSecureStorage* s, bool* done) -> Task<void> {
    co_await s->saveLoginData("a2", "r2", "{}", "u", "student");
    *done = true;
  }(&s, &signedIn));
  // The first write of a sign-in is auth_token, and it is now held open with its outcome
  // undecided.
  ASSERT_TRUE(runUntil([&] { return writes.size() == 1; }));
  spawn(read());
  ASSERT_TRUE(runUntil([&] { return reads.size() == 1; }));
  answerRead();
  // The read found no token, but a write was under way, so "signed out" would be wrong a moment
  // later. Until the write is answered the state is unknown; its success then makes it true.
  EXPECT_EQ(s.knownSignedIn(), std::nullopt);
  answerWritesUntil(signedIn);
  ASSERT_TRUE(signedIn);
  EXPECT_EQ(s.knownSignedIn(), true);
  // The handler refers to locals of this test, so it is taken off the bus before they go out of
  // scope.
  m.setPluginCallHandler(VXSecureStorage::kChannel, nullptr);
}

// ---- device identifier ----

class DeviceIdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test binaries that run side by side out of each other's folder.
    // Removing the folder first clears what an earlier process with the same number may have left.
    dir_ = fs::temp_directory_path() / ("device-id-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// regex_match has to cover the whole text: exactly 32 lowercase hex digits, so 31 digits or an
// uppercase letter fail.
bool isIdentifier(const std::string& s) { return std::regex_match(s, std::regex("[0-9a-f]{32}")); }

TEST_F(DeviceIdTest, StoredTextIsKeptAndAnEmptyOrMissingOneIsReplaced) {
  struct Case {
    const char* name;
    // Without a value no file is written at all, which differs from a file that holds an empty
    // text.
    std::optional<Json> stored;
    const char* expected;  // null: a new identifier
  } cases[] = {
      {"missing", std::nullopt, nullptr},
      {"empty text", Json(""), nullptr},
      {"not a text", Json(7), nullptr},
      {"any non-empty text is kept", Json("My Device!"), "My Device!"},
      {"an identifier is kept", Json("0123456789abcdef0123456789abcdef"), "0123456789abcdef0123456789abcdef"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets its own file, p0.json, p1.json and so on, so an identifier created in one
    // cannot be found by the next.
    auto file = dir_ / ("p" + std::to_string(n++) + ".json");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the store below opens it.
    if (c.stored) std::ofstream(file) << Json{{DeviceIdStorage::kKey, *c.stored}}.dump();
    prefs::PreferenceStore store(file);
    DeviceIdStorage ids(&store);
    auto id = runUntilDone(ids.getOrCreate());
    if (c.expected) {
      EXPECT_EQ(id, c.expected);
    } else {
      EXPECT_TRUE(isIdentifier(id)) << id;
      // A second store on the same path has to take the value from the file, so this does not pass
      // on what the first one merely keeps in memory.
      EXPECT_EQ(prefs::PreferenceStore(file).getString(DeviceIdStorage::kKey), id) << "on disk before returned";
    }
    EXPECT_EQ(runUntilDone(ids.getOrCreate()), id) << "the second call returns the same";
    // A new object on the same store must agree too, which shows that the identifier is not just
    // remembered by the first object.
    EXPECT_EQ(runUntilDone(DeviceIdStorage(&store).getOrCreate()), id);
  }
}

TEST_F(DeviceIdTest, IdentifiersAreRandomAndAFailedWriteIsPassedOn) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    auto id = DeviceIdStorage::newIdentifier();
    EXPECT_TRUE(isIdentifier(id)) << id;
    seen.insert(id);
  }
  // A set drops duplicates, so 64 entries mean that all 64 identifiers were different.
  EXPECT_EQ(seen.size(), 64u);

  // A regular file stands where the path needs a folder, so the preferences cannot be written
  // below it, even by a user whom file permissions do not stop. The caller must get the error and
  // not an identifier that was not saved.
  std::ofstream(dir_ / "blocker") << "x";
  prefs::PreferenceStore store(dir_ / "blocker" / "preferences.json");
  EXPECT_THROW(runUntilDone(DeviceIdStorage(&store).getOrCreate()), std::system_error);
}

}  // namespace
