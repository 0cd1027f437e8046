// The speaking module's rules without a server: the readers, the card and picture rules,
// the evaluation mapping, the live session's error mapping, the controller's start order
// with a fake platform, the speech-recognition state machine on a manual clock, the locale
// and voice pickers, the topic stars and the clock labels.

#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "app/features/speaking/domain/speaking_live.h"
#include "app/features/speaking/domain/speaking_models.h"
#include "app/features/speaking/domain/speaking_speech.h"
#include "app/features/speaking/domain/speaking_topics.h"
#include "app/ui/widgets/speaking_topic_pictures.h"
#include "sorvani/async/run.h"

using namespace sorvani;
using namespace sorvani::app;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Checks the speaking rules inside one process: tables feed the pure readers and mappers, while
// coroutine code runs against fakes. The live fakes append their calls to one shared log, so a
// test can compare a whole sequence of steps and not just the outcome. Recognition runs on a
// ManualClock whose time moves only in advance, which also drains pending coroutine work. The run
// helper drives a task to its end, so a task that waits for the manual clock must be spawned first
// and then released by advance.
template <class T>
T run(async::Task<T> t) {
  return async::runUntilDone(std::move(t));
}

// ordered_json iterates in insertion order, while plain json sorts its keys, so only the ordered
// type can show in which order the keys are written.
std::vector<std::string> keysOf(const nlohmann::ordered_json& j) {
  std::vector<std::string> k;
  for (auto it = j.begin(); it != j.end(); ++it) k.push_back(it.key());
  return k;
}

// ---- parts ----

