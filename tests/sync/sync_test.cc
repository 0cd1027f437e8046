// Attempt identifiers, the submit routine, the queue replay with its triggers and the
// pending merge, against an HTTP server on loopback.

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/network/api_client.h"
#include "app/network/api_interceptor.h"
#include "app/network/network_exceptions.h"
#include "app/storage/app_session_local_storage.h"
#include "app/sync/attempt_id.h"
#include "app/sync/offline_submit_queue_replay.h"
#include "app/sync/post_submit_with_attempt_id.h"
#include "storage/store_fixture.h"
#include "support/loopback_server.h"

namespace sorvani::app::testing {
namespace {

using Json = nlohmann::json;
using sorvani::testing::Exchange;
using sorvani::testing::LoopbackServer;
using namespace std::chrono_literals;

// Supplies the constant "token", which a replay test later looks for in the authorization header.
// There is no refresh token, so a 401 cannot be answered with a renewed one.
class FixedTokenStore : public AuthTokenStore {
 public:
  async::Task<std::optional<std::string>> getAuthToken() override { co_return std::string("token"); }
  async::Task<std::optional<std::string>> getRefreshToken() override { co_return std::nullopt; }
  async::Task<void> updateAuthTokens(std::string, std::string) override { co_return; }
  async::Task<void> clearUserData() override { co_return; }
};

// The app's client composition (both interceptors) with short time-outs.
std::shared_ptr<http::HttpClient> apiClientFor(const std::string& baseUrl,
                                               std::chrono::milliseconds receiveTimeout = 2s) {
  auto options = ApiClient::clientOptions(baseUrl);
  // Tests that hold an answer back pass 300 ms here, so that they wait for the time-out only
  // briefly.
  options.receiveTimeout = receiveTimeout;
  auto client = http::HttpClient::create(options);
  auto interceptor = std::make_shared<ApiInterceptor>(std::make_shared<FixedTokenStore>());
  interceptor->attach(client);
  client->addInterceptor(interceptor);
  client->addInterceptor(std::make_shared<NetworkErrorInterceptor>());
  return client;
}

// The status alone does not mark a taken id: other cases here send 409 with another message and
// expect no new id to be minted.
Json taken() { return {{"statusCode", 409}, {"message", "ATTEMPT_ID_TAKEN"}, {"error", "Conflict"}}; }

TEST(AttemptId, IsALowerCaseVersion4Uuid) {
  // The third group starts with the version digit 4, and the fourth with 8, 9, a or b, the RFC
  // 4122 variant.
  const std::regex pattern("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    auto id = newAttemptId();
    ASSERT_TRUE(std::regex_match(id, pattern)) << id;
    // Eight digits, a hyphen, four digits and a hyphen put the version at index 14; four more and
    // a hyphen put the variant at 19.
    EXPECT_EQ(id[14], '4');
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
    seen.insert(id);
  }
  // A repeated id would shrink the set below the number drawn.
  EXPECT_EQ(seen.size(), 2000u);
}

// The queue's content lives in the fixture's store, not in the queue object, so each helper can
// make a fresh OfflineSubmitQueue and still see what the submit routine left there.
class SubmitTest : public StoreTest {
 protected:
  // Submits and returns the answer, or the failure's HTTP error.
  struct Outcome {
    // One of the two is set after a submit. An exception of another type is not caught and fails
    // the test.
    std::optional<Json> answer;
    std::optional<http::HttpError> error;
  };
  Outcome submit(Json body, std::optional<std::string> teilId = "2", std::optional<std::int64_t> localScore = 77,
                 std::chrono::milliseconds receiveTimeout = 2s) {
    Outcome out;
    try {
      out.answer =
          run(postSubmitWithAttemptId(body, apiClientFor(server.baseUrl(), receiveTimeout), "/api/reading/submit",
                                      "reading", OfflineSubmitQueue(), teilId, localScore));
    } catch (const http::HttpError& e) {
      out.error = e;
    }
    return out;
  }
  // The ids as the server received them, one per request, so that re-sent submissions show up too.
  std::vector<std::string> sentIds() {
    std::vector<std::string> ids;
    for (auto& c : server.callsTo("/api/reading/submit")) ids.push_back(c.json()["attemptId"]);
    return ids;
  }
  std::vector<OfflineSubmitQueueItem> queued() { return run(OfflineSubmitQueue().loadAll()); }

