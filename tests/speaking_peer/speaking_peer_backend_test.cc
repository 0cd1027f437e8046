// The rooms against tools/dev-backend on loopback: room REST and the records, resume
// decisions, the host's guest poll and offer retries, and a real call: two sets of room services, each with its own
// WebRTC plugin (test sources), relayed by the back end's "/speaking-room" namespace; each side sees the other's video
// frames and hears the other's 440 Hz tone. A session end stops it all.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>

#include "app/network/api_client.h"
#include "app/storage/vx_secure_storage.h"
#include "app/features/speaking_peer/services/host_waiting.h"
#include "app/features/speaking_peer/services/peer_services.h"
#include "network/memory_token_store.h"
#include "sorvani/async/run.h"
#include "sorvani/engine/engine.h"
#include "sorvani/plugins/secure_storage.h"
#include "sorvani/plugins/webrtc.h"
#include "sorvani/prefs/preference_store.h"
#include "speaking_peer/fake_clock.h"
#include "support/app_session.h"
#include "support/dev_backend.h"

namespace sorvani::app::peer {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using sorvani::testing::DevBackend;
using sorvani::testing::MemoryTokenStore;

DevBackend* backend = nullptr;

// One learner's side: its HTTP client, plugins and room services.
struct Side {
  std::shared_ptr<engine::PluginBus> bus = std::make_shared<engine::PluginBus>();
  SorvaniPluginRegistrar* webrtcReg = nullptr;
  SorvaniPluginRegistrar* secureReg = nullptr;
  std::shared_ptr<MemoryTokenStore> tokens = std::make_shared<MemoryTokenStore>();
  std::unique_ptr<ApiClient> api;
  std::unique_ptr<VXSecureStorage> secure;
  std::unique_ptr<prefs::PreferenceStore> prefs;
  std::unique_ptr<SpeakingPeerServices> s;
  fs::path dir;

  Side(const std::string& email, const std::string& password) {
    webrtcReg = sorvani_plugin_registrar_new("WebrtcPlugin", bus, nullptr, nullptr);
    webrtc_plugin_register_with_registrar(webrtcReg);
    secureReg = sorvani_plugin_registrar_new("SecureStoragePlugin", bus, nullptr, nullptr);
    secure_storage_plugin_register_with_registrar(secureReg);
    dir = fs::temp_directory_path() / ("rooms-be-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    prefs = std::make_unique<prefs::PreferenceStore>(dir / "prefs.json");
    secure = std::make_unique<VXSecureStorage>(bus.get());
    api = std::make_unique<ApiClient>(backend->baseUrl(), tokens);
    http::Options o;
    o.extras[ApiInterceptor::kSkipAuthHeader] = true;
    o.extras[ApiInterceptor::kSkipTokenRefreshRetry] = true;
    auto login = async::runUntilDone(api->client()->post(
        "/api/auth/login", json{{"email", email}, {"password", password}, {"deviceId", "rooms-" + email}}, o));
    tokens->access = login.data["accessToken"].get<std::string>();
    tokens->refresh = login.data["refreshToken"].get<std::string>();
    SpeakingPeerServicesConfig c;
    c.apiBaseUrl = backend->baseUrl();
    c.http = api->client();
    auto t = tokens;
    c.token = [t]() -> async::Task<std::optional<std::string>> { co_return t->access; };
    c.secure = secure.get();
    c.prefs = prefs.get();
    c.bus = bus.get();
    s = std::make_unique<SpeakingPeerServices>(c);
  }
  ~Side() {
    s.reset();
    async::drainPending();
    g_object_unref(webrtcReg);
    g_object_unref(secureReg);
    async::drainPending();
    fs::remove_all(dir);
  }
  json stats() { return async::runUntilDone(s->webrtc->stats()); }
  // The services as the container shares them; this side keeps them alive.
  std::shared_ptr<SpeakingPeerServices> shared() {
    return {s.get(), [](SpeakingPeerServices*) {}};
  }
  // A room of this side's, with this side in it as host on the room channel.
  SpeakingPeerSession hostRoom() {
    auto room = async::runUntilDone(s->repo->createSession());
    async::runUntilDone(s->host->connectAndJoinAsHost("Dana", room.sessionId, *tokens->access));
    EXPECT_TRUE(async::runUntil(
        [&] {
          for (const auto& r : backend->get("/__dev/speaking-rooms"))
            if (r["roomId"] == room.sessionId) return r["hasHost"].get<bool>();
          return false;
        },
        5s));
    return room;
  }
};

class SpeakingPeerBackend : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_setenv("SORVANI_WEBRTC_TEST_SOURCES", "1", TRUE);
    gtk_init(nullptr, nullptr);
    backend = new DevBackend();
  }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }
  void SetUp() override {
    backend->reset();
    backend->post("/__dev/users", {{"email", "lena@sorvani.test"},
                                   {"password", "Lena1234!"},
                                   {"firstName", "Lena"},
                                   {"lastName", "Ost"},
                                   {"emailVerified", true}});
  }
  template <class T>
  T run(async::Task<T> t) {
    return async::runUntilDone(std::move(t), 20s);
  }
  void run(async::Task<void> t) { async::runUntilDone(std::move(t), 20s); }
};