TEST(SpeakingParts, ReaderTable) {
  struct Case {
    const char* json;
    std::string id;
    int part;
    int progress;
    int prep;
    std::optional<std::vector<std::string>> points;
  };
  // The part is taken from its own field if that reads as a number (2.7 gives 2, "4" gives 4),
  // else from the id ("3" with part "x" gives 3), else it is 1. Numbers are cut, not rounded: id
  // 7.9 keeps the text "7.9" but gives part 7, and progress 55.5 gives 55. Null and empty topic
  // points are dropped and " b " keeps its blanks, while an empty list or a non-list counts as no
  // points.
  const Case cases[] = {
      {R"({"id":2})", "2", 2, 0, 300, std::nullopt},
      {R"({"id":"abc"})", "abc", 1, 0, 300, std::nullopt},
      {R"({"id":"3","part":"x"})", "3", 3, 0, 300, std::nullopt},
      {R"({"id":"1","part":2.7})", "1", 2, 0, 300, std::nullopt},
      {R"({"id":"1","part":"4"})", "1", 4, 0, 300, std::nullopt},
      {R"({"id":7.9,"progress":55.5,"prepDurationSeconds":null})", "7.9", 7, 55, 300, std::nullopt},
      {R"({"id":null,"topicPoints":["a",null,"", " b "]})", "", 1, 0, 300, std::vector<std::string>{"a", " b "}},
      {R"({"id":"1","topicPoints":[]})", "1", 1, 0, 300, std::nullopt},
      {R"({"id":"1","topicPoints":"a"})", "1", 1, 0, 300, std::nullopt},
      {R"({"id":"1","prepDurationSeconds":59})", "1", 1, 0, 59, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto t = SpeakingExerciseType::fromJson(json::parse(c.json));
    EXPECT_EQ(t.id, c.id);
    EXPECT_EQ(t.part, c.part);
    EXPECT_EQ(t.progress, c.progress);
    EXPECT_EQ(t.prepDurationSeconds, c.prep);
    EXPECT_EQ(t.topicPoints, c.points);
    // No points means no key at all in the written form, not an empty list.
    EXPECT_EQ(t.toJson().contains("topicPoints"), c.points.has_value());
  }
}

TEST(SpeakingParts, AWronglyTypedFieldFailsTheRead) {
  // These fields are strict where part is lenient: a progress of "10" is refused although a part
  // of "4" is read as a number.
  for (const char* bad : {R"({"id":"1","title":5})", R"({"id":"1","progress":"10"})", R"({"id":"1","topicTitle":[]})",
                          R"({"id":"1","durationMinutes":true})"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(SpeakingExerciseType::fromJson(json::parse(bad)), SpeakingFormatError);
  }
}

TEST(SpeakingParts, WrittenKeysKeepTheirOrderAndOptionalOnesOnlyWhenPresent) {
  SpeakingExerciseType t;
  t.id = "1";
  // With only the id set, the eight mandatory keys are still written, defaults included.
  EXPECT_EQ(keysOf(t.toJson()), (std::vector<std::string>{"id", "title", "subtitle", "imagePath", "progress", "part",
                                                          "durationMinutes", "prepDurationSeconds"}));
  t.topicTitle = "T";
  t.topicDescription = "D";
  t.topicPoints = std::vector<std::string>{"p"};
  t.examImagePath = "x.jpg";
  // The optional keys sit between durationMinutes and prepDurationSeconds, not at the end.
  EXPECT_EQ(keysOf(t.toJson()), (std::vector<std::string>{"id", "title", "subtitle", "imagePath", "progress", "part",
                                                          "durationMinutes", "topicTitle", "topicDescription",
                                                          "topicPoints", "examImagePath", "prepDurationSeconds"}));
  // The round trip goes through text, as a stored list would, and the parsed object does not
  // depend on key order.
  EXPECT_EQ(SpeakingExerciseType::fromJson(json::parse(t.toJson().dump())), t);
}

TEST(SpeakingParts, CardTitles) {
  struct Case {
    std::optional<std::string> topic;
    std::string expected;
  };
  // The prefix is cut whatever its case and the blanks around the colon, but only at the start of
  // the text. If nothing would remain after the cut, the trimmed topic stays as it is, so "Aufgabe
  // :  " gives "Aufgabe :". A blank or absent topic falls back to the part's title.
  const Case cases[] = {
      {"Aufgabe: Ein Fest planen", "Ein Fest planen"},
      {"  AUFGABE  :   Homeoffice ", "Homeoffice"},
      {"aufgabe:Reisen", "Reisen"},
      {"Aufgabe:", "Aufgabe:"},
      {"Aufgabe :  ", "Aufgabe :"},
      {"Die Aufgabe: X", "Die Aufgabe: X"},
      {"", "Teil-Titel"},
      {"   ", "Teil-Titel"},
      {std::nullopt, "Teil-Titel"},
  };
  for (const auto& c : cases) {
    SpeakingExerciseType t;
    t.title = "Teil-Titel";
    t.topicTitle = c.topic;
    EXPECT_EQ(speakingCardTitle(t), c.expected) << c.topic.value_or("<none>");
  }
  SpeakingExerciseType t;
  t.id = "2";
  // Out of range on purpose: the card must show 100.
  t.progress = 140;
  t.imagePath = "x.jpg";
  auto card = exerciseTypeFromSpeaking(t);
  EXPECT_EQ(card.progress, 100);
  EXPECT_EQ(card.imagePath, "x.jpg");
  EXPECT_EQ(card.playsAllowed, 0);
}

TEST(SpeakingParts, ImageFallback) {
  struct Case {
    std::string id;
    int part;
    std::string image;
  };
  // Parts 1 to 3 get their bundled picture instead of the server's. A part of 0 is worked out from
  // the id: "2" gives picture 2, and "x", which is no number, gives picture 1. Other parts, such
  // as 4 or -2, keep the server's picture.
  const Case cases[] = {
      {"2", 0, "assets/images/modules/sprechen_mt1_teil2.jpg"},
      {"x", 0, "assets/images/modules/sprechen_mt1_teil1.jpg"},
      {"1", 1, "assets/images/modules/sprechen_mt1_teil1.jpg"},
      {"3", 3, "assets/images/modules/sprechen_mt1_teil3.jpg"},
      {"4", 4, "server.jpg"},
      {"9", -2, "server.jpg"},
  };
  for (const auto& c : cases) {
    SpeakingExerciseType t;
    t.id = c.id;
    t.part = c.part;
    t.imagePath = "server.jpg";
    EXPECT_EQ(speakingTypeWithImageFallback(t).imagePath, c.image) << c.id << " part " << c.part;
  }
}

// ---- evaluation ----

TEST(SpeakingEvaluation, MapperPrecedenceAndTolerance) {
  // When both spellings are present the snake_case one wins. The score 70.6 is cut to 70 and
  // missing scores are 0. The bare 3 among the corrections is skipped, so two of the three entries
  // remain, and a null original becomes an empty text.
  auto r = SpeakingEvaluationMapper::fromJson(json::parse(R"({
    "scores": {"grammar": 70.6, "overall": 64},
    "areas_for_improvement": "snake", "areasForImprovement": "camel",
    "corrections": [{"original": "a", "corrected": "b", "error_type": "g", "errorType": "h"}, 3,
                    {"original": null, "corrected": "c", "errorType": "only"}],
    "unknown": [1, 2]})"));
  EXPECT_EQ(r.scores, (SpeakingEvaluationScores{70, 0, 0, 64}));
  EXPECT_EQ(r.areasForImprovement, "snake");
  ASSERT_EQ(r.corrections.size(), 2u);
  EXPECT_EQ(r.corrections[0].errorType, "g");
  EXPECT_EQ(r.corrections[1].original, "");
  EXPECT_EQ(r.corrections[1].errorType, "only");
  EXPECT_FALSE(r.corrections[1].explanation.has_value());

  // A null under the snake_case key counts as absent, so the camelCase value is used. Without
  // scores all of them are 0.
  auto camel =
      SpeakingEvaluationMapper::fromJson(json::parse(R"({"areas_for_improvement": null, "areasForImprovement": "c"})"));
  EXPECT_EQ(camel.areasForImprovement, "c");
  EXPECT_EQ(camel.scores, SpeakingEvaluationScores{});
  // Tolerance ends at wrong types: a score given as text fails, and so does a correction whose
  // original is a number, although an entry that is no object is merely skipped.
  for (const char* bad : {R"({"scores":{"overall":"64"}})", R"({"evaluationText":1})",
                          R"({"corrections":[{"original":2}]})", R"({"areasForImprovement":[]})"}) {
    EXPECT_THROW(SpeakingEvaluationMapper::fromJson(json::parse(bad)), SpeakingFormatError) << bad;
  }
  // Because the mapper turns missing scores into zeros, this separate check is what tells an
  // answer without scores from a real 0. An empty scores object is enough to pass it.
  EXPECT_FALSE(speakingAnswerHasScores(json::parse(R"({"evaluationText":"x"})")));
  EXPECT_FALSE(speakingAnswerHasScores(json::parse(R"({"scores":3})")));
  EXPECT_TRUE(speakingAnswerHasScores(json::parse(R"({"scores":{}})")));
}

TEST(SpeakingEvaluation, RequestBodyKeysAreInTheServersOrder) {
  auto b = speakingEvaluateBody(2, "Hallo", "id-1", 0);
  // Comparing the dumped text fixes the key order as well as the values. The model test number 1
  // appears although the call does not pass it.
  EXPECT_EQ(b.dump(),
            R"({"teilNumber":2,"transcript":"Hallo","attemptId":"id-1","modelltestNumber":1,"durationSeconds":0})");
}

TEST(SpeakingEvaluation, DisplayConversion) {
  struct Case {
    std::string text, strengths, areas;
    std::optional<std::string> narrative;
  };
  // The three texts are trimmed, the blank ones dropped and the rest joined by an empty line. If
  // all are blank there is no narrative, which differs from an empty one.
  const Case cases[] = {
      {" Gut. ", " Stark ", " Mehr ", "Gut.\n\nStark\n\nMehr"},
      {"  ", " Stark ", "", "Stark"},
      {" ", "", "\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SpeakingPendingEvaluation p;
    p.typeId = "2";
    p.result.evaluationText = c.text;
    p.result.strengths = c.strengths;
    p.result.areasForImprovement = c.areas;
    // The overall score of 120 must come out as 100, and the duration of 0 set below must come out
    // as no duration.
    p.result.scores.overall = 120;
    p.result.corrections = {{"a", "b", "why", "grammar"}};
    p.durationSeconds = 0;
    auto d = SpeakingEvaluationDisplayMapper::toWritingResult(p);
    EXPECT_EQ(d.correctedText, c.narrative);
    EXPECT_EQ(d.attemptId, "speaking-2");
    EXPECT_EQ(d.exerciseId, "2");
    EXPECT_EQ(d.status, "completed");
    EXPECT_EQ(d.score, 100);
    EXPECT_FALSE(d.durationSeconds.has_value());
    EXPECT_EQ(d.corrections, p.result.corrections);
  }
}

TEST(SpeakingEvaluation, ResultPageAttempts) {
  SpeakingPendingEvaluation p{"2", {}, 45};
  // A negative score is raised to 0, the lower end of the range.
  p.result.scores.overall = -5;
  p.result.evaluationText = "ok";
  auto forTwo = SpeakingAttemptFactory::forResultPage(p, "2");
  ASSERT_EQ(forTwo.size(), 1u);
  EXPECT_EQ(forTwo[0].id, "local-pending-2");
  EXPECT_EQ(forTwo[0].score, 0);
  EXPECT_EQ(forTwo[0].durationSeconds, 45);
  // A pending evaluation belongs to one part only, so the page of part 3 gets nothing from an
  // evaluation of part 2.
  EXPECT_TRUE(SpeakingAttemptFactory::forResultPage(p, "3").empty());
  EXPECT_TRUE(SpeakingAttemptFactory::forResultPage(std::nullopt, "2").empty());
  ExerciseAttempt a, b, empty1, empty2;
  a.id = "x";
  a.score = 1;
  b.id = "x";
  b.score = 2;
  // With equal ids the first entry wins, so a stays with score 1 and b is dropped. Attempts
  // without an id are not treated as duplicates of each other, which leaves three of the four.
  auto merged = SpeakingAttemptFactory::merge({a, empty1, b, empty2});
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0].score, 1);
}

// ---- live session readers and error mapping ----

TEST(SpeakingLive, GrantBody) {
  EXPECT_EQ(speakingLiveTokenBody(std::nullopt, std::string("  b1-t2-001 ")).dump(), R"({"topicId":"b1-t2-001"})");
  // A blank topic id counts as none, so the part number is sent instead.
  EXPECT_EQ(speakingLiveTokenBody(2, std::string("   ")).dump(), R"({"teilNumber":2})");
  // Exactly one of part and topic must be given. The three rows are both, neither, and neither
  // with a blank topic.
  for (auto [teil, topic] : {std::pair<std::optional<int>, std::optional<std::string>>{2, "t"},
                             std::pair<std::optional<int>, std::optional<std::string>>{std::nullopt, std::nullopt},
                             std::pair<std::optional<int>, std::optional<std::string>>{std::nullopt, " "}}) {
    try {
      (void)speakingLiveTokenBody(teil, topic);
      ADD_FAILURE() << "accepted";
    } catch (const SpeakingException& e) {
      EXPECT_EQ(e.messageKey, "speakingLiveTokenInvalidResponse");
    }
  }
}

TEST(SpeakingLive, GrantAnswerTable) {
  // The fragment leaves out expiresInSeconds, so that a row can add it or show what happens
  // without it.
  const std::string ok = R"("sessionId":"s","token":"secret-token","model":"m","teilNumber":2)";
  struct Case {
    std::string body;
    bool accepted;
  };
  // A fractional lifetime of 599.9 is accepted, but a missing one, one given as text, an empty
  // model and an answer that is no object are refused.
  const Case cases[] = {
      {"{" + ok + R"(,"expiresInSeconds":599.9})", true},
      {"{" + ok + "}", false},
      {R"({"sessionId":"s","token":"t","model":"","expiresInSeconds":1,"teilNumber":2})", false},
      {R"({"sessionId":"s","token":"t","model":"m","expiresInSeconds":"1","teilNumber":2})", false},
      {"[]", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    if (c.accepted) {
      EXPECT_NO_THROW(speakingLiveSessionFromAnswer(json::parse(c.body)));
    } else {
      EXPECT_THROW(speakingLiveSessionFromAnswer(json::parse(c.body)), SpeakingException);
    }
  }
  auto s = speakingLiveSessionFromAnswer(json::parse("{" + ok + R"(,"expiresInSeconds":1,"topic":{"title":"  T  "}})"));
  EXPECT_EQ(s.topicTitle, "T");
  EXPECT_FALSE(s.topicDescription.has_value());
  // The text form of a session must leave out the token, since such texts tend to reach logs.
  EXPECT_EQ(s.toString().find("secret-token"), std::string::npos);
  // A topic that is no object is ignored, and the grant itself stays valid.
  auto t = speakingLiveSessionFromAnswer(json::parse("{" + ok + R"(,"expiresInSeconds":1,"topic":"text"})"));
  EXPECT_FALSE(t.topicTitle.has_value());
  // A numeric sessionId must give SpeakingFormatError in particular, which is a narrower check
  // than the one in the table.
  EXPECT_THROW(speakingLiveSessionFromAnswer(
                   json::parse(R"({"sessionId":5,"token":"t","model":"m","expiresInSeconds":1,"teilNumber":2})")),
               SpeakingFormatError);
}

TEST(SpeakingLive, TopicCatalogue) {
  // Only one entry survives: the bare 1 is no object, the second has no title and the last has a
  // blank id. The survivor's texts are trimmed and its missing position becomes an empty text.
  auto topics = vessaTopicsFromAnswer(json::parse(
      R"([1, {"id":"x"}, {"id":"  b1-t2-007 ","title":" Titel ","positionB":" B ","teil":2,"level":"B1"}, {"id":" ","title":"y"}])"));
  ASSERT_EQ(topics.size(), 1u);
  EXPECT_EQ(topics[0], (VessaTopic{"b1-t2-007", "Titel", "", "B", {}}));
  // A null answer means no topics, not an error.
  EXPECT_TRUE(vessaTopicsFromAnswer(json()).empty());
  // The level is checked for its type although the topic read above does not show it, and one bad
  // entry fails the whole list.
  EXPECT_THROW(vessaTopicsFromAnswer(json::parse(R"([{"id":"a","title":"b","level":1}])")), SpeakingFormatError);
}

// Turns whatever the mapping throws into one comparable text: the message key, "other:" with the
// message for a different exception, or "none" if nothing was thrown.
std::string mappedKey(http::HttpError error) {
  try {
    rethrowSpeakingLiveError(std::make_exception_ptr(error));
  } catch (const SpeakingException& e) {
    return e.messageKey;
  } catch (const std::exception& e) {
    return std::string("other:") + e.what();
  }
  return "none";
}

TEST(SpeakingLive, ErrorMappingTable) {
  auto answer = [](int status, json data) {
    http::Response r;
    r.status = status;
    // The HTTP layer has its own JSON type, so the value is carried over as text.
    r.data = http::Json::parse(data.dump());
    return r;
  };
  struct Case {
    http::HttpError error;
    std::string key;
  };
  // For a 429 the body's messageKey decides: two known keys pass through, and an unknown or
  // missing one becomes vessaBusyNow. For the 500 and 403 answers the generic failure is expected.
  std::vector<Case> cases = {
      {{http::ErrorKind::badResponse, {}, answer(429, {{"messageKey", "vessaBusyToday"}})}, "vessaBusyToday"},
      {{http::ErrorKind::badResponse, {}, answer(429, {{"messageKey", "vessaRequiresAccount"}})},
       "vessaRequiresAccount"},
      {{http::ErrorKind::badResponse, {}, answer(429, {{"messageKey", "somethingElse"}})}, "vessaBusyNow"},
      {{http::ErrorKind::badResponse, {}, answer(429, json::object())}, "vessaBusyNow"},
      {{http::ErrorKind::badResponse, {}, answer(500, json::object())}, "speakingLiveRequestFailed"},
      {{http::ErrorKind::badResponse, {}, answer(403, json::object())}, "speakingLiveRequestFailed"},
      {{http::ErrorKind::connectionError,
        {},
        std::nullopt,
        "refused",
        std::make_exception_ptr(http::GlibError("g-io-error-quark", 39, "refused"))},
       "speakingVessaNoConnection"},
      // A time-out is not "no internet": the generic start failure.
      {{http::ErrorKind::connectionTimeout, {}}, "speakingLiveRequestFailed"},
  };
  for (auto& c : cases) EXPECT_EQ(mappedKey(c.error), c.key) << c.error.what();
  // An unreadable answer passes on as its own error.
  http::HttpError bad(http::ErrorKind::badResponse, {}, answer(200, json::object()), "bad",
                      std::make_exception_ptr(http::BadAnswer("too deep")));
  // The wrapped BadAnswer comes out itself, not the HttpError around it, although the kind and
  // status alone would look like an ordinary answer.
  EXPECT_EQ(mappedKey(bad), "other:too deep");
}

TEST(SpeakingLive, ErrorTextsExistForEveryKeyAndNoneForOthers) {
  const AppLocalizations* l10n = &lookupAppLocalizations("en");
  for (const char* key : {"vessaRequiresAccount", "vessaBusyToday", "vessaBusyNow", "speakingVessaLiveWebOnly",
                          "speakingVessaLiveBridgeMissing", "speakingVessaNoConnection", "speakingLiveRequestFailed",
                          "speakingLiveTokenInvalidResponse"})
    EXPECT_TRUE(speakingVessaErrorText(*l10n, key).has_value()) << key;
  EXPECT_EQ(*speakingVessaErrorText(*l10n, "speakingLiveTokenInvalidResponse"),
            "Could not start an Vessa session. Please try again.");
  // A key without a text gives no value, so a caller can tell it from a known one.
  EXPECT_FALSE(speakingVessaErrorText(*l10n, "").has_value());
  EXPECT_FALSE(speakingVessaErrorText(*l10n, "speakingUnknown").has_value());
}

// ---- session service and controller with a fake platform ----

struct FakeLiveApi : SpeakingLiveApi {
  // Not owned: the log belongs to the test or its rig and must outlive the fake.
  std::vector<std::string>* log;
  std::exception_ptr tokenFailure;
  bool endFails = false;
  // Counts the grants, so that the sessions are named s1, s2 and so on and the log shows which one
  // was ended.
  int n = 0;
  explicit FakeLiveApi(std::vector<std::string>* l) : log(l) {}
  async::Task<SpeakingLiveSession> requestLiveToken(std::optional<int> teil,
                                                    std::optional<std::string> topic) override {
    (void)speakingLiveTokenBody(teil, topic);
    // Logged after the arguments were checked but before the planned failure, so a refused grant
    // still shows up in the log.
    log->push_back("grant");
    if (tokenFailure) std::rethrow_exception(tokenFailure);
    co_return SpeakingLiveSession{"s" + std::to_string(++n), "tok", "m", std::nullopt, std::nullopt};
  }
  async::Task<void> endLiveSession(std::string id) override {
    log->push_back("end " + id);
    if (endFails) throw SpeakingException("speakingLiveRequestFailed");
    co_return;
  }
  async::Task<std::vector<VessaTopic>> listVessaTopics() override { co_return {}; }
};

struct FakePlatform : SpeakingVessaLivePlatform {
  std::vector<std::string>* log;
  // Compared with the full step text, such as "connect s1". The empty default matches no step.
  std::string failAt;
  explicit FakePlatform(std::vector<std::string>* l) : log(l) {}
  async::Task<void> step(std::string name) {  // by value: the coroutine outlives the caller's temporary
    // The step is logged before it may throw, so the failing step is the last one of its attempt
    // in the log.
    log->push_back(name);
    if (failAt == name) throw SpeakingStateError("refused " + name);
    co_return;
  }
  async::Task<void> ensureMic() override { return step("mic"); }
  async::Task<void> ensureAudioOutput() override { return step("audio"); }
  async::Task<void> connect(SpeakingLiveSession s) override { return step("connect " + s.sessionId); }
  async::Task<void> setMicMuted(bool muted) override { return step(muted ? "mute" : "unmute"); }
  async::Task<void> disconnect() override { return step("disconnect"); }
};

struct ControllerRig {
  // Must stay the first member: api and platform take its address while they are being built, and
  // members are initialised in declaration order. For the same reason a copied rig would still
  // write to the old log.
  std::vector<std::string> log;
  std::shared_ptr<FakeLiveApi> api = std::make_shared<FakeLiveApi>(&log);
  std::shared_ptr<SpeakingLiveSessionService> service = std::make_shared<SpeakingLiveSessionService>(api);
  std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>(&log);
  SpeakingVessaLiveController controller{service, platform, platform, platform};
};

TEST(SpeakingController, StartRunsItsStepsInOrder) {
  ControllerRig r;
  auto s = run(r.controller.start(2, std::nullopt));
  EXPECT_EQ(s.sessionId, "s1");
  EXPECT_EQ(r.log, (std::vector<std::string>{"mic", "audio", "grant", "connect s1"}));
  EXPECT_TRUE(r.controller.active());
  r.log.clear();
  // The old connection is closed and its session ended before the microphone is asked for again,
  // so two sessions are never open at once.
  run(r.controller.start(std::nullopt, std::string("b1-t2-001")));  // a new start passes through stop
  EXPECT_EQ(r.log, (std::vector<std::string>{"disconnect", "end s1", "mic", "audio", "grant", "connect s2"}));
  r.log.clear();
  run(r.controller.stop());
  // The second stop finds nothing to close and adds nothing to the log.
  run(r.controller.stop());
  EXPECT_EQ(r.log, (std::vector<std::string>{"disconnect", "end s2"}));
}

TEST(SpeakingController, AFailedStepStopsTheStartAndLeavesNoSessionOpen) {
  struct Case {
    std::string failAt;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"mic", {"mic"}},
      {"audio", {"mic", "audio"}},
      // A grant obtained before a failed connect is ended, not left open.
      {"connect s1", {"mic", "audio", "grant", "connect s1", "end s1"}},
  };
  for (const auto& c : cases) {
    ControllerRig r;
    r.platform->failAt = c.failAt;
    EXPECT_THROW(run(r.controller.start(2, std::nullopt)), SpeakingStateError) << c.failAt;
    EXPECT_EQ(r.log, c.log) << c.failAt;
    EXPECT_FALSE(r.controller.active());
    // The controller and the service keep separate state, so both are checked for a leftover
    // session.
    EXPECT_FALSE(r.service->activeSessionId().has_value());
  }
  ControllerRig r;
  // A refused grant reaches the caller with its own key, and no session id is kept for it.
  r.api->tokenFailure = std::make_exception_ptr(SpeakingException("vessaBusyNow"));
  try {
    run(r.controller.start(2, std::nullopt));
    ADD_FAILURE();
  } catch (const SpeakingException& e) {
    EXPECT_EQ(e.messageKey, "vessaBusyNow");
  }
  EXPECT_FALSE(r.service->activeSessionId().has_value());
}

TEST(SpeakingController, MicrophoneSwitchOnlyWhileActiveAndRestoredOnFailure) {
  ControllerRig r;
  // Without a running conversation the switch does not reach the platform.
  run(r.controller.setMicEnabled(false));
  EXPECT_TRUE(r.log.empty());
  run(r.controller.start(2, std::nullopt));
  r.log.clear();
  run(r.controller.setMicEnabled(true));  // already on
  EXPECT_TRUE(r.log.empty());
  run(r.controller.setMicEnabled(false));
  EXPECT_FALSE(r.controller.micEnabled());
  // The platform refuses to unmute, so the flag must go on saying off. Otherwise the screen would
  // show a live microphone that is still muted.
  r.platform->failAt = "unmute";
  EXPECT_THROW(run(r.controller.setMicEnabled(true)), SpeakingStateError);
  EXPECT_FALSE(r.controller.micEnabled());
  r.platform->failAt = "";
  run(r.controller.stop());
  EXPECT_TRUE(r.controller.micEnabled());  // back to on with the connection closed
}

TEST(SpeakingController, EndingIsBestEffortAndSentOnce) {
  ControllerRig r;
  r.api->endFails = true;
  run(r.service->start(2, std::nullopt));
  run(r.service->endActive());
  // The first end request failed without an exception reaching the caller, and the session id was
  // forgotten all the same. So this call has nothing to send, and "end s1" appears once.
  run(r.service->endActive());
  EXPECT_EQ(std::count(r.log.begin(), r.log.end(), "end s1"), 1);
}

TEST(SpeakingController, TheDesktopPlatformRefusesBeforeAnyRequest) {
  std::vector<std::string> log;
  auto api = std::make_shared<FakeLiveApi>(&log);
  auto platform = createSpeakingVessaLivePlatform();
  SpeakingVessaLiveController c(std::make_shared<SpeakingLiveSessionService>(api), platform, platform, platform);
  int published = 0;
  c.thread().addListener([&](const auto&) { ++published; });
  try {
    run(c.start(2, std::nullopt));
    ADD_FAILURE();
  } catch (const SpeakingStateError& e) {
    // The text of the exception is itself a message key, one of those with a translated text.
    EXPECT_STREQ(e.what(), "speakingVessaLiveWebOnly");
  }
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(c.thread().value().empty());
  // The start clears the thread before the platform refuses, so the listener is called once
  // although the start fails.
  EXPECT_EQ(published, 1);  // the cleared thread
  run(c.stop());
  EXPECT_TRUE(log.empty());
  c.dispose();
  // dispose must drop the listeners, as the one above refers to a local variable of this test.
  EXPECT_EQ(c.thread().listenerCount(), 0u);
}

TEST(SpeakingController, LearnerTranscript) {
  std::vector<SpeakingVessaThreadMessage> thread = {
      {"1", false, "  Ich finde das gut.  "}, {"2", true, "Warum?"}, {"3", false, ""}, {"4", false, "Weil es hilft."}};
  // Only messages with a false flag count. They are trimmed, the empty one is skipped, and the
  // rest is joined by single blanks.
  EXPECT_EQ(SpeakingVessaThreadAccumulator::userTranscriptFromMessages(thread), "Ich finde das gut. Weil es hilft.");
  SpeakingVessaThreadAccumulator a;
  a.add(false, "x");
  a.add(true, "y");
  auto m = a.messages();
  EXPECT_NE(m[0].id, m[1].id);
  EXPECT_EQ(m[0].id.rfind("m-", 0), 0u);
}

// ---- speech recognition on a manual clock ----

class ManualClock : public SpeakingClock {
 public:
  struct Entry {
    long long due;
    std::function<void()> fn;
    // Shared with the handle, so that either may go first: the entry can still be asked after the
    // handle is destroyed.
    std::shared_ptr<bool> cancelled;
  };
  struct H : Handle {
    std::shared_ptr<bool> c;
    void cancel() override { *c = true; }
    // Dropping a handle cancels its timer, so code under test must hold on to it for as long as
    // the callback is wanted.
    ~H() override { *c = true; }
  };
  std::unique_ptr<Handle> after(std::chrono::milliseconds ms, std::function<void()> fn) override {
    auto h = std::make_unique<H>();
    h->c = std::make_shared<bool>(false);
    entries.push_back({now + ms.count(), std::move(fn), h->c});
    return h;
  }
  // Fires due timers in time order up to and including the target time. Time is set to each
  // timer's due moment before it runs, so a timer it schedules counts from there: after
  // advance(100), a 250 ms timer is due at 350. Pending coroutine work is drained before each
  // choice because it may add or cancel timers.
  void advance(long long ms) {
    long long until = now + ms;
    for (;;) {
      async::drainPending();
      auto it = std::min_element(entries.begin(), entries.end(),
                                 [](const Entry& a, const Entry& b) { return a.due < b.due; });
      if (it == entries.end() || it->due > until) break;
      now = it->due;
      // Copied and erased before it runs, since the callback may schedule another timer and so
      // invalidate the iterator.
      Entry e = *it;
      entries.erase(it);
      if (!*e.cancelled) e.fn();
    }
    now = until;
    async::drainPending();
  }
  int pending() const {
    int n = 0;
    // Cancelled entries stay in the list until their time comes, so they have to be left out of
    // the count.
    for (const auto& e : entries) n += !*e.cancelled;
    return n;
  }
  long long now = 0;
  std::vector<Entry> entries;
};

struct FakeRecognizer : SpeakingSttRecognizer {
  std::vector<std::string> calls;
  // Each listen call takes one message from the front and throws it. Once the list is empty,
  // listening succeeds.
  std::deque<std::string> startFailures;
  OnResult onResult;
  std::function<void(const std::string&)> onStatus;
  std::vector<std::string> locales_ = {"de_DE"};
  async::Task<bool> initialize(std::function<void(const std::string&)> s,
                               std::function<void(const std::string&, bool)>) override {
    onStatus = std::move(s);
    co_return true;
  }
  async::Task<std::vector<std::string>> locales() override { co_return locales_; }
  async::Task<void> listen(std::string locale, OnResult r) override {
    // Recorded before a planned failure, so listens counts attempts to start and not only
    // successful ones.
    calls.push_back("listen " + locale);
    if (!startFailures.empty()) {
      auto f = startFailures.front();
      startFailures.pop_front();
      throw std::runtime_error(f);
    }
    onResult = std::move(r);
    co_return;
  }
  async::Task<void> stop() override {
    calls.push_back("stop");
    co_return;
  }
  bool isAvailable() const override { return true; }
  int listens() const {
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("listen", 0) == 0; }));
  }
};