  LoopbackServer server;
};

TEST_F(SubmitTest, MintsAnIdForAnEmptyOneAndLeavesTheCallersBodyAlone) {
  // The answer names no attemptId, so the one found in it below must have been added by the submit
  // routine.
  server.on("/api/reading/submit", [](Exchange& x) { x.reply(201, {{"score", 80}}); });
  Json body = {{"attemptId", ""}, {"answers", {{"1", "a"}}}};
  auto out = submit(body);
  ASSERT_TRUE(out.answer);
  EXPECT_EQ(body["attemptId"], "");
  ASSERT_EQ(sentIds().size(), 1u);
  // 32 hexadecimal digits and four hyphens.
  EXPECT_EQ(sentIds()[0].size(), 36u);
  EXPECT_EQ((*out.answer)["attemptId"], sentIds()[0]);
  EXPECT_EQ((*out.answer)["score"], 80);
}

TEST_F(SubmitTest, AnAcceptedIdIsKeptWhateverTheAnswerSays) {
  server.on("/api/reading/submit", [](Exchange& x) { x.reply(201, {{"attemptId", "server-side"}}); });
  // An older queued copy under the same id, as left by an earlier failed submission.
  OfflineSubmitQueueItem old;
  old.attemptId = "mine";
  old.module = "reading";
  old.endpoint = "/api/reading/submit";
  run(OfflineSubmitQueue().enqueue(old));
  auto out = submit({{"attemptId", "mine"}});
  ASSERT_TRUE(out.answer);
  // The id that was sent wins over the "server-side" one in the answer.
  EXPECT_EQ((*out.answer)["attemptId"], "mine");
  EXPECT_EQ(sentIds(), std::vector<std::string>{"mine"});
  EXPECT_TRUE(queued().empty());  // the queued copy of a delivered submission goes
}

TEST_F(SubmitTest, TakenIdsAreMintedAgainAtMostTwice) {
  struct Case {
    int takenAnswers;
    bool succeeds;
  };
  // Two refusals give 409, 409, 201 and succeed; three give 409, 409, 409 and fail. Both cases
  // make three requests, so the third is the last try.
  for (auto c : {Case{2, true}, Case{3, false}}) {
    SCOPED_TRACE(c.takenAnswers);
    // Both cases share one server, so the first one's requests must go before the second one's are
    // counted.
    server.clearCalls();
    int calls = 0;
    server.on("/api/reading/submit", [&calls, c](Exchange& x) {
      if (++calls <= c.takenAnswers) return x.reply(409, taken());
      x.reply(201, Json::object());
    });
    auto out = submit({{"attemptId", "first"}});
    auto ids = sentIds();
    ASSERT_EQ(ids.size(), 3u);
    // Every retry carries an id not used before; the first request keeps the caller's.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 3u);
    EXPECT_EQ(ids[0], "first");
    if (c.succeeds) {
      ASSERT_TRUE(out.answer);
      EXPECT_EQ((*out.answer)["attemptId"], ids[2]);
    } else {
      ASSERT_TRUE(out.error);
      EXPECT_EQ(out.error->response->status, 409);
    }
    // A refusal is an answer from the server, so even the failing case leaves nothing to replay.
    EXPECT_TRUE(queued().empty());
  }
}

TEST_F(SubmitTest, OnlyANetworkFailureIsQueued) {
  // Keeps the held exchange alive and unanswered, so that the client runs into its time-out.
  // Declared before the cases, whose lambda refers to it.
  std::vector<std::shared_ptr<Exchange>> held;
  struct Case {
    const char* name;
    std::function<void(Exchange&)> answer;
    bool queuedExpected;
  };
  const std::vector<Case> cases = {
      {"receive time-out", [&held](Exchange& x) { held.push_back(x.hold()); }, true},
      {"dropped connection", [](Exchange& x) { x.drop(); }, true},
      {"422",
       [](Exchange& x) {
         x.reply(422, {{"statusCode", 422}, {"message", "bad"}});
       },
       false},
      {"500",
       [](Exchange& x) {
         x.reply(500, {{"statusCode", 500}});
       },
       false},
      {"409 with another code",
       [](Exchange& x) {
         x.reply(409, {{"message", "DUPLICATE"}});
       },
       false},
      // Unclassified: a cut or malformed answer is the network's failure.
      {"201 with a malformed body", [](Exchange& x) { x.replyRaw(201, "application/json", "{\"score\": "); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The store outlasts a case, so an item queued by the one before would be counted again.
    run(OfflineSubmitQueue().clear());
    server.on("/api/reading/submit", c.answer);
    // Part, score and body differ from the helper's defaults, so the checks below prove that these
    // values reach the queue.
    auto out = submit({{"attemptId", "a1"}, {"x", 1}}, "3", 64, 300ms);
    ASSERT_TRUE(out.error);
    auto items = queued();
    if (!c.queuedExpected) {
      EXPECT_TRUE(items.empty());
      continue;
    }
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].attemptId, "a1");
    EXPECT_EQ(items[0].module, "reading");
    EXPECT_EQ(items[0].endpoint, "/api/reading/submit");
    // decltype builds the expected value in the item's own JSON type, so that like is compared
    // with like.
    EXPECT_EQ(items[0].body, (decltype(items[0].body){{"attemptId", "a1"}, {"x", 1}}));
    EXPECT_EQ(items[0].teilId, "3");
    EXPECT_EQ(items[0].localScore, 64);
    // The fraction may have three or six digits: milliseconds or microseconds, in UTC.
    EXPECT_TRUE(std::regex_match(items[0].queuedAtIso, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?Z)")))
        << items[0].queuedAtIso;
  }
  // Only the time-out case adds to this list, so one entry shows that the timed-out request was
  // not sent again by itself.
  EXPECT_EQ(held.size(), 1u);
}

TEST_F(SubmitTest, ANetworkFailureAfterRemintsQueuesTheLastId) {
  int calls = 0;
  // The first request is refused as taken, which mints a second id; the second request is cut.
  server.on("/api/reading/submit", [&calls](Exchange& x) {
    if (++calls == 1) return x.reply(409, taken());
    x.drop();
  });
  auto out = submit({{"attemptId", "first"}});
  ASSERT_TRUE(out.error);
  auto items = queued();
  ASSERT_EQ(items.size(), 1u);
  // The re-minted id has to be stored, not "first", which the server already called taken. The
  // item and its body must agree on it.
  EXPECT_EQ(items[0].attemptId, sentIds()[1]);
  EXPECT_EQ(items[0].body["attemptId"], sentIds()[1]);
}

TEST_F(SubmitTest, NetworkFailureKinds) {
  auto request = http::Request{};
  // The four time-out and connection kinds and the unclassified one count as the network's; a bad
  // response, a bad certificate and a cancellation do not.
  for (auto [kind, network] : std::vector<std::pair<http::ErrorKind, bool>>{{http::ErrorKind::connectionTimeout, true},
                                                                            {http::ErrorKind::sendTimeout, true},
                                                                            {http::ErrorKind::receiveTimeout, true},
                                                                            {http::ErrorKind::connectionError, true},
                                                                            {http::ErrorKind::unknown, true},
                                                                            {http::ErrorKind::badResponse, false},
                                                                            {http::ErrorKind::badCertificate, false},
                                                                            {http::ErrorKind::cancelled, false}}) {
    EXPECT_EQ(isNetworkFailure(http::HttpError(kind, request)), network) << http::toString(kind);
  }
  // The kind alone decides, whatever the inner error: a malformed answer (unclassified) is
  // one, an answer refused for its size or redirect (bad response) is not.
  for (auto [kind, network] : std::vector<std::pair<http::ErrorKind, bool>>{{http::ErrorKind::unknown, true},
                                                                            {http::ErrorKind::badResponse, false}}) {
    http::HttpError unusable(kind, request, std::nullopt, "bad", std::make_exception_ptr(http::BadAnswer("bad")));
    EXPECT_EQ(isNetworkFailure(unusable), network) << http::toString(kind);
    // The same error wrapped in an exception_ptr must get the same verdict through the other
    // overload.
    EXPECT_EQ(isNetworkFailure(std::make_exception_ptr(unusable)), network);
    http::HttpError mapped(kind, request, std::nullopt, "bad", std::make_exception_ptr(ServerException("")));
    EXPECT_EQ(isNetworkFailure(mapped), network) << http::toString(kind);
  }
  // Of any failure: only an HTTP client error can be the network's.
  EXPECT_TRUE(isNetworkFailure(std::make_exception_ptr(http::HttpError(http::ErrorKind::connectionError, request))));
  EXPECT_FALSE(isNetworkFailure(std::make_exception_ptr(std::runtime_error("disk full"))));
  // A null pointer holds no failure at all and must be accepted without being rethrown.
  EXPECT_FALSE(isNetworkFailure(std::exception_ptr()));
}

// --- replay ---

OfflineSubmitQueueItem item(std::string id, std::string module = "reading", std::optional<std::string> teil = "1") {
  // Each item gets an endpoint of its own, so that a test can script the answer per item and ask
  // whether that item was sent.
  OfflineSubmitQueueItem i;
  i.attemptId = id;
  i.module = std::move(module);
  i.endpoint = "/api/submit/" + id;
  i.body = {{"attemptId", id}};
  i.queuedAtIso = "2024-05-01T10:00:00.000Z";
  i.teilId = std::move(teil);
  return i;
}

class ReplayTest : public SubmitTest {
 protected:
  // Ids in the order the queue returns them, so that comparisons also cover the order of what
  // stays.
  std::vector<std::string> queuedIds() {
    std::vector<std::string> out;
    for (auto& i : queued()) out.push_back(i.attemptId);
    return out;
  }
  void enqueue(std::vector<std::string> ids) {
    for (auto& id : ids) run(OfflineSubmitQueue().enqueue(item(id)));
  }
  // Runs one whole flush to its end. A replay that stops early returns normally, so tests look at
  // the queue and the server's calls.
  void replay(std::chrono::milliseconds receiveTimeout = 2s) {
    run(flushOfflineSubmitQueue(apiClientFor(server.baseUrl(), receiveTimeout), OfflineSubmitQueue()));
  }
};

TEST_F(ReplayTest, DeliveredAndRefusedItemsLeaveAndATimeOutStopsTheReplay) {
  std::vector<std::shared_ptr<Exchange>> held;
  server.on("/api/submit/A", [](Exchange& x) { x.reply(201, Json::object()); });
  server.on("/api/submit/B", [](Exchange& x) { x.reply(422, {{"statusCode", 422}}); });
  // C is never answered, so its request ends after the 300 ms given to replay.
  server.on("/api/submit/C", [&held](Exchange& x) { held.push_back(x.hold()); });
  server.on("/api/submit/D", [](Exchange& x) { x.reply(201, Json::object()); });
  enqueue({"A", "B", "C", "D"});
  replay(300ms);
  // A was delivered and B refused, so both are gone. C may succeed later and stays, with D behind
  // it.
  EXPECT_EQ(queuedIds(), (std::vector<std::string>{"C", "D"}));
  // After a network failure the replay gives up at once rather than let each remaining item wait
  // for its own time-out.
  EXPECT_TRUE(server.callsTo("/api/submit/D").empty());
}

TEST_F(ReplayTest, ATakenIdLeavesTheQueueAndTheNextIsSent) {
  // In a replay a taken id ends the matter: A leaves without a new id being minted, unlike in a
  // direct submit.
  server.on("/api/submit/A", [](Exchange& x) { x.reply(409, taken()); });
  server.on("/api/submit/B", [](Exchange& x) { x.reply(201, Json::object()); });
  enqueue({"A", "B"});
  replay();
  EXPECT_TRUE(queuedIds().empty());
  EXPECT_EQ(server.callsTo("/api/submit/B").size(), 1u);
  // Shows that replayed requests pass through the interceptor that adds the token.
  EXPECT_EQ(server.callsTo("/api/submit/B")[0].headers.at("authorization"), "Bearer token");
}

TEST_F(ReplayTest, WhatStaysQueued) {
  struct Case {
    const char* name;
    std::function<void(Exchange&)> answer;
    bool stays;
  };
  // Client errors drop the item, except 408 and 429, which stay like server errors. HTML stays
  // whatever its status, as a login page of the network may answer in the server's place; the
  // upper-case content type checks that letter case does not matter.
  const std::vector<Case> cases = {
      {"201", [](Exchange& x) { x.reply(201, Json::object()); }, false},
      {"204 without body", [](Exchange& x) { x.replyRaw(204, "application/json", ""); }, false},
      {"400",
       [](Exchange& x) {
         x.reply(400, {{"message", "bad"}});
       },
       false},
      {"404",
       [](Exchange& x) {
         x.reply(404, {{"message", "gone"}});
       },
       false},
      {"409 other code",
       [](Exchange& x) {
         // Not the taken code, yet still a refusal, so it is dropped like the other 4xx answers.
         x.reply(409, {{"message", "OTHER"}});
       },
       false},
      {"408", [](Exchange& x) { x.reply(408, Json::object()); }, true},
      {"429", [](Exchange& x) { x.reply(429, Json::object()); }, true},
      {"500", [](Exchange& x) { x.reply(500, Json::object()); }, true},
      {"503", [](Exchange& x) { x.reply(503, Json::object()); }, true},
      {"HTML page with 200", [](Exchange& x) { x.replyRaw(200, "text/html; charset=utf-8", "<html>login</html>"); },
       true},
      {"HTML page with 403", [](Exchange& x) { x.replyRaw(403, "TEXT/HTML", "<html>portal</html>"); }, true},
      {"dropped connection", [](Exchange& x) { x.drop(); }, true},
      // Refusals: the item goes and the replay goes on.
      {"401",
       [](Exchange& x) {
         x.reply(401, {{"statusCode", 401}, {"message", "Unauthorized"}});
       },
       false},
      {"403",
       [](Exchange& x) {
         x.reply(403, {{"statusCode", 403}, {"message", "Forbidden"}});
       },
       false},
      // An answer nested far deeper than any real one once crashed every start.
      {"answer nested 400000 levels",
       [](Exchange& x) { x.replyRaw(200, "application/json", std::string(400000, '[') + std::string(400000, ']')); },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run(OfflineSubmitQueue().clear());
    server.on("/api/submit/A", c.answer);
    // B would be accepted at any time, so whether it is still queued tells if the replay stopped
    // at A.
    server.on("/api/submit/B", [](Exchange& x) { x.reply(201, Json::object()); });
    enqueue({"A", "B"});
    replay();
    // Both ids or none: an A that stays must halt the replay before B, an A that goes must let B
    // be sent.
    EXPECT_EQ(queuedIds(), c.stays ? (std::vector<std::string>{"A", "B"}) : std::vector<std::string>{});
  }
}

TEST_F(ReplayTest, ItemsQueuedDuringAReplayWaitForTheNextOne) {
  std::shared_ptr<Exchange> heldA;
  server.on("/api/submit/A", [&heldA](Exchange& x) { heldA = x.hold(); });
  server.on("/api/submit/late", [](Exchange& x) { x.reply(201, Json::object()); });
  enqueue({"A"});
  bool done = false;
  // The client and the flag are parameters because a coroutine keeps those in its frame, while
  // captures stay in the lambda object.
  auto go = [](std::shared_ptr<http::HttpClient> c, bool* done) -> async::Task<void> {
    co_await flushOfflineSubmitQueue(c, OfflineSubmitQueue());
    *done = true;
  };
  async::spawn(go(apiClientFor(server.baseUrl()), &done));
  // Once A's request has arrived the replay is known to be under way, so "late" is queued in the
  // middle of it.
  ASSERT_TRUE(async::runUntil([&] { return heldA != nullptr; }));
  run(OfflineSubmitQueue().enqueue(item("late")));
  heldA->reply(201, Json::object());
  ASSERT_TRUE(async::runUntil([&] { return done; }));
  // "late" must neither be sent by this replay nor be lost when the replay removes A from the
  // stored queue.
  EXPECT_EQ(queuedIds(), std::vector<std::string>{"late"});
  EXPECT_TRUE(server.callsTo("/api/submit/late").empty());
}

TEST_F(ReplayTest, AWipeEmptiesTheQueueAndStopsAReplayInFlight) {
  std::shared_ptr<Exchange> heldA;
  server.on("/api/submit/A", [&heldA](Exchange& x) { heldA = x.hold(); });
  server.on("/api/submit/B", [](Exchange& x) { x.reply(201, Json::object()); });
  enqueue({"A", "B"});
  bool done = false;
  auto go = [](std::shared_ptr<http::HttpClient> c, bool* done) -> async::Task<void> {
    co_await flushOfflineSubmitQueue(c, OfflineSubmitQueue());
    *done = true;
  };
  async::spawn(go(apiClientFor(server.baseUrl()), &done));
  ASSERT_TRUE(async::runUntil([&] { return heldA != nullptr; }));
  // The wipe comes while A's answer is outstanding. The replay has B still ahead of it and must
  // notice that the queue was emptied.
  run(AppSessionLocalStorage(&prefs(), nullptr).clearAll());
  heldA->reply(201, Json::object());
  ASSERT_TRUE(async::runUntil([&] { return done; }));
  EXPECT_TRUE(server.callsTo("/api/submit/B").empty());  // not sent with the next session
  EXPECT_TRUE(queuedIds().empty());

  replay();
  // The one call is A's from before the wipe, so the second replay found nothing to send.
  EXPECT_EQ(server.calls().size(), 1u);
}

// --- pending attempts ---

TEST_F(ReplayTest, PendingAttemptsAreMergedIntoAPartsHistory) {
  // Has no part, which is why it is expected under each of the three asked for below.
  auto writing = item("w-pending", "writing", std::nullopt);
  writing.queuedAtIso = "2024-06-01T00:00:00.000Z";
  auto reading = item("r-pending", "reading", "2");
  // Above the range on purpose: it must come out as 100.
  reading.localScore = 130;
  reading.queuedAtIso = "2024-04-01T00:00:00.000Z";
  auto unscored = item("r-unscored", "reading", "2");
  unscored.queuedAtIso = "2024-04-01T00:00:00.000Z";
  for (auto& i : {writing, reading, unscored}) run(OfflineSubmitQueue().enqueue(i));

  // Writing: listed under every part.
  for (const char* teil : {"1", "2", "3"}) {
    auto list = run(withPendingQueueAttempts({attempt("old", "2024-01-01")}, "writing", OfflineSubmitQueue(), teil));
    // The pending item and the stored one, newest date first: June before January.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, "w-pending");
    EXPECT_EQ(list[0].feedback, "pending");
    EXPECT_EQ(list[0].date, "2024-06-01T00:00:00.000Z");
    EXPECT_FALSE(list[0].dateLabel);
    EXPECT_FALSE(list[0].durationSeconds);
  }

  // Reading: only its own part; scores clamped, 0 without one; a stored copy shows once,
  // as pending, and before a stored attempt of the same date.
  std::vector<ExerciseAttempt> stored = {attempt("r-pending", "2024-04-02", 55, "gut"),
                                         attempt("same-date", "2024-04-01T00:00:00.000Z", 40)};
  auto list = run(withPendingQueueAttempts(stored, "reading", OfflineSubmitQueue(), "2"));
  // Two pending and two stored attempts, less the stored copy of r-pending.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].id, "r-pending");
  EXPECT_EQ(list[0].score, 100);
  EXPECT_EQ(list[0].feedback, "pending");
  // Both pending items have the same date and keep their queue order.
  EXPECT_EQ(list[1].id, "r-unscored");
  EXPECT_EQ(list[1].score, 0);
  EXPECT_EQ(list[2].id, "same-date");

  // Without pending items the history comes back exactly as given.
  std::vector<ExerciseAttempt> unsorted = {attempt("b", "2023"), attempt("a", "2024")};
  // The queue does hold reading items, but for part 2; asking for part 1 must leave the list
  // alone.
  EXPECT_EQ(run(withPendingQueueAttempts(unsorted, "reading", OfflineSubmitQueue(), "1")), unsorted);
  EXPECT_EQ(run(withPendingQueueAttempts(unsorted, "listening", OfflineSubmitQueue(), "2")), unsorted);
}

// --- one replay at a time, and its triggers ---

TEST(Replayer, RequestsOfOneTurnShareAReplayAndOneDuringAReplayGetsOneMore) {
  int replays = 0;
  // Holds the first replay open until the test completes it, so that requests can arrive during
  // it.
  async::Completer<void> gate;
  bool block = true;
  OfflineSubmitQueueReplayer replayer([&]() -> async::Task<void> {
    ++replays;
    if (block) co_await gate.wait();
  });
  OfflineSubmitQueueReconnectTrigger trigger([&] { replayer.trigger(); });

  // Start-up online: the first stream event is "connected"; the flag goes from loading to true.
  trigger.onConnectivityStatus(true);
  // From unknown to online is no reconnection, so the status event alone asks for this first
  // replay.
  trigger.onOnlineChanged(std::nullopt, true);
  ASSERT_TRUE(async::runUntil([&] { return replayer.running(); }));
  EXPECT_EQ(replays, 1);

  // A reconnection while the replay runs: both triggers, one more replay after it.
  trigger.onConnectivityStatus(true);
  trigger.onOnlineChanged(false, true);
  // Going offline again neither asks for a replay nor withdraws the one already requested.
  trigger.onConnectivityStatus(false);
  trigger.onOnlineChanged(true, false);
  async::drainPending();
  // The request made meanwhile has to wait: a second replay alongside the first would send the
  // same items twice.
  EXPECT_EQ(replays, 1);
  // Cleared before the gate opens, so that the follow-up replay runs straight through.
  block = false;
  gate.complete();
  ASSERT_TRUE(async::runUntil([&] { return replays == 2 && !replayer.running(); }));
  // Gives a third replay the chance to start, which the count would then reveal: two triggers
  // during a replay earn one more, not two.
  async::drainPending();
  EXPECT_EQ(replayer.replaysStarted(), 2);

  // A later reconnection with both triggers together: one replay.
  trigger.onOnlineChanged(false, true);
  trigger.onConnectivityStatus(true);
  ASSERT_TRUE(async::runUntil([&] { return replays == 3; }));
  async::drainPending();
  EXPECT_EQ(replayer.replaysStarted(), 3);
}

TEST(Replayer, TriggersWithoutAKnownChangeDoNothing) {
  int flushes = 0;
  OfflineSubmitQueueReconnectTrigger trigger([&] { ++flushes; });
  // Only a status of true, or a change from a known false to true, may fire; none of these five
  // calls is either.
  trigger.onConnectivityStatus(false);
  trigger.onOnlineChanged(std::nullopt, true);
  trigger.onOnlineChanged(true, true);
  trigger.onOnlineChanged(false, std::nullopt);
  trigger.onOnlineChanged(true, false);
  EXPECT_EQ(flushes, 0);
  trigger.onOnlineChanged(false, true);
  trigger.onConnectivityStatus(true);
  // The trigger itself merges nothing and fires once per event. Sharing one replay is the
  // replayer's work.
  EXPECT_EQ(flushes, 2);
}

}  // namespace
}  // namespace sorvani::app::testing
