// Exercise content caches, the writing corrections store and the catalogue fallbacks.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/storage/catalogue_local_storage.h"
#include "app/storage/exercise_content_caches.h"
#include "app/features/reading/data/reading_exercise_local_storage.h"
#include "app/features/speaking/data/speaking_teils_local_storage.h"
#include "app/features/writing/data/writing_exercise_local_storage.h"
#include "app/features/listening/data/listening_exercise_local_storage.h"
#include "app/features/sprachbausteine/data/sprachbausteine_exercise_local_storage.h"
#include "app/features/writing/data/writing_correction_local_storage.h"
#include "store_fixture.h"

namespace sorvani::app::testing {
namespace {

using Json = nlohmann::json;

class ContentCachesTest : public StoreTest {};

// The first argument is the part and the last one the model test, but the map key puts the model
// test first: part 2 of model test 1 is stored as "1:2". Reading part 1 of model test 2 finds
// nothing although "1:2" exists, so swapped key halves would show.
TEST_F(ContentCachesTest, ListeningPayloadsShareOneMapKeyedByModelTestAndPart) {
  ListeningExerciseLocalStorage<TestRecord> store;
  run(store.savePayload("1", {"one"}, 1));
  run(store.savePayload("2", {"two"}, 1));
  EXPECT_EQ(run(store.readPayload("1", 1)), TestRecord{"one"});
  EXPECT_EQ(run(store.readPayload("2", 1)), TestRecord{"two"});
  EXPECT_EQ(run(store.readPayload("1", 2)), std::nullopt);
  auto map = stored(ListeningExerciseLocalStorage<TestRecord>::kKey);
  EXPECT_TRUE(map.contains("1:1"));
  EXPECT_TRUE(map.contains("1:2"));
}

TEST_F(ContentCachesTest, ListeningMapReadRules) {
  const char* key = ListeningExerciseLocalStorage<TestRecord>::kKey;
  // An entry that is no object is skipped by itself and leaves its neighbour readable, unlike the
  // rejected object further down.
  putText(key, R"({"1:1": 5, "1:2": {"value": "two"}})");
  ListeningExerciseLocalStorage<TestRecord> store;
  EXPECT_EQ(run(store.readPayload("2", 1)), TestRecord{"two"});

  // One entry that the payload reader rejects hides the whole map until the next save.
  putText(key, R"({"1:1": {"reject": true}, "1:2": {"value": "two"}})");
  EXPECT_EQ(run(store.readPayload("2", 1)), std::nullopt);

  putText(key, "{not json");
  EXPECT_EQ(run(store.readPayload("2", 1)), std::nullopt);
  // The broken text cannot be merged with, so the save starts a new map that holds only this
  // entry.
  run(store.savePayload("3", {"three"}, 1));
  EXPECT_EQ(stored(key), StoreJson({{"1:3", {{"value", "three"}}}}));
}

// These caches use one preference key for each payload instead of a shared map. The key ends in
// the model test number; for writing, the model test comes first and the part second, so part 2 of
// model test 1 ends in _1_2.
TEST_F(ContentCachesTest, SinglePayloadCachesAndTheirKeys) {
  ReadingExerciseLocalStorage<TestRecord> reading;
  run(reading.savePayload({"r1"}, 1));
  run(reading.savePayload({"r2"}, 2));
  EXPECT_EQ(run(reading.readPayload()), TestRecord{"r1"});  // model test 1 by default
  EXPECT_EQ(run(reading.readPayload(2)), TestRecord{"r2"});
  EXPECT_TRUE(prefs().containsKey("zarn_reading_exercise_payload_v1_2"));

  SprachbausteineExerciseLocalStorage<TestRecord> sb;
  run(sb.savePayload({"s"}, 3));
  EXPECT_TRUE(prefs().containsKey("zarn_sprachbausteine_exercise_payload_v1_3"));

  WritingExerciseLocalStorage<TestRecord> writing;
  run(writing.savePayload("2", {"w"}, 1));
  EXPECT_EQ(run(writing.readPayload("2", 1)), TestRecord{"w"});
  EXPECT_TRUE(prefs().containsKey("zarn_writing_exercise_payload_v1_1_2"));

  // Unreadable payloads read as none.
  for (const char* text : {"", "[]", "{bad", R"({"reject": true})", R"({"value": 3})"}) {
    SCOPED_TRACE(text);
    putText("zarn_reading_exercise_payload_v1_1", text);
    EXPECT_EQ(run(reading.readPayload(1)), std::nullopt);
  }
}

// Clearing takes no part or model test number, so it has to find all stored payloads of its kind.
// Comparing the complete key list shows both that nothing is left over and that the part list,
// whose key also starts with zarn_writing, survives.
TEST_F(ContentCachesTest, ClearingWritingPayloadsLeavesThePartList) {
  WritingExerciseLocalStorage<TestRecord> writing;
  WritingTeilsLocalStorage teils;
  run(writing.savePayload("1", {"a"}, 1));
  run(writing.savePayload("2", {"b"}, 3));
  run(teils.saveTypes({}));
  run(writing.clearAll());
  EXPECT_EQ(prefs().keys(), std::vector<std::string>{"zarn_writing_teils_v4"});

  ReadingExerciseLocalStorage<TestRecord> reading;
  run(reading.savePayload({"r"}, 1));
  // A two-digit model test number guards against clearing only a short fixed range of keys.
  run(reading.savePayload({"r"}, 12));
  run(reading.clearPayload());
  EXPECT_EQ(prefs().keys(), std::vector<std::string>{"zarn_writing_teils_v4"});
}

// A missing list and an empty one are different answers: no key gives nullopt, "[]" gives a list
// with no entries. One element with a wrong type, here the number 4 as id, makes the whole list
// unreadable instead of shortening it.
TEST_F(ContentCachesTest, PartListsReadRules) {
  ListeningTeilsLocalStorage listening;
  EXPECT_EQ(run(listening.readTypes()), std::nullopt);
  putText(ListeningTeilsLocalStorage::kKey, "[]");
  auto empty = run(listening.readTypes());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  ExerciseType t;
  t.id = "t1";
  t.part = 2;
  t.playsAllowed = 2;
  run(listening.saveTypes({t}));
  auto read = run(listening.readTypes());
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 1u);
  EXPECT_EQ(read->front(), t);