struct SttRig {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<FakeRecognizer> device = std::make_shared<FakeRecognizer>();
  std::shared_ptr<SpeakingSttService> stt;
  std::vector<std::string> finals;
  SttRig() {
    // The platform and the service share one clock, so a single advance moves the delays of both.
    stt = std::make_shared<SpeakingSttService>(std::make_shared<DeviceSpeakingSttPlatform>(device, clock), clock);
    EXPECT_TRUE(run(stt->initialize()));
    stt->onFinalTranscript = [this](const std::string& t) { finals.push_back(t); };
  }
};

TEST(SpeakingStt, AFinalResultRestartsOnceAfter250ms) {
  SttRig r;
  run(r.stt->setMicEnabled(true));
  EXPECT_EQ(r.device->listens(), 1);
  // At time 0 the final result is handed over trimmed and at once. The restart must not happen at
  // 249 ms and must have happened at 250 ms.
  r.device->onResult("  Guten Tag  ", true);
  EXPECT_EQ(r.finals, (std::vector<std::string>{"Guten Tag"}));
  r.clock->advance(249);
  EXPECT_EQ(r.device->listens(), 1);
  r.clock->advance(1);
  EXPECT_EQ(r.device->listens(), 2);
  // A final and the "done" that follows it within the 250 ms give one restart, 250 ms after
  // the later of the two.
  r.device->onResult("Noch etwas", true);
  r.clock->advance(100);
  r.device->onStatus("done");
  r.clock->advance(249);
  EXPECT_EQ(r.device->listens(), 2);
  r.clock->advance(1);
  EXPECT_EQ(r.device->listens(), 3);
  // A long wait shows that no second restart was left behind by the earlier of the two events.
  r.clock->advance(1000);
  EXPECT_EQ(r.device->listens(), 3);
  r.device->onResult("Teil", false);  // partials are ignored
  EXPECT_EQ(r.finals.size(), 2u);
}