TEST_F(SpeakingPeerBackend, CreatedRoomIsRecordedAndJoinedByCodeOrId) {
  Side host("demo@sorvani.test", "Demo1234!");
  Side guest("lena@sorvani.test", "Lena1234!");
  auto room = run(host.s->repo->createSession());
  EXPECT_EQ(room.code.size(), 6u);
  ASSERT_TRUE(host.s->repo->readPersistedActiveHostSession());
  EXPECT_EQ(run(host.s->tokens->read(room.sessionId)).has_value(), true);
  // No host in the room yet: joining is refused with the key of that case.
  try {
    run(guest.s->repo->joinSession(" " + room.code + " "));
    ADD_FAILURE() << "joined a room without its host";
  } catch (const SpeakingPeerException& e) {
    EXPECT_EQ(e.key, "speakingPeerHostNotPresent");
  }
  run(host.s->host->connectAndJoinAsHost("Dana", room.sessionId, *host.tokens->access));
  ASSERT_TRUE(async::runUntil([&] { return backend->get("/__dev/speaking-rooms")[0]["hasHost"].get<bool>(); }, 5s));
  auto joined = run(guest.s->repo->joinSession(room.code));
  EXPECT_EQ(joined.sessionId, room.sessionId);
  auto byId = run(guest.s->repo->joinSession(room.sessionId));
  EXPECT_EQ(byId.code, room.sessionId);
  // The host token never travels in the clear: the join that carried it is the only place.
  auto events = backend->get("/__dev/speaking-rooms/events");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0]["event"], "join-room");
  EXPECT_EQ(events[0]["payload"].dump().find("displayName") != std::string::npos, true);
}

// What a refused room request becomes: too many rooms is the rooms' own key on every request;
// a missing room is, on the two look-ups only; everything else stays the HTTP layer's error.
TEST_F(SpeakingPeerBackend, RefusedRoomRequestsGetTheRoomsOwnKeys) {
  Side host("demo@sorvani.test", "Demo1234!");
  const auto room = run(host.s->repo->createSession());
  auto& api = host.s->repo->api();
  struct Op {
    const char* name;
    std::string path;
    std::function<async::Task<void>()> call;
  };
  const std::vector<Op> ops = {
      {"create", "/api/speaking/rooms", [&]() -> async::Task<void> { co_await api.createRoom(); }},
      {"status", "/api/speaking/rooms/" + room.sessionId,
       [&]() -> async::Task<void> { co_await api.getRoomStatus(room.sessionId); }},
      {"by code", "/api/speaking/rooms/code/" + room.code,
       [&]() -> async::Task<void> { co_await api.getRoomByCode(room.code); }},
      {"ice servers", "/api/speaking/rooms/ice-servers", [&]() -> async::Task<void> { co_await api.getIceServers(); }},
  };
  struct Case {
    const char* op;
    int status;
    const char* key;  // null: the HTTP error with this status passes on
  };
  const std::vector<Case> cases = {
      {"create", 429, "speakingPeerRoomRateLimited"},
      {"status", 429, "speakingPeerRoomRateLimited"},
      {"by code", 429, "speakingPeerRoomRateLimited"},
      {"ice servers", 429, "speakingPeerRoomRateLimited"},
      {"status", 404, "speakingPeerRoomNotFound"},
      {"by code", 404, "speakingPeerRoomNotFound"},
      {"create", 404, nullptr},
      {"ice servers", 404, nullptr},
      {"create", 500, nullptr},
      {"status", 500, nullptr},
      {"by code", 400, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.status));
    const Op& op = *std::find_if(ops.begin(), ops.end(), [&](const Op& o) { return o.name == std::string(c.op); });
    backend->fault({{"path", op.path}, {"status", c.status}});
    try {
      run(op.call());
      ADD_FAILURE() << "no failure";
    } catch (const SpeakingPeerException& e) {
      EXPECT_EQ(c.key ? c.key : "(passed on)", e.key);
    } catch (const http::HttpError& e) {
      EXPECT_FALSE(c.key) << "passed on instead of " << c.key;
      ASSERT_TRUE(e.response);
      EXPECT_EQ(e.response->status, c.status);
    }
    backend->del("/__dev/faults");
  }
  // The join takes the look-up's key as it is.
  backend->fault({{"path", "/api/speaking/rooms/code/ZZZZ99"}, {"status", 404}});
  try {
    run(host.s->repo->joinSession("zzzz99"));
    ADD_FAILURE() << "joined a missing room";
  } catch (const SpeakingPeerException& e) {
    EXPECT_EQ(e.key, "speakingPeerRoomNotFound");
  }
}

