// The exams catalogue's rules: one item per part and model test (status, title, picture,
// last attempt), the order, the filters and sorts (umlauts, ties), the groups, the speaking
// part reader, and the composition with its concurrency and its stop at the session's end.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <map>
#include <set>

#include "app/storage/session/session_events.h"
#include "app/models/time/iso8601.h"
#include "app/features/exams/domain/exam_catalog.h"
#include "app/features/exams/domain/exams_service.h"
#include "app/features/exams/domain/exams_speaking_parts.h"
#include "app/features/exams/presentation/exams_page.h"
#include "app/models/model_json.h"
#include "sorvani/async/completer.h"
#include "sorvani/async/run.h"
#include "support/app_session.h"

namespace sorvani::app {
namespace {

// Part defaults to 1 and progress to 0, so a test names just what it is about. The fixed 20
// minutes is read back in NewestAttemptGivesScoreAndLastAttempt, so changing it here breaks that
// check.
ExerciseType teil(std::string id, std::string title, int part = 1, int progress = 0) {
  ExerciseType t;
  t.id = std::move(id);
  t.title = std::move(title);
  t.part = part;
  t.progress = progress;
  t.durationMinutes = 20;
  return t;
}

// The date stays raw text, or absent, so that tests can hand over unreadable dates; reading it is
// left to the code under test.
ExerciseAttempt attempt(std::string id, std::optional<std::string> date, int score) {
  ExerciseAttempt a;
  a.id = std::move(id);
  a.date = std::move(date);
  a.score = score;
  return a;
}

// Builds a catalogue row directly, without examCatalogItemFromType, so the filter and order tests
// don't depend on the rules for status, title or picture. The id always names model test 1: module
// "lesen" with part "2" becomes "lesen-mt1-t2".
ExamCatalogItem item(std::string module, std::string teilId, std::string title, std::optional<int> score = std::nullopt,
                     std::optional<std::string> last = std::nullopt,
                     ExamItemStatus status = ExamItemStatus::neverOpened) {
  ExamCatalogItem i;
  i.moduleId = std::move(module);
  i.teilId = std::move(teilId);
  i.id = i.moduleId + "-mt1-t" + i.teilId;
  i.title = std::move(title);
  i.scorePercent = score;
  if (last) i.lastAttemptAt = iso8601::parseMicros(*last);
  i.status = status;
  return i;
}

// Keeps the order of the rows, so comparing the result with a list checks which rows came out and
// in what order.
std::vector<std::string> ids(const std::vector<ExamCatalogItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.id);
  return out;
}

// Progress of 100 or more means completed, even with no attempts, and 250 counts like 100. Below
// that the attempts decide: 99 with one attempt is in progress, 99 with none is still never
// opened.
TEST(ExamCatalogItemFromType, StatusFollowsProgressFirstThenAttempts) {
  struct Case {
    int progress;
    int attempts;
    ExamItemStatus status;
  };
  for (const auto& c : std::vector<Case>{{100, 0, ExamItemStatus::completed},
                                         {99, 1, ExamItemStatus::inProgress},
                                         {99, 0, ExamItemStatus::neverOpened},
                                         {0, 2, ExamItemStatus::inProgress},
                                         {250, 3, ExamItemStatus::completed}}) {
    std::vector<ExerciseAttempt> as;
    // The day is a "0" followed by i + 1, so a case may have at most nine attempts before the text
    // stops being a date; the largest here has three.
    for (int i = 0; i < c.attempts; ++i)
      as.push_back(attempt("a" + std::to_string(i), "2026-01-0" + std::to_string(i + 1), 40));
    auto it = examCatalogItemFromType(teil("1", "Brief", 1, c.progress), as, 1, "lesen");
    EXPECT_EQ(it.status, c.status) << c.progress << "/" << c.attempts;
  }
}

// A title is trimmed, and gets the "Modelltest N" prefix unless it already starts with that word
// in either case. A blank title becomes "Teil" and the part number, and only part 0 falls back to
// the id: id "7" with part 2 gives "Teil 2", id "t7" with part 0 gives "Teil t7".
TEST(ExamCatalogItemFromType, TitlesNameTheirModelTestOnce) {
  struct Case {
    ExerciseType t;
    int mt;
    std::string title;
  };
  for (const auto& c : std::vector<Case>{
           {teil("1", "  MODELLTEST 3 \u00b7 Lesen  "), 1, "MODELLTEST 3 \u00b7 Lesen"},
           {teil("1", "modelltest B"), 2, "modelltest B"},
           {teil("1", "  Globalverstehen "), 2, "Modelltest 2 \u00b7 Globalverstehen"},
           {teil("7", "", 2), 1, "Modelltest 1 \u00b7 Teil 2"},
           {teil("7", "   ", 2), 2, "Modelltest 2 \u00b7 Teil 2"},
           {teil("t7", "", 0), 1, "Modelltest 1 \u00b7 Teil t7"},
           // "Modell" alone is not the word: the prefix is added.
           {teil("1", "Modell eines Briefes"), 1, "Modelltest 1 \u00b7 Modell eines Briefes"},
       }) {
    EXPECT_EQ(examCatalogDisplayTitle(c.t, c.mt), c.title) << c.t.title;
  }
}

// The path is built from module, model test and part number, with "sprechen_teile" shortened to
// "sprechen" in the file name. Where the app has no such picture, the part's own path is passed
// on, even when it is empty.
TEST(ExamCatalogItemFromType, PictureFallsBackToThePartsOwnAndPartOneForOddIds) {
  struct Case {
    std::string module;
    ExerciseType t;
    int mt;
    std::string image;
  };
  // Takes the part by value and returns the changed copy, so it can be used inside the case list.
  auto withImage = [](ExerciseType t, std::string path) {
    t.imagePath = std::move(path);
    return t;
  };
  for (const auto& c : std::vector<Case>{
           {"horen", teil("3", "x", 3), 2, "assets/images/modules/horen_mt2_teil3.jpg"},
           {"sprechen_teile", teil("2", "x", 2), 1, "assets/images/modules/sprechen_mt1_teil2.jpg"},
           // Part 0 and an id that is no number: part 1.
           {"lesen", teil("abc", "x", 0), 1, "assets/images/modules/lesen_mt1_teil1.jpg"},
           // Part 0: the id read as a number.
           {"lesen", teil("2", "x", 0), 2, "assets/images/modules/lesen_mt2_teil2.jpg"},
           // No picture of the app for writing part 2: the part's own.
           {"schreiben", withImage(teil("2", "x", 2), "https://cdn.example/w2.jpg"), 1, "https://cdn.example/w2.jpg"},
           {"unknown", withImage(teil("1", "x", 1), ""), 1, ""},
       }) {
    EXPECT_EQ(examCatalogItemFromType(c.t, {}, c.mt, c.module).imagePath, c.image) << c.module << " " << c.t.id;
  }
}

TEST(ExamCatalogItemFromType, NewestAttemptGivesScoreAndLastAttempt) {
  // The newest attempt stands neither first nor last and has neither the highest nor the lowest
  // score. A rule that took the first, the last, the best or the undated attempt would therefore
  // miss 55.
  auto it = examCatalogItemFromType(teil("1", "Brief"),
                                    {attempt("old", "2026-01-02T10:00:00Z", 90),
                                     attempt("new", "2026-03-05T08:30:00Z", 55), attempt("undated", std::nullopt, 10)},
                                    2, "lesen");
  EXPECT_EQ(it.id, "lesen-mt2-t1");
  EXPECT_EQ(it.scorePercent, 55);
  EXPECT_EQ(it.lastAttemptAt, iso8601::parseMicros("2026-03-05T08:30:00Z"));
  EXPECT_EQ(it.routeName, "examsModuleConfig");
  EXPECT_EQ(it.durationMinutes, 20);
  // The newest by date text has no readable date: a score, but no last attempt.
  for (const char* bad : {"", "gestern", "2026-13-45T99:00:00Z"}) {
    // Attempts are compared by their date text before it is parsed. "gestern" is above
    // "2020-01-01" because "g" follows the digits, and "2026-13-45…" is above it by its year, so
    // attempt "b" wins with score 30 although its date can't be read.
    auto odd = examCatalogItemFromType(teil("1", "Brief"), {attempt("a", "2020-01-01", 70), attempt("b", bad, 30)}, 1,
                                       "lesen");
    if (std::string(bad).empty()) {
      // "" sorts after every date: the dated attempt is the newest.
      EXPECT_EQ(odd.scorePercent, 70);
      EXPECT_TRUE(odd.lastAttemptAt.has_value());
    } else {
      EXPECT_EQ(odd.scorePercent, 30) << bad;
      EXPECT_FALSE(odd.lastAttemptAt.has_value()) << bad;
    }
  }
  // Without attempts both values are absent, not zero. The score sort needs the difference, since
  // it puts a real 0 % ahead of a missing score.
  auto none = examCatalogItemFromType(teil("1", "Brief"), {}, 1, "lesen");
  EXPECT_FALSE(none.scorePercent.has_value());
  EXPECT_FALSE(none.lastAttemptAt.has_value());
}

TEST(ExamCatalogOrder, BothModelTestsPartIdsAsTextAndUnknownModulesDropped) {
  // The attempt lists run parallel to the parts: the first list belongs to part "2", which is also
  // first. Ids compare as text, so "10" comes before "2".
  auto items = expandModuleTypesAcrossModelltests({teil("2", "B"), teil("10", "J"), teil("1", "A")},
                                                  {{attempt("x", "2026-01-01", 80)}, {}, {}}, "lesen");
  EXPECT_EQ(ids(items), (std::vector<std::string>{"lesen-mt1-t1", "lesen-mt1-t10", "lesen-mt1-t2", "lesen-mt2-t1",
                                                  "lesen-mt2-t10", "lesen-mt2-t2"}));
  // Both items of a part show the same attempts.
  EXPECT_EQ(items[2].scorePercent, 80);
  // Part "2" moved from first place to third in each model test, at indexes 2 and 5. Finding 80 at
  // both shows that the attempts moved with their part when the rows were sorted.
  EXPECT_EQ(items[5].scorePercent, 80);

  // The input is out of order on purpose. The module "other" is not in the catalogue's module
  // list, so five rows go in and four come out.
  std::vector<ExamCatalogItem> mixed{item("sprechen_teile", "1", "S"), item("other", "1", "O"),
                                     item("horen", "2", "H2"), item("lesen", "1", "L"), item("horen", "1", "H1")};
  EXPECT_EQ(ids(orderExamCatalogItems(mixed)),
            (std::vector<std::string>{"horen-mt1-t1", "horen-mt1-t2", "lesen-mt1-t1", "sprechen_teile-mt1-t1"}));
}

// One small catalogue for the search, filter, sort and group tests. googletest builds a new
// fixture for each test, so no test sees another's changes.
class ExamFilters : public ::testing::Test {
 protected:
  // The rows stand in module order and hold deliberate ties: two attempts at the same instant on 1
  // February and two scores of 75. One score is 0 and two are missing, and two titles have a
  // capital umlaut right after the common prefix. Changing a value here shifts the expected lists
  // of several tests.
  std::vector<ExamCatalogItem> catalogue{
      item("horen", "1", "Modelltest 1 \u00b7 H\u00f6ren Teil 1", 0, "2026-02-01T10:00:00Z",
           ExamItemStatus::inProgress),
      item("horen", "2", "Modelltest 1 \u00b7 Ansagen", std::nullopt),
      item("lesen", "1", "Modelltest 1 \u00b7 \u00dcbungstext Zeitung", 75, "2026-03-01T10:00:00Z",
           ExamItemStatus::completed),
      item("lesen", "2", "Modelltest 1 \u00b7 Anzeigen", 40, "2026-02-01T10:00:00Z", ExamItemStatus::inProgress),
      item("schreiben", "1", "Modelltest 1 \u00b7 \u00c4rger im Hotel", std::nullopt),
      item("sprechen_teile", "1", "Modelltest 1 \u00b7 Zug", 75, std::nullopt, ExamItemStatus::completed),
  };
  // Returns ids only, in the order of the filter's result. Source and status default to "no
  // filter", so a test passes them only when it is about them.
  std::vector<std::string> run(const std::optional<std::string>& module, const std::string& q, ExamSort sort,
                               std::optional<ExamItemSource> source = std::nullopt,
                               std::optional<ExamItemStatus> status = std::nullopt) {
    return ids(filterExamItems(catalogue, module, q, sort, source, status));
  }
};

// A query is looked for in the title, the module id and the source name. A row is found if one of
// them contains the query once both are lower-cased.
TEST_F(ExamFilters, TextSearchIsTrimmedAndUnicodeLowerCased) {
  using V = std::vector<std::string>;
  struct Case {
    std::string query;
    V found;
  };
  for (const auto& c : std::vector<Case>{
           {"  ZEITUNG ", {"lesen-mt1-t1"}},
           // Capital umlauts fold to small ones (ICU), in the query and in the titles.
           {"\u00dcBUNG", {"lesen-mt1-t1"}},
           {"\u00e4rger", {"schreiben-mt1-t1"}},
           // The module id takes part: "lesen" finds every reading item.
           {"lesen", {"lesen-mt1-t1", "lesen-mt1-t2"}},
           // Listening's id has no umlaut: "hören" finds listening only through a title.
           {"h\u00f6ren", {"horen-mt1-t1"}},
           {"horen", {"horen-mt1-t1", "horen-mt1-t2"}},
           // The source name takes part: every item is official.
           {"OFFICIAL",
            {"horen-mt1-t1", "horen-mt1-t2", "lesen-mt1-t1", "lesen-mt1-t2", "schreiben-mt1-t1",
             "sprechen_teile-mt1-t1"}},
           {"nichts davon", {}},
       }) {
    // Ties under the default sort keep the catalogue order; compare as sets of the order given.
    auto got = run(std::nullopt, c.query, ExamSort::name);
    // Sorting both lists takes the name order out of the comparison but keeps duplicates, so a row
    // returned twice would still fail.
    std::sort(got.begin(), got.end());
    auto want = c.found;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << c.query;
  }
}

TEST_F(ExamFilters, ModuleStatusAndSourceFilters) {
  using V = std::vector<std::string>;
  // "Anzeigen" comes before "Übungstext", so the two reading rows swap their catalogue order.
  EXPECT_EQ(run(std::string("lesen"), "", ExamSort::name), (V{"lesen-mt1-t2", "lesen-mt1-t1"}));
  EXPECT_EQ(run(std::string(""), "", ExamSort::todo).size(), catalogue.size());  // empty module id: no filter
  // Both completed rows stay, and "Zug" comes before "Übungstext" because the umlaut's bytes are
  // above every ASCII letter.
  EXPECT_EQ(run(std::nullopt, "", ExamSort::name, std::nullopt, ExamItemStatus::completed),
            (V{"sprechen_teile-mt1-t1", "lesen-mt1-t1"}));
  // The rows made by item() keep the default source, which is the official one. Filtering by the
  // other source leaves nothing, and filtering by the official one leaves all six.
  EXPECT_EQ(run(std::nullopt, "", ExamSort::recent, ExamItemSource::sorvani), V{});
  EXPECT_EQ(run(std::nullopt, "", ExamSort::recent, ExamItemSource::officialZarn).size(), catalogue.size());
}

// All titles begin with "Modelltest 1 · ", so the name sort is decided by what follows: "Ansagen"
// comes before "Anzeigen" because "s" is before "z" in the third letter.
TEST_F(ExamFilters, SortsPutMissingValuesLastAndKeepTiesInCatalogueOrder) {
  using V = std::vector<std::string>;
  // Newest first; the two of 1 February tie and keep their order; never attempted last, in order.
  EXPECT_EQ(run(std::nullopt, "", ExamSort::recent), (V{"lesen-mt1-t1", "horen-mt1-t1", "lesen-mt1-t2", "horen-mt1-t2",
                                                        "schreiben-mt1-t1", "sprechen_teile-mt1-t1"}));
  // Without a score after 0 %; the two at 75 keep their order.
  EXPECT_EQ(run(std::nullopt, "", ExamSort::score), (V{"lesen-mt1-t1", "sprechen_teile-mt1-t1", "lesen-mt1-t2",
                                                       "horen-mt1-t1", "horen-mt1-t2", "schreiben-mt1-t1"}));
  // Code-unit order: every ASCII letter before "Ä", and "Ä" (C3 84) before "Ü" (C3 9C).
  EXPECT_EQ(run(std::nullopt, "", ExamSort::name), (V{"horen-mt1-t2", "lesen-mt1-t2", "horen-mt1-t1",
                                                      "sprechen_teile-mt1-t1", "schreiben-mt1-t1", "lesen-mt1-t1"}));
  // The to-do order goes by status: in progress first, then never opened, then completed. Each
  // status has two rows here, and each pair keeps its catalogue order.
  EXPECT_EQ(run(std::nullopt, "", ExamSort::todo), (V{"horen-mt1-t1", "lesen-mt1-t2", "horen-mt1-t2",
                                                      "schreiben-mt1-t1", "lesen-mt1-t1", "sprechen_teile-mt1-t1"}));
}

TEST_F(ExamFilters, GroupsFollowTheModuleOrderAndLeaveEmptyOnesOut) {
  // Sorting by score puts a reading row first and a speaking row second, so the module order
  // expected below can only come from the grouping, not from the input.
  std::vector<ExamCatalogItem> sorted =
      filterExamItems(catalogue, std::nullopt, "", ExamSort::score, std::nullopt, std::nullopt);
  auto groups = groupExamItemsByModule(sorted);
  std::vector<std::string> modules;
  for (const auto& g : groups) modules.push_back(g.moduleId);
  // Sprachbausteine has no row in this catalogue and so gets no group, not an empty one. That is
  // why reading is followed directly by writing.
  EXPECT_EQ(modules, (std::vector<std::string>{"horen", "lesen", "schreiben", "sprechen_teile"}));
  // Within a group the given order stands (here: by score).
  EXPECT_EQ(ids(groups[1].items), (std::vector<std::string>{"lesen-mt1-t1", "lesen-mt1-t2"}));
  EXPECT_TRUE(groupExamItemsByModule({}).empty());
}

TEST(ExamsComposeRules, WritingAndSpeakingAreViewOnly) {
  // The ids are compared whole: "sprechen" is not "sprechen_teile" and is not view-only, and
  // neither is an empty id.
  for (const auto& [id, viewOnly] : std::map<std::string, bool>{{"schreiben", true},
                                                                {"sprechen_teile", true},
                                                                {"horen", false},
                                                                {"lesen", false},
                                                                {"sprachbausteine", false},
                                                                {"sprechen", false},
                                                                {"", false}}) {
    EXPECT_EQ(ExamsComposeRules::isViewOnly(id), viewOnly) << id;
  }
}

TEST(ExamsLastAttemptLabel, DayAndMonthInTheLearnersTimeZone) {
  const char* old = std::getenv("TZ");
  // The text is copied because setenv may invalidate the pointer that getenv returned. After the
  // loop, the old pointer only tells whether TZ was set at all.
  std::string saved = old ? old : "";
  struct Case {
    const char* tz;
    const char* instant;
    const char* label;
  };
  // Worked out: 20:00 UTC plus 13 hours is 09:00 on 2 March in Auckland, and 03:00 UTC minus 8
  // hours is 19:00 on 31 December in Los Angeles. The label shows day before month, each with two
  // digits.
  for (const auto& c : std::vector<Case>{{"UTC", "2026-03-01T20:00:00Z", "01.03"},
                                         // Auckland is 13 hours ahead in March: already the 2nd.
                                         {"Pacific/Auckland", "2026-03-01T20:00:00Z", "02.03"},
                                         // Los Angeles is behind: a morning in UTC is still the day before.
                                         {"America/Los_Angeles", "2026-01-01T03:00:00Z", "31.12"}}) {
    setenv("TZ", c.tz, 1);
    // Makes the C library read TZ again; without it a local-time conversion may go on using the
    // zone of the previous case.
    tzset();
    EXPECT_EQ(examsLastAttemptLabel(iso8601::parseMicros(c.instant), "offen"), c.label) << c.tz;
  }
  // Without an instant the caller's own text is returned unchanged.
  EXPECT_EQ(examsLastAttemptLabel(std::nullopt, "offen"), "offen");
  // The zone belongs to the whole process, so it is put back for the tests that run later. A
  // variable that was not set before is removed again. The checks above use EXPECT, so a failed
  // one still gets here.
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST(ExamsSpeakingParts, ReadsTheServersListStrictly) {
  using Json = nlohmann::ordered_json;
  // Each entry covers different fallbacks: a numeric id, a part number given as text, an id that
  // is no number, and an entry with only an id. The null picture path must be accepted like a
  // missing one.
  auto parts = examsSpeakingPartsFromJson(Json::parse(R"([
    {"id": 1, "title": "Gemeinsam planen", "topicTitle": "  aufgabe :  Ein Fest planen ", "progress": 140, "durationMinutes": 15.9},
    {"id": "2", "part": "2", "title": "Präsentation", "topicTitle": "   "},
    {"id": "x", "title": "Diskussion", "topicTitle": "Aufgabe:", "imagePath": null},
    {"id": "3"}
  ])"));
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0].id, "1");
  EXPECT_EQ(parts[0].part, 1);
  // The topic title wins over the title. It is trimmed and loses its "Aufgabe" prefix in either
  // case, along with the spaces around the colon.
  EXPECT_EQ(parts[0].title, "Ein Fest planen");
  // 140 is cut to 100, and below 15.9 minutes become 15: the fraction is dropped, not rounded.
  EXPECT_EQ(parts[0].progress, 100);
  EXPECT_EQ(parts[0].durationMinutes, 15);
  EXPECT_EQ(parts[1].part, 2);
  // A topic title of spaces counts as missing, so the plain title is used.
  EXPECT_EQ(parts[1].title, "Pr\u00e4sentation");
  // Nothing left after the prefix: the trimmed topic title stands.
  EXPECT_EQ(parts[2].title, "Aufgabe:");
  // With no part given, the id is read as a number: "x" falls back to part 1, while "3" in the
  // next entry gives part 3.
  EXPECT_EQ(parts[2].part, 1);
  EXPECT_EQ(parts[3].part, 3);
  // A JSON null is an empty list, not an error.
  EXPECT_TRUE(examsSpeakingPartsFromJson(Json()).empty());
  // One wrong entry makes the whole list fail; it is not skipped. The cases are an object in place
  // of the list, an entry that is no object, and fields of the wrong type.
  for (const char* bad : {R"({"id": 1})", R"([1])", R"([{"id": "1", "title": 5}])", R"([{"progress": "viel"}])",
                          R"([{"topicTitle": []}])"}) {
    EXPECT_THROW(examsSpeakingPartsFromJson(Json::parse(bad)), ModelFormatError) << bad;
  }
}