TEST(SpeakingStt, AnAlreadyStartedDeviceIsStoppedAndStartedOnceMore) {
  SttRig r;
  // Two failures for two attempts: the second one shows that the service does not keep trying.
  r.device->startFailures = {"Error: already started", "already started"};
  auto t = r.stt->setMicEnabled(true);
  // The wait before the retry ends only when the manual clock moves, so run would never return
  // here. The lambda has no captures and takes the task as a parameter, which puts it into the
  // coroutine's own frame where it outlives the lambda.
  async::spawn([](async::Task<std::string> t) -> async::Task<void> { (void)co_await std::move(t); }(std::move(t)));
  r.clock->advance(149);
  EXPECT_EQ(r.device->listens(), 1);
  // The retry comes 150 ms after the first failure.
  r.clock->advance(1);
  EXPECT_EQ(r.device->listens(), 2);  // once, and the second failure leaves it not listening
  r.clock->advance(2000);
  EXPECT_EQ(r.device->listens(), 2);
  EXPECT_FALSE(r.stt->engineListening());
}

TEST(SpeakingStt, TurningOffAfterAFinalDoesNotHandItOverTwice) {
  SttRig r;
  run(r.stt->setMicEnabled(true));
  r.device->onResult("Hallo Welt", true);
  // The final text is already there, so this completes without moving the clock. It returns the
  // text to the caller, but onFinalTranscript must not be called with it again.
  auto text = run(r.stt->setMicEnabled(false));
  EXPECT_EQ(text, "Hallo Welt");
  EXPECT_EQ(r.finals, (std::vector<std::string>{"Hallo Welt"}));
  EXPECT_EQ(r.clock->pending(), 0);  // the queued restart is gone
}