  putText(ListeningTeilsLocalStorage::kKey, R"([{"id": "x"}, {"id": 4}])");
  EXPECT_EQ(run(listening.readTypes()), std::nullopt);

  SpeakingTeilsLocalStorage<TestRecord> speaking;
  run(speaking.saveTypes({{"a"}, {"b"}}));
  EXPECT_EQ(run(speaking.readTypes()), (std::vector<TestRecord>{{"a"}, {"b"}}));
  run(speaking.clearTypes());
  EXPECT_FALSE(prefs().containsKey(SpeakingTeilsLocalStorage<TestRecord>::kKey));
}

// A huge answer is kept whole by every cache: nothing is capped, cut or dropped.
TEST_F(ContentCachesTest, EveryCacheKeepsAHugeAnswerWhole) {
  // 2600 * 1024 gives 2,662,400 characters in a single value.
  const TestRecord huge{std::string(2600 * 1024, 'x')};
  std::vector<ExerciseType> parts(11326);
  // Each title has more than 200 characters, so the 11326 entries together exceed 2.2 million
  // characters.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    parts[i].id = std::to_string(i + 1);
    parts[i].title = "Teil " + std::to_string(i + 1) + std::string(200, 't');
  }

  ReadingExerciseLocalStorage<TestRecord> reading;
  SprachbausteineExerciseLocalStorage<TestRecord> sb;
  WritingExerciseLocalStorage<TestRecord> writing;
  run(reading.savePayload(huge, 2));
  run(sb.savePayload(huge, 2));
  run(writing.savePayload("1", huge, 2));
  EXPECT_EQ(run(reading.readPayload(2)), huge);
  EXPECT_EQ(run(sb.readPayload(2)), huge);
  EXPECT_EQ(run(writing.readPayload("1", 2)), huge);

  // Every listening payload saved stays, a huge one among them.
  ListeningExerciseLocalStorage<TestRecord> listening;
  for (int i = 1; i <= 30; ++i) run(listening.savePayload(std::to_string(i), {"p" + std::to_string(i)}, 1));
  run(listening.savePayload("31", huge, 1));
  // Saving part 1 again replaces its entry under the same key, so the map stays at 31: parts 1 to
  // 30 and the huge one.
  run(listening.savePayload("1", {"again"}, 1));
  auto map = stored(ListeningExerciseLocalStorage<TestRecord>::kKey);
  EXPECT_EQ(map.size(), 31u);
  EXPECT_EQ(run(listening.readPayload("31", 1)), huge);
  EXPECT_EQ(run(listening.readPayload("7", 1)), TestRecord{"p7"});
  EXPECT_EQ(run(listening.readPayload("1", 1)), TestRecord{"again"});

  ListeningTeilsLocalStorage listeningTeils;
  WritingTeilsLocalStorage writingTeils;
  run(listeningTeils.saveTypes(parts));
  run(writingTeils.saveTypes(parts));
  EXPECT_EQ(run(listeningTeils.readTypes()), parts);
  EXPECT_EQ(run(writingTeils.readTypes()), parts);
}

// --- writing corrections ---

class CorrectionsTest : public StoreTest {};