// ---------------------------------------------------------------------------------------
// Composition.

// A loader table whose every call waits until the test releases it, and records the calls.
struct GatedLoaders {
  // Calls in the order they started, as "horen:types" for a part list and "horen:1" for the
  // history of part 1. The gates use the same keys.
  std::vector<std::string> calls;
  std::map<std::string, std::shared_ptr<async::Completer<void>>> gates;
  std::map<std::string, std::vector<ExerciseType>> types;
  // Holds bare module ids, whereas failingAttempts holds "module:part" keys such as "lesen:1".
  std::set<std::string> failingTypes;
  std::set<std::string> failingAttempts;

  // Creates the gate at first use, from whichever side comes first. A test may release a key
  // before it is asked for, and the later call then passes straight through. Repeated calls with
  // the same key share one gate, so one release frees them all.
  std::shared_ptr<async::Completer<void>> gate(const std::string& key) {
    auto& g = gates[key];
    if (!g) g = std::make_shared<async::Completer<void>>();
    return g;
  }
  void release(const std::string& key) { gate(key)->complete(); }

  // The loaders keep a pointer to this object, so it must outlive the service or session that uses
  // the table. The tests declare it first, so it is destroyed last.
  ExamsLoaderTable table() {
    ExamsLoaderTable t;
    for (const auto& module : examCatalogModuleIds()) {
      // The module id is captured by copy because the loop variable is gone when the loader runs.
      // A coroutine lambda reads its captures from the closure, not from its own frame, so the
      // table has to stay alive while a call is suspended.
      t[module] = {[this, module]() -> async::Task<std::vector<ExerciseType>> {
                     // Recorded before the wait, so a call shows up in the list while its answer
                     // is still held back.
                     calls.push_back(module + ":types");
                     auto g = gate(module + ":types");
                     co_await g->wait();
                     // Thrown after the gate, so the failure arrives like a late answer, not at
                     // the moment of the call.
                     if (failingTypes.count(module)) throw std::runtime_error("offline");
                     co_return types[module];
                   },
                   [this, module](std::string id) -> async::Task<std::vector<ExerciseAttempt>> {
                     // The part id is taken by value and so lives in the coroutine's frame; a
                     // reference could dangle by the time the gate opens.
                     calls.push_back(module + ":" + id);
                     auto g = gate(module + ":" + id);
                     co_await g->wait();
                     if (failingAttempts.count(module + ":" + id)) throw std::runtime_error("store");
                     co_return std::vector<ExerciseAttempt>{attempt("a-" + id, "2026-02-02", 61)};
                   }};
    }
    return t;
  }
};