TEST(SpeakingStt, TurningOffWithOnlyPartialWordsWaits1500msForAFinal) {
  SttRig r;
  run(r.stt->setMicEnabled(true));
  r.device->onResult(" Ich möchte ", false);
  std::optional<std::string> out;
  // Spawned because the call waits on the manual clock. The pointers are parameters and not
  // captures, since the lambda object is gone before the coroutine resumes.
  async::spawn([](SpeakingSttService* s, std::optional<std::string>* out) -> async::Task<void> {
    *out = co_await s->setMicEnabled(false);
  }(r.stt.get(), &out));
  r.clock->advance(1499);
  EXPECT_FALSE(out.has_value());
  r.clock->advance(1);
  ASSERT_TRUE(out.has_value());
  // After 1500 ms without a final the trimmed partial text is used in its place, both as the
  // return value and as a final transcript.
  EXPECT_EQ(*out, "Ich möchte");
  EXPECT_EQ(r.finals, (std::vector<std::string>{"Ich möchte"}));
}

TEST(SpeakingStt, TurningOffAServiceThatNeverListenedTouchesNothing) {
  SttRig r;
  EXPECT_EQ(run(r.stt->setMicEnabled(false)), "");
  // Not even a stop may reach the device.
  EXPECT_TRUE(r.device->calls.empty());
}