// A correction is found only under the part it was saved with, so a1 asked for in part 2 gives
// nothing. Saving the same part and attempt again overwrites the earlier correction.
TEST_F(CorrectionsTest, FiledByPartAndAttempt) {
  WritingCorrectionLocalStorage<TestRecord> store;
  run(store.saveCorrection("a1", {"first"}, "1"));
  run(store.saveCorrection("a1", {"second"}, "1"));
  run(store.saveCorrection("a2", {"other part"}, "2"));
  EXPECT_EQ(run(store.getCorrection("a1", "1")), TestRecord{"second"});
  EXPECT_EQ(run(store.getCorrection("a1", "2")), std::nullopt);
  EXPECT_EQ(run(store.getCorrection("a2", "2")), TestRecord{"other part"});
  // The outer map is keyed by part, so the size 2 counts the parts and not the corrections.
  EXPECT_EQ(stored(WritingCorrectionLocalStorage<TestRecord>::kKey).size(), 2u);
}

// Damage stays local: part 1 is skipped because it is no object, and in part 2 only b and c are
// lost while a stays readable. This matters most when saving, since the whole map is written back
// and anything dropped by the reader would be gone.
TEST_F(CorrectionsTest, BadEntriesAreSkippedOneByOne) {
  const char* key = WritingCorrectionLocalStorage<TestRecord>::kKey;
  putText(key, R"({"1": [1, 2], "2": {"a": {"value": "kept"}, "b": {"reject": true}, "c": 5},
                  "3": {"d": {"value": "also kept"}}})");
  WritingCorrectionLocalStorage<TestRecord> store;
  EXPECT_EQ(run(store.getCorrection("a", "2")), TestRecord{"kept"});
  EXPECT_EQ(run(store.getCorrection("b", "2")), std::nullopt);
  // The next save keeps every readable correction.
  run(store.saveCorrection("e", {"new"}, "3"));
  EXPECT_EQ(run(store.getCorrection("a", "2")), TestRecord{"kept"});
  EXPECT_EQ(run(store.getCorrection("d", "3")), TestRecord{"also kept"});
  EXPECT_EQ(run(store.getCorrection("e", "3")), TestRecord{"new"});

  // Undecodable text holds nothing to keep, so the save begins a new map with this one correction.
  putText(key, "not json");
  run(store.saveCorrection("x", {"only"}, "1"));
  EXPECT_EQ(stored(key), StoreJson({{"1", {{"x", {{"value", "only"}}}}}}));
}

// --- catalogue fallbacks ---

// Stand-in for the model test of the week: "number" must be above 0.
struct TestModelltest {
  int number = 0;
  // Throws for a missing or wrongly typed number as well as for one that is not above 0. The store
  // has to turn these exceptions into an empty result.
  static TestModelltest fromJson(const Json& j) {
    int n = j.at("number").get<int>();
    if (n <= 0) throw std::invalid_argument("ModelltestOfTheWeek: invalid number");
    return {n};
  }
  Json toJson() const { return {{"number", number}}; }
};

class CatalogueCachesTest : public StoreTest {};

// The record is stored as received and checked only when read. The field extra therefore survives
// although the type knows only number, and a record with number 0 is saved without complaint but
// reads as none.
TEST_F(CatalogueCachesTest, ModelTestOfTheWeek) {
  ModelltestsLocalStorage<TestModelltest> store;
  run(store.saveOfTheWeek({{"number", 3}, {"extra", "kept as received"}}));
  EXPECT_EQ(run(store.readOfTheWeek())->number, 3);
  EXPECT_EQ(stored(ModelltestsLocalStorage<TestModelltest>::kKey)["extra"], "kept as received");
  run(store.saveOfTheWeek({{"number", 0}}));
  EXPECT_FALSE(run(store.readOfTheWeek()));
  // An array has no "number" at all and also reads as none, not as an error.
  putText(ModelltestsLocalStorage<TestModelltest>::kKey, "[3]");
  EXPECT_FALSE(run(store.readOfTheWeek()));
  run(store.clearOfTheWeek());
  EXPECT_FALSE(run(store.readOfTheWeek()));
}

// Elements that are no objects are skipped one by one, so "text" costs only itself. A stored
// object instead of a list counts as no list, while "[]" is a valid list without tips.
TEST_F(CatalogueCachesTest, TipsList) {
  PrepTipsLocalStorage<TestRecord> store;
  const char* key = PrepTipsLocalStorage<TestRecord>::kKey;
  putText(key, "[]");
  auto empty = run(store.readTipsList());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  putText(key, R"([{"value": "a"}, "text", {"value": "b"}])");
  EXPECT_EQ(run(store.readTipsList()), (std::vector<TestRecord>{{"a"}, {"b"}}));
  putText(key, R"({"value": "a"})");
  EXPECT_EQ(run(store.readTipsList()), std::nullopt);
  run(store.saveTipsList({{"c"}}));
  EXPECT_EQ(run(store.readTipsList()), (std::vector<TestRecord>{{"c"}}));
  run(store.clearTipsList());
  EXPECT_EQ(run(store.readTipsList()), std::nullopt);
}

}  // namespace
}  // namespace sorvani::app::testing