TEST(ExamsService, ModulesLoadAtOnceAndPartsOneAfterTheOther) {
  GatedLoaders l;
  // Speaking gets no entry and so answers with an empty list, while Sprachbausteine fails
  // outright. The two ways of having no rows are tested side by side.
  l.types["horen"] = {teil("1", "A"), teil("2", "B")};
  l.types["lesen"] = {teil("1", "L")};
  l.types["schreiben"] = {teil("1", "S")};
  l.failingTypes = {"sprachbausteine"};
  l.failingAttempts = {"lesen:1"};
  ExamsService service(l.table());
  std::optional<std::vector<ExamCatalogItem>> result;
  // The lambda captures nothing and gets its pointers as arguments, which are copied into the
  // coroutine's frame. Captures would sit in the temporary closure, which is gone after this
  // statement while the load is still waiting.
  async::spawn([](ExamsService* s, std::optional<std::vector<ExamCatalogItem>>* out) -> async::Task<void> {
    *out = co_await s->getCatalog();
  }(&service, &result));
  // Every module asked for its parts before any answer came.
  EXPECT_EQ(l.calls, (std::vector<std::string>{"horen:types", "lesen:types", "sprachbausteine:types", "schreiben:types",
                                               "sprechen_teile:types"}));
  for (const auto& m : examCatalogModuleIds()) l.release(m + ":types");
  // Within listening: part 2 is asked only once part 1 answered.
  EXPECT_EQ(std::count(l.calls.begin(), l.calls.end(), "horen:2"), 0);
  l.release("horen:1");
  // No event loop runs between the release and this count, so the waiting load has to resume
  // within the release itself.
  EXPECT_EQ(std::count(l.calls.begin(), l.calls.end(), "horen:2"), 1);
  l.release("horen:2");
  l.release("lesen:1");
  l.release("schreiben:1");
  // ASSERT rather than EXPECT, because the lines below dereference the result.
  ASSERT_TRUE(async::runUntil([&] { return result.has_value(); }));
  // Sprachbausteine failed and speaking has no parts: left out. Reading's attempts failed:
  // never opened. Each part twice, listening first.
  EXPECT_EQ(ids(*result),
            (std::vector<std::string>{"horen-mt1-t1", "horen-mt1-t2", "horen-mt2-t1", "horen-mt2-t2", "lesen-mt1-t1",
                                      "lesen-mt2-t1", "schreiben-mt1-t1", "schreiben-mt2-t1"}));
  // The part's progress is 0, so the status comes from the one attempt the loader returned.
  EXPECT_EQ((*result)[0].status, ExamItemStatus::inProgress);
  EXPECT_EQ((*result)[4].status, ExamItemStatus::neverOpened);
  EXPECT_FALSE((*result)[4].scorePercent.has_value());
}