TEST(SpeakingStt, ShutdownStopsTheQueuedRestart) {
  SttRig r;
  run(r.stt->setMicEnabled(true));
  r.device->onResult("Ja", true);
  // Makes sure that there is a restart to be cancelled; without it the check after shutdown would
  // prove nothing.
  EXPECT_TRUE(r.stt->restartQueued());
  r.stt->shutdown();
  r.clock->advance(1000);
  EXPECT_EQ(r.device->listens(), 1);
}

TEST(SpeakingStt, TheDesktopHasNoRecognition) {
  SpeakingSttService stt;
  EXPECT_THROW(run(stt.initialize()), SpeakingSpeechUnavailable);
  EXPECT_FALSE(stt.isAvailable());
  EXPECT_FALSE(stt.localeDiagnostics.has_value());
}

TEST(SpeakingSpeech, LocalePicker) {
  struct Case {
    std::vector<std::string> ids;
    std::optional<std::string> picked;
  };
  // An id for Germany wins over an earlier German one, with either separator and even with a
  // suffix: "de_DE_x" beats "de_AT". Otherwise the first German id is taken, ignoring case, and
  // without any there is none. The id is returned in its original spelling.
  const Case cases[] = {
      {{"en_US", "de-DE"}, "de-DE"},
      {{"de_AT", "de_DE_x"}, "de_DE_x"},
      {{"de_AT", "de_CH"}, "de_AT"},
      {{"en_US"}, std::nullopt},
      {{}, std::nullopt},
      {{"DE"}, "DE"},
  };
  for (const auto& c : cases) EXPECT_EQ(SpeakingSpeechLocaleUtils::pickPreferredGermanSttLocale(c.ids), c.picked);
  SttRig r;
  r.device->locales_ = {"en_US"};
  // The rig has already initialised once, so this second call shows that the device's locales are
  // read again. Without a German one the service still listens in de_DE and reports it as not
  // installed.
  run(r.stt->initialize());
  EXPECT_EQ(r.stt->listeningLocale, "de_DE");
  ASSERT_TRUE(r.stt->localeDiagnostics);
  EXPECT_FALSE(r.stt->localeDiagnostics->isInstalled);
  EXPECT_TRUE(SpeakingSpeechLocaleUtils::languageListSupportsGerman({"en-US", " DE_at "}));
  // A bare "de" is not enough here, although the picker above accepts a bare "DE".
  EXPECT_FALSE(SpeakingSpeechLocaleUtils::languageListSupportsGerman({"de", "en"}));
}

