// The listening records, answer normalisation, scoring, the replay rule and the address
// rules of granted recordings.

#include <gtest/gtest.h>

#include "app/l10n/app_localizations.h"
#include "app/network/resolve_exam_audio_play_url.h"
#include "app/features/listening/data/listening_exercise_payload.h"
#include "app/features/listening/data/listening_mock_data.h"
#include "app/features/listening/domain/listening_scoring.h"
#include "app/features/listening/services/listening_audio_cache.h"

namespace sorvani::app::testing {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// The camelCase spelling wins when it holds a value; a null or absent one lets the snake_case
// spelling through, and with neither the revision is empty rather than an error.
TEST(ListeningPayloadReader, ReadsBothRevisionSpellingsAndWritesOneBack) {
  struct Case {
    const char* json;
    const char* revision;
  } cases[] = {
      {R"({"content_revision":"r2"})", "r2"},
      {R"({"contentRevision":"r1","content_revision":"r2"})", "r1"},
      {R"({"contentRevision":null,"content_revision":"r2"})", "r2"},
      {R"({})", ""},
  };
  for (const auto& c : cases) {
    auto p = ListeningExercisePayload::fromJson(Json::parse(c.json));
    EXPECT_EQ(p.contentRevision, c.revision) << c.json;
    auto written = p.toJson();
    EXPECT_FALSE(written.contains("content_revision"));
    // Whichever spelling came in, the record written and read again must equal the first one, so
    // nothing may be lost by writing one spelling only.
    EXPECT_EQ(ListeningExercisePayload::fromJson(Json(written)), p);
  }
  // One question has options and the other has none, so the round trip at the end covers both
  // shapes.
  ListeningExercisePayload full{"r", "a", "img", {{"q1", "P", {{"a", "A"}}}, {"q2", "Q", {}}}, 12, 2};
  auto j = full.toJson();
  std::vector<std::string> keys;
  for (auto& [k, v] : j.items()) keys.push_back(k);
  // The expected order is not alphabetical, while a plain nlohmann::json object sorts its keys. So
  // toJson has to return a type that keeps insertion order, and the Json(...) wrapped around it
  // elsewhere converts it back for the reader.
  EXPECT_EQ(keys, (std::vector<std::string>{"contentRevision", "audioId", "imagePath", "durationMinutes",
                                            "playsAllowed", "questions"}));
  EXPECT_EQ(ListeningExercisePayload::fromJson(Json(j)), full);
}

TEST(ListeningPayloadReader, NumbersListsAndWrongKinds) {
  // Fractions are cut toward zero, not rounded: 12.9 gives 12, and -1.7 gives -1 rather than -2.
  // The negative count is passed on as read, without a lower limit.
  auto p = ListeningExercisePayload::fromJson(Json::parse(R"({"durationMinutes":12.9,"playsAllowed":-1.7,
      "questions":{"q":1}})"));
  EXPECT_EQ(p.durationMinutes, 12);
  EXPECT_EQ(p.playsAllowed, -1);
  EXPECT_TRUE(p.questions.empty());  // an object is not a list: no questions

  auto q = ListeningQuestion::fromJson(Json::parse(R"({"id":"q1","prompt":"P"})"));
  EXPECT_TRUE(q.options.empty());  // a plus/minus question

  // Each of these throws instead of falling back to a default. The tolerance for a wrong kind ends
  // at the questions field itself: an object there reads as no questions, but an object under
  // options, a list element that is not an object, or a number as a label fails the whole payload.
  // Numbers in quotes are refused as well.
  const char* failing[] = {
      R"({"durationMinutes":"12"})",
      R"({"questions":[1]})",
      R"({"audioId":7})",
      R"({"questions":[{"id":"q","options":{"a":1}}]})",
      R"({"questions":[{"id":"q","options":["a"]}]})",
      R"({"questions":[{"id":"q","options":[{"id":"a","label":3}]}]})",
      R"([])",
  };
  for (const char* f : failing) {
    EXPECT_THROW(ListeningExercisePayload::fromJson(Json::parse(f)), ModelFormatError) << f;
  }
}

TEST(ListeningAudioPlayReader, ExpiryWithAnInjectedClock) {
  // The parse result is dereferenced without a check, so this helper may only be given text that
  // parses.
  auto at = [](const char* iso) { return *parseListeningIsoInstant(iso); };
  // Noon UTC matters to the bare-date row: in a zone twelve hours behind UTC, local midnight is
  // exactly 12:00Z, which still counts as expired because equality does.
  const auto now = at("2025-03-01T12:00:00Z");
  struct Case {
    // Held as Json so that rows can carry null and a number besides text. An expiry that cannot be
    // read as an instant means no expiry, so such a grant does not run out.
    Json expiresAt;
    bool expired;
  } cases[] = {
      {nullptr, false},
      {"not a date", false},
      {42, false},
      {"", false},
      {"2025-03-01T11:59:59Z", true},
      {"2025-03-01T12:00:00Z", true},       // equal to now counts as expired
      {"2025-03-01T13:00:00+01:00", true},  // the same instant in another zone
      {"2025-03-01T12:00:01Z", false},
      {"2025-03-01", true},  // a bare date is local midnight: noon UTC or earlier in every zone
  };
  for (const auto& c : cases) {
    // The fractional count is checked in every row: 1.9 is cut to 1, whatever the expiry field
    // holds.
    Json j = {{"audioId", "a"}, {"url", "/x"}, {"playsRemaining", 1.9}};
    j["expiresAt"] = c.expiresAt;
    auto g = ListeningAudioPlay::fromJson(j);
    EXPECT_EQ(g.playsRemaining, 1);
    EXPECT_EQ(g.isExpired(now), c.expired) << c.expiresAt.dump();
  }
}

// The snake_case names and "note" are read as answerKey, attemptId and score.
TEST(ListeningSubmitResultReader, SecondSpellingsAndForgivingFields) {
  auto r = ListeningSubmitResult::fromJson(
      Json::parse(R"({"answer_key":{"q1":true,"q2":"Falsch","q3":null,"q4":1},"note":66.5,"attempt_id":"  "})"));
  // Booleans become the plus and minus signs, words go through the same normal form as answers, a
  // null entry is dropped, and the number 1 stays an answer as the text "1".
  EXPECT_EQ(r.answerKey, (ListeningAnswers{{"q1", "+"}, {"q2", "-"}, {"q4", "1"}}));
  EXPECT_EQ(r.score, 67);
  // An id of blanks only is trimmed to nothing and counts as no id.
  EXPECT_EQ(r.attemptId, std::nullopt);

  // A quoted number is accepted only if the whole text is a number, so "80%" gives no score
  // instead of 80. Halves round away from zero: 66.5 above gives 67 and -2.5 gives -3. Nothing is
  // clamped here, so 101 stays 101, and true is not taken for 1.
  struct Case {
    Json score;
    std::optional<int> expected;
  } scores[] = {{"80", 80}, {"80%", std::nullopt}, {-2.5, -3},
                {101, 101}, {true, std::nullopt},  {nullptr, std::nullopt}};
  for (const auto& c : scores) {
    Json j = {{"score", c.score}};
    EXPECT_EQ(ListeningSubmitResult::fromJson(j).score, c.expected) << c.score.dump();
  }
  EXPECT_EQ(ListeningSubmitResult::fromJson(Json{{"attemptId", " id-1 "}}).attemptId, "id-1");
  // An id of the wrong kind throws, while an answer key of the wrong kind just reads as empty.
  EXPECT_THROW(ListeningSubmitResult::fromJson(Json{{"attemptId", 5}}), ModelFormatError);
  EXPECT_TRUE(ListeningSubmitResult::fromJson(Json{{"answerKey", Json::array()}}).answerKey.empty());
}

TEST(ListeningAnswers, NormalFormAndComparison) {
  // Case is ignored only to recognise the plus and minus words. Any other text is trimmed and
  // keeps its case, so " B " becomes "B" and stays different from "b"; the comparison below
  // depends on that.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{" Richtig ", "+"}, {"TRUE", "+"},  {"plus", "+"}, {"r", "+"}, {"F", "-"},
               {"falsch", "-"},    {"minus", "-"}, {" B ", "B"},  {"b", "b"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(normalizeListeningAnswer(c.in), c.out) << c.in;
  EXPECT_FALSE(isListeningAnswerCorrect("b", " B "));
  EXPECT_TRUE(isListeningAnswerCorrect("+", "richtig"));
  EXPECT_TRUE(isListeningAnswerCorrect("richtig", "+"));  // symmetric
  EXPECT_EQ(listeningAnswersForApi({{"q1", "Richtig"}, {"q2", " c "}}), (ListeningAnswers{{"q1", "+"}, {"q2", "c"}}));
  // Only the answer key decides: the learner's own answers do not make a correction available.
  ListeningAttemptDetail d;
  d.answers = {{"q1", "+"}};
  EXPECT_FALSE(listeningHasCorrige(d));
  d.answerKey = {{"q1", "+"}};
  EXPECT_TRUE(listeningHasCorrige(d));
}

TEST(ListeningScoring, CountPercentAndKeysWithExtraIds) {
  ListeningAnswers key = {{"q1", "+"}, {"q2", "b"}};
  // q1 matches once "richtig" is normalised to "+". q2 is in the key but unanswered, and q3 is
  // answered but not in the key, so neither counts.
  EXPECT_EQ(listeningCorrectCount(key, {{"q1", "richtig"}, {"q3", "b"}}), 1);

  // Rounded to the nearest whole, halves up: 1 of 8 is 12.5 and gives 13. A total of zero gives 0
  // instead of a division, and results outside 0 to 100 are held to that range, as with 4 of 3.
  struct Case {
    int correct, total, percent;
  } cases[] = {{2, 3, 67}, {1, 8, 13}, {0, 0, 0}, {5, 0, 0}, {4, 3, 100}, {-1, 3, 0}};
  for (const auto& c : cases) EXPECT_EQ(listeningScorePercent(c.correct, c.total), c.percent);

  // A key listing ids the payload does not ask never counts beyond the questions.
  std::vector<ListeningQuestion> questions = {{"q1", "", {}}, {"q2", "", {}}};
  ListeningAnswers bigKey = {{"q1", "+"}, {"q2", "-"}, {"x1", "+"}, {"x2", "+"}};
  ListeningAnswers answers = {{"q1", "+"}, {"q2", "-"}, {"x1", "+"}, {"x2", "+"}};
  EXPECT_EQ(listeningCorrectCount(bigKey, answers), 4);
  // With the question list given, x1 and x2 are skipped, leaving 2 of 2. Without it the same call
  // gives 4, more than the questions asked.
  EXPECT_EQ(listeningCorrectCount(bigKey, answers, &questions), 2);
}

TEST(ListeningScoring, RemarkBandsAtTheirEdges) {
  const auto& de = lookupAppLocalizations("de");
  // Neighbouring rows stand on either side of a band edge: with 20 questions, 6 (30 %) is low and
  // 7 (35 %) good progress, 10 and 11 part at 50 and 55 %, 14 and 15 at 70 and 75 %. Full marks
  // need every answer. The zero total is tested before the count, so 3 of 0 has nothing to grade.
  struct Case {
    int correct, total;
    const char* key;
  } cases[] = {
      {0, 0, "listeningRemarkNothingToGrade"}, {3, 0, "listeningRemarkNothingToGrade"},
      {0, 5, "listeningRemarkNoneCorrect"},    {6, 20, "listeningRemarkLow"},
      {7, 20, "listeningRemarkGoodProgress"},  {10, 20, "listeningRemarkGoodProgress"},
      {11, 20, "listeningRemarkSolid"},        {14, 20, "listeningRemarkSolid"},
      {15, 20, "listeningRemarkVeryGood"},     {19, 20, "listeningRemarkVeryGood"},
      {20, 20, "listeningRemarkFullMarks"},    {25, 20, "listeningRemarkFullMarks"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(listeningSyntheticScoreRemark(de, c.correct, c.total), de.text(c.key)) << c.correct << "/" << c.total;
  }
  EXPECT_EQ(listeningSyntheticScoreRemark(de, 20, 20), "Volle Punktzahl: alle Antworten sind richtig.");
  EXPECT_EQ(listeningSyntheticScoreRemark(lookupAppLocalizations("fr"), 0, 0), "Rien à évaluer pour cette partie.");
  // An unknown language code falls back to the German texts.
  EXPECT_EQ(listeningSyntheticScoreRemark(lookupAppLocalizations("xx"), 0, 0),
            "Für diesen Teil gibt es nichts zu bewerten.");
}

TEST(ListeningScoring, SmallHelpers) {
  // The minus label is passed first, yet the plus option comes out first. Both parameters are
  // text, so swapped labels would still compile.
  auto opts = defaultListeningPlusMinusOptions("Falsch (–)", "Richtig (+)");
  ASSERT_EQ(opts.size(), 2u);
  EXPECT_EQ(opts[0], (ListeningAnswerOption{"+", "Richtig (+)"}));
  EXPECT_EQ(opts[1], (ListeningAnswerOption{"-", "Falsch (–)"}));
  EXPECT_EQ(listeningExerciseLoadedBodyKey("a7", "r3", false), "a7-r3-tour");
  EXPECT_EQ(listeningExerciseLoadedBodyKey("a7", "r3", true), "a7-r3-live");
  ListeningExerciseTypesResult types;
  types.types = ListeningMockData::exerciseTypes();
  // A prompt of blanks only reads as no prompt, the same result as for a part that is not listed.
  types.types[1].prompt = "  ";
  EXPECT_EQ(listeningTeilPromptFor(types, "1"), types.types[0].prompt);
  EXPECT_EQ(listeningTeilPromptFor(types, "2"), std::nullopt);
  EXPECT_EQ(listeningTeilPromptFor(types, "9"), std::nullopt);
}

TEST(ListeningScoring, ReplayWithoutANewGrant) {
  const auto now = *parseListeningIsoInstant("2025-03-01T12:00:00Z");
  ListeningAudioPlay live{"a", "https://x/a.mp3", 1, now + 60s};
  // This expiry equals now, which already counts as expired, so the row tests the edge itself.
  ListeningAudioPlay expired{"a", "https://x/a.mp3", 1, now};
  ListeningAudioPlay forever{"a", "https://x/a.mp3", 1, std::nullopt};
  ListeningPlayableSource url{ListeningPlayableKind::url, "https://x/a.mp3", "audio/mpeg"};
  ListeningPlayableSource file{ListeningPlayableKind::file, "/tmp/a.mp3", "audio/mpeg"};
  // A url source may be replayed only under a grant that has not expired; one without an expiry
  // qualifies. A file source may be replayed whatever the grant, even with none.
  struct Case {
    std::optional<ListeningAudioPlay> grant;
    ListeningPlayableSource source;
    bool allowed;
  } cases[] = {{std::nullopt, url, false}, {expired, url, false},      {live, url, true},
               {forever, url, true},       {std::nullopt, file, true}, {expired, file, true}};
  for (const auto& c : cases) EXPECT_EQ(listeningSourceAllowsReplayWithoutReissue(c.grant, c.source, now), c.allowed);
}

TEST(ListeningMockData, PartsAttemptsAndPayloads) {
  auto types = ListeningMockData::exerciseTypes();
  ASSERT_EQ(types.size(), 3u);
  EXPECT_EQ(types[2].durationMinutes, 20);
  EXPECT_EQ(types[1].progress, 40);
  EXPECT_EQ(ListeningMockData::attemptsFor("1").size(), 2u);
  EXPECT_TRUE(ListeningMockData::attemptsFor("4").empty());
  // An id outside the three parts still gets a payload, with the id worked into its revision,
  // although the attempts for such an id are empty.
  auto other = ListeningMockData::exercisePayloadFor("x");
  ASSERT_EQ(other.questions.size(), 2u);
  EXPECT_EQ(other.questions[0].id, "q11");
  EXPECT_EQ(other.contentRevision, "mock-horen-teil-x-v1");
  for (auto id : {"1", "2", "3"}) {
    auto p = ListeningMockData::exercisePayloadFor(id);
    EXPECT_EQ(p.playsAllowed, 1);
    // Zero means the payload sets no length. resolveListeningExamRules then takes the part's
    // minutes, such as the 20 of the third part above.
    EXPECT_EQ(p.durationMinutes, 0);
    for (const auto& q : p.questions) EXPECT_EQ(q.options.size(), 3u);
  }
}

TEST(ListeningAudioAddresses, SuffixAndMimeHint) {
  // The suffix is looked for in the last path segment, without query or fragment, in lower case,
  // and must be a known one; otherwise it is .mp3. Suffix and type are separate choices: .ogg is
  // kept as a suffix while its type is the audio/mpeg default. A foreign ending such as .sh does
  // not come through.
  struct Case {
    const char* url;
    const char* suffix;
    const char* mime;
  } cases[] = {
      {"https://cdn.test/a/track.M4A?sig=1#t", ".m4a", "audio/mp4"},
      {"https://cdn.test/a/track", ".mp3", "audio/mpeg"},
      {"https://cdn.test/a/.hidden", ".mp3", "audio/mpeg"},
      {"https://cdn.test/a/x.flac", ".mp3", "audio/mpeg"},
      {"https://cdn.test/a/x.ogg", ".ogg", "audio/mpeg"},
      {"https://cdn.test/a/x.wav", ".wav", "audio/wav"},
      {"https://cdn.test/a/x.", ".mp3", "audio/mpeg"},
      {"https://cdn.test/", ".mp3", "audio/mpeg"},
      {"/media/x.aac?token=1", ".aac", "audio/aac"},
      {"https://cdn.test/..%2F..%2Fetc%2Fpasswd.sh", ".mp3", "audio/mpeg"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(listeningCacheFileSuffixForUrl(c.url), c.suffix) << c.url;
    EXPECT_EQ(listeningMimeTypeHintForUrl(c.url), c.mime) << c.url;
  }
  EXPECT_EQ(listeningStableHash("abc"), 0xe71fa2190541574bULL);  // FNV-1a 64 of "abc"
}

TEST(ListeningAudioAddresses, ResolvedAgainstTheApiAndFilteredByScheme) {
  const std::string api = "http://127.0.0.1:8787";
  EXPECT_EQ(resolveExamAudioPlayUrl("/media/a.ogg?t=1", api), "http://127.0.0.1:8787/media/a.ogg?t=1");
  EXPECT_EQ(resolveExamAudioPlayUrl("https://cdn.test/a.mp3", api), "https://cdn.test/a.mp3");
  // Resolving does not filter: an absolute address of any scheme shown here comes back unchanged.
  // isPlayableGrantAddress has to be asked separately, and it refuses this one.
  EXPECT_EQ(resolveExamAudioPlayUrl("file:///etc/passwd", api), "file:///etc/passwd");
  EXPECT_THROW(resolveExamAudioPlayUrl("http://[::1", api), AddressFormatError);

  // An https address needs a host but may name any. Plain http passes only for the API's own host
  // and port, so port 9999 on the same machine is refused. The scheme is compared without regard
  // to case.
  struct Case {
    const char* url;
    bool playable;
  } cases[] = {
      {"https://cdn.test/a.mp3", true},       {"http://127.0.0.1:8787/media/a.ogg", true},
      {"http://127.0.0.1:9999/a.ogg", false}, {"http://cdn.test/a.mp3", false},
      {"file:///etc/passwd", false},          {"data:audio/mpeg;base64,AAAA", false},
      {"smb://host/share/a.mp3", false},      {"rtsp://host/a", false},
      {"HTTPS://CDN.test/a.mp3", true},       {"https:///nohost", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isPlayableGrantAddress(c.url, api), c.playable) << c.url;
}

}  // namespace
}  // namespace sorvani::app::testing