// A long list that names few parts asks once per part: every entry of a part shows its history.
TEST(ExamsService, APartNamedManyTimesIsAskedForOnce) {
  GatedLoaders l;
  // i % 3 + 1 runs 1, 2, 3, 1, …, so each part is named 100 times.
  for (int i = 0; i < 300; ++i) l.types["horen"].push_back(teil(std::to_string(i % 3 + 1), "T"));
  // The gates are opened before the service exists, so the load never stops at one; this test is
  // about the number of calls, not their timing.
  for (const auto& m : examCatalogModuleIds()) l.release(m + ":types");
  for (const auto& id : {"1", "2", "3"}) l.release(std::string("horen:") + id);
  ExamsService service(l.table());
  std::optional<std::vector<ExamCatalogItem>> result;
  async::spawn([](ExamsService* s, std::optional<std::vector<ExamCatalogItem>>* out) -> async::Task<void> {
    *out = co_await s->getCatalog();
  }(&service, &result));
  ASSERT_TRUE(async::runUntil([&] { return result.has_value(); }));
  EXPECT_EQ(std::count_if(l.calls.begin(), l.calls.end(), [](const auto& c) { return c.rfind("horen:", 0) == 0; }),
            4);  // the list and each of the three parts
  // 300 entries for each of two model tests. Repeated entries keep their own rows; only the
  // history requests are merged.
  ASSERT_EQ(result->size(), 600u);
  for (const auto& item : *result) EXPECT_EQ(item.scorePercent, 61) << item.id;
}