TEST(SpeakingSpeech, VoicePickerAndLabels) {
  std::vector<SpeakingVoice> voices = {
      {{"name", "A"}, {"locale", "de_AT"}}, {{"name", "B"}, {"locale", "de-DE"}}, {{"name", "C"}, {"locale", "en-GB"}}};
  // The voice for Germany is chosen over the Austrian one listed before it.
  EXPECT_EQ(SpeakingSpeechLocaleUtils::pickPreferredGermanVoice(voices)->at("name"), "B");
  // A voice without a locale cannot be taken for German, even if it is the only one.
  EXPECT_FALSE(SpeakingSpeechLocaleUtils::pickPreferredGermanVoice({{{"name", "N"}}}).has_value());
  struct Case {
    SpeakingVoice v;
    std::string label;
  };
  const Case cases[] = {{{{"name", " Anna "}, {"locale", " de-DE "}}, "Anna (de-DE)"},
                        {{{"name", " Anna "}}, "Anna"},
                        {{{"locale", "de-DE"}}, "de-DE"},
                        {{}, "?"}};
  for (const auto& c : cases) EXPECT_EQ(SpeakingSpeechLocaleUtils::formatVoiceLabel(c.v), c.label);
  EXPECT_EQ(SpeakingTextPipelineLog::preview("  "), "(vide)");
  std::string s121(121, 'x');
  // The limit is 120 characters: one more is cut off and marked with an ellipsis, while exactly
  // 120 stay unchanged.
  EXPECT_EQ(SpeakingTextPipelineLog::preview(s121), std::string(120, 'x') + "…");
  EXPECT_EQ(SpeakingTextPipelineLog::preview(std::string(120, 'x')), std::string(120, 'x'));
}

struct FakeTts : SpeakingTtsPlatform {
  // Returned as it is from setVoice, so a test can try the different kinds of answers.
  json answer;
  int voiceCalls = 0, spoken = 0, stops = 0;
  std::vector<SpeakingVoice> voices = {{{"name", "Anna"}, {"locale", "de-DE"}}};
  async::Task<std::vector<std::string>> getLanguages() override { co_return {"de-DE"}; }
  async::Task<std::vector<SpeakingVoice>> getVoices() override {
    ++voiceCalls;
    co_return voices;
  }
  async::Task<void> setLanguage(std::string) override { co_return; }
  async::Task<json> setVoice(SpeakingVoice) override { co_return answer; }
  async::Task<void> speak(std::string) override {
    ++spoken;
    co_return;
  }
  async::Task<void> stop() override {
    ++stops;
    co_return;
  }
  void setStartHandler(std::function<void()>) override {}
  void setCompletionHandler(std::function<void()>) override {}
};