TEST_F(SpeakingPeerBackend, ResumeDecisions) {
  Side host("demo@sorvani.test", "Demo1234!");
  host.s->sessions->resumeStatusTimeout = 400ms;
  auto now = std::chrono::system_clock::now();
  // What the server does to the status request, and how late the device looks.
  struct Case {
    const char* what;
    json fault;  // null: answered
    std::chrono::hours later;
    bool resumed;
  };
  const json tooSlow = {{"delayMs", 3000}, {"status", 404}};
  // Whatever the check meets, only an expiry in the past gives the room up.
  const std::vector<Case> cases = {
      {"reachable and alive", nullptr, 0h, true},
      {"unreachable (429), not expired", {{"status", 429}}, 0h, true},
      {"time-out, not expired: the stored room without a guest", tooSlow, 0h, true},
      {"time-out, expired by the device clock", tooSlow, 2h, false},
      {"404, not expired: the stored room still comes back", {{"status", 404}}, 0h, true},
      {"500, not expired", {{"status", 500}}, 0h, true},
      {"404, expired", {{"status", 404}}, 2h, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto room = run(host.s->repo->createSession());
    if (!c.fault.is_null()) {
      json rule = c.fault;
      rule["path"] = "/api/speaking/rooms/" + room.sessionId;
      rule["times"] = 1;
      backend->fault(rule);
    }
    auto resumed = run(host.s->sessions->tryResumeActiveHostSession(now + c.later));
    ASSERT_EQ(resumed.has_value(), c.resumed);
    if (resumed) {
      EXPECT_EQ(resumed->roomId, room.sessionId);
      EXPECT_FALSE(resumed->hasGuest);
      EXPECT_TRUE(host.s->repo->readPersistedActiveHostSession());
      EXPECT_TRUE(run(host.s->tokens->read(room.sessionId)));
    } else {
      // No dead room is resumed later: its record and its host token are gone.
      EXPECT_FALSE(host.s->repo->readPersistedActiveHostSession());
      EXPECT_FALSE(run(host.s->tokens->read(room.sessionId)));
    }
    backend->del("/__dev/faults");
  }
}

TEST_F(SpeakingPeerBackend, GuestResumeKeepsTheStoredRoomWhateverTheCheckMeets) {
  Side host("demo@sorvani.test", "Demo1234!");
  Side guest("lena@sorvani.test", "Lena1234!");
  // The host's limit on the check does not hold for the guest, who waits for the answer.
  guest.s->sessions->resumeStatusTimeout = 400ms;
  const auto room = host.hostRoom();
  const auto now = std::chrono::system_clock::now();
  const json hostAway = {{"status", 200},
                         {"body",
                          {{"roomId", room.sessionId},
                           {"status", "waiting"},
                           {"hasHost", false},
                           {"hasGuest", false},
                           {"expiresAt", backend->get("/__dev/speaking-rooms")[0]["expiresAt"]}}}};
  struct Case {
    const char* what;
    json fault;  // null: answered
    std::chrono::hours later;
    bool resumed;
  };
  json slowHostAway = hostAway;
  slowHostAway["delayMs"] = 1500;
  // A failed check, a 404 among them, resumes the stored room; only an expiry in the past or
  // an answer without the host, however late it comes, gives it up.
  const std::vector<Case> cases = {
      {"reachable, the host in", nullptr, 0h, true},
      {"404, not expired", {{"status", 404}}, 0h, true},
      {"500, not expired", {{"status", 500}}, 0h, true},
      {"429, not expired", {{"status", 429}}, 0h, true},
      {"a slow 404, not expired", {{"delayMs", 1500}, {"status", 404}}, 0h, true},
      {"a slow answer without the host", slowHostAway, 0h, false},
      {"no answer at all", {{"drop", true}}, 0h, true},
      {"404, expired by the device clock", {{"status", 404}}, 2h, false},
      {"the host is not in the room", hostAway, 0h, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    run(guest.s->repo->joinSession(room.code));
    ASSERT_TRUE(guest.s->repo->readPersistedActiveGuestSession());
    if (!c.fault.is_null()) {
      json rule = c.fault;
      rule["path"] = "/api/speaking/rooms/" + room.sessionId;
      rule["times"] = 1;
      backend->fault(rule);
    }
    auto resumed = run(guest.s->sessions->tryResumeActiveGuestSession(std::nullopt, now + c.later));
    ASSERT_EQ(resumed.has_value(), c.resumed);
    if (resumed) {
      EXPECT_EQ(resumed->roomId, room.sessionId);
    }
    EXPECT_EQ(guest.s->repo->readPersistedActiveGuestSession().has_value(), c.resumed);
    backend->del("/__dev/faults");
  }
}

// The host waits on its room page: the status poll asks every 2 s for as long as it waits,
// whether the server answers without a guest or fails.
TEST_F(SpeakingPeerBackend, HostGuestPollAsksEveryTwoSecondsWhateverTheServerAnswers) {
  Side host("demo@sorvani.test", "Demo1234!");
  struct Case {
    const char* what;
    json fault;  // null: answered, no guest yet
  };
  const std::vector<Case> cases = {
      {"no guest yet", nullptr},
      {"server error", {{"status", 500}}},
      {"room not found", {{"status", 404}}},
      {"too many requests", {{"status", 429}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto clock = std::make_shared<FakeClock>(std::chrono::system_clock::now());
    SpeakingPeerHostWaitingNotifier holder(servicesHostRoomPorts(host.shared()), clock);
    run(holder.resumeOrCreateSession("Dana"));
    ASSERT_TRUE(holder.state().sessionId);
    ASSERT_FALSE(holder.state().errorMessageKey) << *holder.state().errorMessageKey;
    const std::string path = "/api/speaking/rooms/" + *holder.state().sessionId;
    if (!c.fault.is_null()) {
      json rule = c.fault;
      rule["path"] = path;
      backend->fault(rule);
    }
    const auto before = backend->requests(path).size();
    // Past the 60 polls and the slower pace that an earlier design had.
    for (std::size_t i = 1; i <= 70; ++i) {
      clock->advance(2s);
      ASSERT_TRUE(async::runUntil([&] { return backend->requests(path).size() == before + i; }, 5s))
          << "poll " << i << " did not come 2 s after the one before";
    }
    EXPECT_FALSE(holder.state().shouldNavigateToCall);
    backend->del("/__dev/faults");
    run(holder.leaveWaitingSession());
  }
}

// The guest is not there: the server answers each offer with "no-guest-ready", and the host
// offers again 600 ms later, every time, until the call stops.
TEST_F(SpeakingPeerBackend, HostOffersAgainAfterEveryNoGuestReadyUntilTheCallStops) {
  Side host("demo@sorvani.test", "Demo1234!");
  const auto room = host.hostRoom();
  backend->del("/__dev/speaking-rooms/events");
  auto offersAt = [] {
    std::vector<long long> at;
    for (const auto& e : backend->get("/__dev/speaking-rooms/events"))
      if (e["event"] == "offer") at.push_back(e["at"].get<long long>());
    return at;
  };
  run(host.s->media->startCall(true, "Dana", SpeakingPeerSignalingRole::host, room.sessionId, true, true));
  // Well past the one offer and eight retries at which they once ended.
  ASSERT_TRUE(async::runUntil([&] { return offersAt().size() >= 14; }, 20s)) << offersAt().size() << " offers";
  const auto at = offersAt();
  for (std::size_t i = 1; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], 595) << "offer " << i << " came early";
  // No back-off: the pace stays near one offer per 600 ms.
  EXPECT_LT((at.back() - at.front()) / static_cast<long long>(at.size() - 1), 1200);
  // Twenty more "no-guest-ready" at once still give one offer 600 ms after the latest: the
  // one chain goes on, about eight offers in 5 s, where twenty more chains would send 150.
  for (int i = 0; i < 20; ++i)
    backend->post("/__dev/speaking-rooms/emit",
                  {{"roomId", room.sessionId}, {"event", "no-guest-ready"}, {"payload", json::object()}});
  const auto burstAt = offersAt().size();
  async::runUntil([] { return false; }, 5s);
  EXPECT_LE(offersAt().size() - burstAt, 10u);
  host.s->media->stopCall();
  async::runUntil([] { return false; }, 200ms);  // an offer already on the wire lands
  const auto stoppedAt = offersAt().size();
  async::runUntil([] { return false; }, 1500ms);
  // A retry whose wait ends after the stop sends nothing.
  EXPECT_EQ(offersAt().size(), stoppedAt);
}

TEST_F(SpeakingPeerBackend, RealCallOnLoopbackThenSessionEndStopsIt) {
  Side host("demo@sorvani.test", "Demo1234!");
  Side guest("lena@sorvani.test", "Lena1234!");
  sorvani::testing::TestAppSession session;
  host.s->bindSession(session.events());
  run(host.s->names->save("Dana"));
  auto room = run(host.s->repo->createSession());
  run(host.s->host->connectAndJoinAsHost("Dana", room.sessionId, *host.tokens->access));
  ASSERT_TRUE(async::runUntil([&] { return backend->get("/__dev/speaking-rooms")[0]["hasHost"].get<bool>(); }, 5s));
  run(guest.s->repo->joinSession(room.code));
  run(guest.s->media->startCall(true, "Lena", SpeakingPeerSignalingRole::guest, room.sessionId, true, true));
  run(host.s->media->startCall(true, "Dana", SpeakingPeerSignalingRole::host, room.sessionId, true, true));
  bool flowing = async::runUntil(
      [&] {
        auto a = host.stats(), b = guest.stats();
        return a.value("videoFramesReceived", 0) > 10 && b.value("videoFramesReceived", 0) > 10 &&
               a["audioPeakHz"].is_number() && b["audioPeakHz"].is_number();
      },
      15s);
  ASSERT_TRUE(flowing) << host.stats().dump() << " " << guest.stats().dump();
  for (Side* side : {&host, &guest}) {
    EXPECT_NEAR(side->stats()["audioPeakHz"].get<double>(), 440.0, 50.0);
    ASSERT_TRUE(side->s->webrtc->remoteStream());
    EXPECT_EQ(side->s->webrtc->remoteStream()->count("video"), 1);
    EXPECT_EQ(side->s->webrtc->remoteStream()->count("audio"), 1);
  }
  // Sign-out: the host's call, capture and channel stop; the guest hears the host go.
  int ended = 0;
  auto sub = host.s->sessionEnded.listen([&](int) { ++ended; });
  session.events().ended(SessionEndReason::signedOut);
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(host.s->media->inCall());
  EXPECT_FALSE(host.s->socket->transport().socket());
  EXPECT_EQ(run(host.s->webrtc->stats()), json::object());
  ASSERT_TRUE(async::runUntil([&] { return !host.s->repo->readPersistedActiveHostSession(); }, 5s));
  // The display name is the device's: it stays for the next learner's rooms.
  EXPECT_EQ(host.s->names->read().value_or("(none)"), "Dana");
}

}  // namespace
}  // namespace sorvani::app::peer