// A refresh replaces the load under way: the old one asks for no further part.
TEST(ExamsService, ARefreshStopsTheLoadItReplaces) {
  GatedLoaders l;
  l.types["horen"] = {teil("1", "A"), teil("2", "B"), teil("3", "C")};
  // The session's own service gets the gated table through this override, so the load runs through
  // the real provider and can be invalidated.
  testing::TestAppSession session({examsLoaderTableProvider.overrideWith([&l](container::Ref&) { return l.table(); })});
  auto& c = session.container();
  container::Watcher watch(c, [] {});
  auto asked = [&](const std::string& call) { return std::count(l.calls.begin(), l.calls.end(), call); };
  (void)watch.watch(examsCatalogProvider);
  for (const auto& m : examCatalogModuleIds()) l.release(m + ":types");
  // The first load now stands at the gate of part 1, which is still closed. Invalidating earlier
  // would not show whether a load under way stops.
  ASSERT_TRUE(async::runUntil([&] { return asked("horen:1") == 1; }));
  c.invalidate(examsCatalogProvider);
  (void)watch.watch(examsCatalogProvider);
  // The second request for part 1 comes from the new load. Both loads now wait at the same gate,
  // and the release below wakes both.
  ASSERT_TRUE(async::runUntil([&] { return asked("horen:1") == 2; }));
  for (const auto& id : {"1", "2", "3"}) l.release(std::string("horen:") + id);
  ASSERT_TRUE(async::runUntil([&] { return watch.watch(examsCatalogProvider).valueOrNull() != nullptr; }));
  EXPECT_EQ(watch.watch(examsCatalogProvider).valueOrNull()->size(), 6u);
  // Had the replaced load gone on after part 1, parts 2 and 3 would each have been asked for
  // twice.
  EXPECT_EQ(asked("horen:2"), 1);
  EXPECT_EQ(asked("horen:3"), 1);
}