TEST(SpeakingSpeech, SynthesisVoiceAnswersAndSingleInitialisation) {
  struct Case {
    json answer;
    bool ok;
  };
  // Only false and 0 mean that the voice was refused. Null counts as success, and so does a text.
  const Case cases[] = {{json(), true},  {json(true), true}, {json(false), false},
                        {json(1), true}, {json(0), false},   {json("done"), true}};
  for (const auto& c : cases) {
    auto p = std::make_shared<FakeTts>();
    p->answer = c.answer;
    SpeakingTtsService tts(p);
    run(tts.initialize());
    ASSERT_TRUE(tts.voiceDiagnostics());
    EXPECT_EQ(tts.voiceDiagnostics()->ok, c.ok) << c.answer.dump();
  }
  auto p = std::make_shared<FakeTts>();
  SpeakingTtsService tts(p);
  run(tts.speak());
  run(tts.speak());
  // The first speak initialises the service and the second finds it ready, so the voices are read
  // only once.
  EXPECT_EQ(p->voiceCalls, 1);
  EXPECT_EQ(p->spoken, 2);
  p->voices.clear();
  // A new service is needed, as the first has already chosen its voice. With no voices on offer
  // the diagnostics say not ok and name neither voice nor locale.
  SpeakingTtsService none(p);
  run(none.initialize());
  EXPECT_EQ(*none.voiceDiagnostics(), (SpeakingTtsVoiceDiagnostics{false, std::nullopt, std::nullopt}));
  SpeakingTtsService desktop;
  EXPECT_THROW(run(desktop.speak()), SpeakingSpeechUnavailable);
  EXPECT_FALSE(desktop.initialized());
}

// ---- topics and clocks ----

TEST(SpeakingTopics, StarsFormula) {
  // An id whose hash is divisible by 3, found rather than assumed.
  std::string id;
  for (int i = 0; id.empty(); ++i) {
    std::string c = "topic-" + std::to_string(i);
    // The id's hash is part of the rating, so its remainder by 3 is fixed at 0 to make the
    // expected stars exact. The value is widened before its absolute value is taken, because the
    // smallest 32-bit number has no positive counterpart in 32 bits.
    if (std::llabs(static_cast<long long>(speakingTopicTextHash(c))) % 3 == 0) id = c;
  }
  // 30 and 45 characters make 75 in all, together with two questions.
  VessaTopic t{id, "T", std::string(30, 'a'), std::string(45, 'b'), {"q1", "q2"}};
  EXPECT_EQ(SpeakingVessaTopicDifficulty::starsFor(t), 4);
  EXPECT_EQ(SpeakingVessaTopicDifficulty::starsFor(t), SpeakingVessaTopicDifficulty::starsFor(t));
  VessaTopic umlauts{id, "T", "äöü", "😀", {}};  // 3 + 2 code units
  // Lengths are counted in UTF-16 units: three umlauts give 3 and the emoji, a surrogate pair,
  // gives 2. Counting UTF-8 bytes would give 10.
  EXPECT_EQ(speakingUtf16Length("äöü😀"), 5u);
  EXPECT_EQ(SpeakingVessaTopicDifficulty::starsFor(umlauts), 1);
  for (int i = 0; i < 50; ++i) {
    // Sweeps text lengths from 0 to 343 and zero to three questions, to show that the stars stay
    // within 1 to 5.
    VessaTopic r{"id" + std::to_string(i), "T", std::string(i * 7, 'x'), "", std::vector<std::string>(i % 4, "q")};
    int s = SpeakingVessaTopicDifficulty::starsFor(r);
    EXPECT_GE(s, 1);
    EXPECT_LE(s, 5);
  }
}

TEST(SpeakingTopics, PicturesAndClockLabels) {
  // The hyphens of the id become underscores in the file name. An id without a picture of its own,
  // such as the one below, gets the common picture.
  EXPECT_EQ(SpeakingVessaTopicImage::forTopicId("b1-t2-007"),
            "assets/images/modules/sprechen_vessa_topic_b1_t2_007.jpg");
  EXPECT_EQ(SpeakingVessaTopicImage::forTopicId("b1-t2-061"), "assets/images/modules/sprechen_hub_vessa.jpg");
  struct Case {
    int seconds;
    std::string mmss, elapsed, live;
  };
  // The three labels differ from one hour on. For 3725 seconds the first lets the minutes run on
  // to 62:05, the second adds hours as 1:02:05, and the third drops the hour and shows 02:05.
  const Case cases[] = {
      {0, "00:00", "00:00", "00:00"},      {59, "00:59", "00:59", "00:59"},     {3599, "59:59", "59:59", "59:59"},
      {3600, "60:00", "1:00:00", "00:00"}, {3725, "62:05", "1:02:05", "02:05"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(speakingMmSs(c.seconds), c.mmss);
    EXPECT_EQ(speakingElapsedLabel(c.seconds), c.elapsed);
    EXPECT_EQ(speakingLiveElapsedLabel(c.seconds), c.live);
  }
  // Anything below a minute is replaced by the default of 300 seconds, while 60 itself is kept.
  EXPECT_EQ(speakingPrepSeconds(59), 300);
  EXPECT_EQ(speakingPrepSeconds(60), 60);
  EXPECT_EQ(speakingPrepSeconds(0), 300);
}

TEST(SpeakingTopics, SpinTimeline) {
  // The arguments are the number of topics and the index to land on. With a single topic there is
  // nothing to run through, so a step stays at index 0.
  SpeakingTopicSpin one(1, 0);
  EXPECT_FALSE(one.highlights());
  one.step();
  EXPECT_EQ(one.shownIndex(), 0);
  SpeakingTopicSpin two(2, 1);
  EXPECT_TRUE(two.highlights());
  two.step();
  EXPECT_EQ(two.shownIndex(), 1);
  // The second step wraps round from the last index to 0.
  two.step();
  EXPECT_EQ(two.shownIndex(), 0);
  // Landing jumps to the chosen index wherever the spin stands. Only the first landing returns
  // true, so follow-up work tied to it runs once, and later steps no longer move the index.
  EXPECT_TRUE(two.land());
  EXPECT_EQ(two.shownIndex(), 1);
  EXPECT_FALSE(two.land());
  two.step();
  EXPECT_EQ(two.shownIndex(), 1);
}

}  // namespace