TEST(ExamsService, SessionEndStopsTheLoadsUnderWay) {
  GatedLoaders l;
  l.types["horen"] = {teil("1", "A"), teil("2", "B"), teil("3", "C")};
  l.types["lesen"] = {teil("1", "L")};
  testing::TestAppSession session({examsLoaderTableProvider.overrideWith([&l](container::Ref&) { return l.table(); })});
  auto& c = session.container();
  // The service comes from the session's container, so it is connected to the session's events.
  // The coroutine below holds it by shared pointer for as long as it runs.
  auto service = c.read(examsServiceProvider);
  std::optional<std::vector<ExamCatalogItem>> result;
  async::spawn(
      [](std::shared_ptr<ExamsService> s, std::optional<std::vector<ExamCatalogItem>>* out) -> async::Task<void> {
        *out = co_await s->getCatalog();
      }(service, &result));
  for (const auto& m : examCatalogModuleIds()) l.release(m + ":types");
  ASSERT_EQ(std::count(l.calls.begin(), l.calls.end(), "horen:1"), 1);
  // Ended while the histories of listening part 1 and reading part 1 are still held back.
  // Listening has two more parts to ask for, so a load that didn't stop would add calls.
  session.events().ended(SessionEndReason::signedOut);
  const auto before = l.calls.size();
  l.release("horen:1");
  l.release("lesen:1");
  // The stopped load must still finish: its caller gets an empty catalogue, not an endless wait or
  // an exception.
  ASSERT_TRUE(async::runUntil([&] { return result.has_value(); }));
  // No part was asked for after the end, and what was under way gave nothing.
  EXPECT_EQ(l.calls.size(), before);
  EXPECT_TRUE(result->empty());
  EXPECT_TRUE(service->stopped());
}

TEST(ExamsFilterState, ActiveSummaryAndReset) {
  testing::TestAppSession session;
  ExamsFilterState f;
  EXPECT_FALSE(f.active());
  EXPECT_EQ(f.summary(), "Filtern");
  // A query of spaces counts as no query, in line with the trimming in the search.
  f.query = "   ";
  EXPECT_FALSE(f.active());
  f.sort = ExamSort::name;
  // The sort alone makes the filters active, but is not part of the summary.
  EXPECT_TRUE(f.active());
  EXPECT_EQ(f.summary(), "Filtern");
  // The fields are set in a different order from the summary's, which is module, status, source.
  f.source = ExamItemSource::officialZarn;
  f.module = "sprachbausteine";
  f.status = ExamItemStatus::inProgress;
  EXPECT_EQ(f.summary(), "Filtern \u00b7 Sprachbausteine, In Bearbeitung, Offiziell zarN");
  f.reset();
  EXPECT_FALSE(f.active());
  // Newest first is the default sort, so after a reset the sort no longer makes the filters
  // active.
  EXPECT_EQ(f.sort, ExamSort::recent);

  // The call to action: view-only modules always read "view".
  auto writing = item("schreiben", "1", "W", 80, std::nullopt, ExamItemStatus::completed);
  // The row is completed and has a score, which for another module would read "Wiederholen"; the
  // module is looked at before the status.
  EXPECT_EQ(ExamsUiLabels::ctaLabel(writing), "\u00dcbung ansehen");
  for (const auto& [status, label] : std::map<ExamItemStatus, std::string>{{ExamItemStatus::completed, "Wiederholen"},
                                                                           {ExamItemStatus::inProgress, "Fortsetzen"},
                                                                           {ExamItemStatus::neverOpened, "Starten"}}) {
    EXPECT_EQ(ExamsUiLabels::ctaLabel(item("lesen", "1", "L", std::nullopt, std::nullopt, status)), label);
  }
  // An unknown module id is shown as it is, so a label is never blank for it.
  EXPECT_EQ(ExamsUiLabels::moduleName("abc"), "abc");
}

}  // namespace
}  // namespace sorvani::app
