/*
 * Exercises three JSON-backed records: how they are read, written, printed, compared and hashed.
 * The ModelJson tests are tables handed to runCases, which parses each input, passes it to the
 * record's fromJson, and then either compares the result and sends it through toJson and back, or
 * looks for a text in the ModelFormatError thrown. Rows share no state, so their order does not
 * matter. The last test works on records built directly and covers the text form, equality and the
 * hash.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <unordered_set>
#include <variant>

#include "app/models/exercise_attempt.h"
#include "app/models/exercise_type.h"
#include "app/models/user_model.h"

using namespace sorvani::app;
using nlohmann::json;

namespace {

// One case: JSON text in; the record out (or a ModelFormatError whose message names
// `expected`); and, where given, the exact text the writer makes of that record.
template <class T>
struct Case {
  // Shown through SCOPED_TRACE with a failing check, so a broken row can be found in the table.
  const char* name;
  const char* input;
  // The alternative held picks the check: a T means the input must be read, a text means it must
  // be refused with that text in the message.
  std::variant<T, const char*> expected;
  // Null skips only the comparison of exact text; the read-back check still runs for a row that
  // expects a record.
  const char* written = nullptr;
};

template <class T>
void runCases(const std::vector<Case<T>>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto j = json::parse(c.input);
    if (auto* want = std::get_if<T>(&c.expected)) {
      EXPECT_EQ(T::fromJson(j), *want);
      // ordered_json is a different type from json and keeps keys in input order, so fromJson has
      // to accept both and give the same record.
      EXPECT_EQ(T::fromJson(nlohmann::ordered_json::parse(c.input)), *want);
      // a record read back from its own output is equal to it
      EXPECT_EQ(T::fromJson(want->toJson()), *want);
      if (c.written) {
        // dump() without arguments adds no spaces or line breaks, and the texts are compared
        // character by character, so a change in the writer's field order fails here even when the
        // values are right.
        EXPECT_EQ(want->toJson().dump(), c.written);
      }
    } else {
      try {
        T::fromJson(j);
        // A non-fatal failure: the loop goes on to the remaining rows.
        ADD_FAILURE() << "expected a failure";
      } catch (const ModelFormatError& e) {
        // A substring match, so a row can name one field ("ExerciseAttempt.score") or just the
        // record ("ExerciseAttempt") when the input as a whole is no object. Another exception
        // type is not caught here and ends the whole table.
        EXPECT_NE(std::string(e.what()).find(std::get<const char*>(c.expected)), std::string::npos) << e.what();
      }
    }
  }
}

// Fixes the reading rules: missing and null fields take the default, numbers are cut toward zero
// (87.9 gives 87, -3.7 gives -3) and not limited to a range (150 and -5 stay), while a wrong type
// or a number outside int, such as 1e20, is an error.
TEST(ModelJson, ExerciseAttempt) {
  runCases<ExerciseAttempt>({
      {"empty object takes every default; absent optionals are written as null", "{}", ExerciseAttempt{},
       R"({"id":"","date":null,"dateLabel":null,"score":0,"feedback":"","durationSeconds":null})"},
      {"all fields, written in field order",
       R"({"durationSeconds":95,"feedback":"good","score":80,"dateLabel":"1 May","date":"2024-05-01T10:00:00.000Z","id":"a1"})",
       ExerciseAttempt{"a1", "2024-05-01T10:00:00.000Z", "1 May", 80, "good", 95},
       R"({"id":"a1","date":"2024-05-01T10:00:00.000Z","dateLabel":"1 May","score":80,"feedback":"good","durationSeconds":95})"},
      {"nulls read as defaults",
       R"({"id":null,"date":null,"dateLabel":null,"score":null,"feedback":null,"durationSeconds":null})",
       ExerciseAttempt{}},
      {"no date is written as null and reads back equal", R"({"id":"a","score":10})",
       ExerciseAttempt{.id = "a", .score = 10},
       R"({"id":"a","date":null,"dateLabel":null,"score":10,"feedback":"","durationSeconds":null})"},
      {"score is not clamped", R"({"score":150})", ExerciseAttempt{.score = 150}},
      {"negative score kept", R"({"score":-5})", ExerciseAttempt{.score = -5}},
      {"fractions truncate toward zero", R"({"score":87.9,"durationSeconds":-3.7})",
       ExerciseAttempt{.score = 87, .durationSeconds = -3}},
      {"unknown keys are ignored", R"({"id":"x","extra":[1,2]})", ExerciseAttempt{.id = "x"}},
      {"pending feedback", R"({"id":"p","feedback":"pending"})", ExerciseAttempt{.id = "p", .feedback = "pending"}},
      {"score as text fails", R"({"score":"80"})", "ExerciseAttempt.score"},
      {"id as number fails", R"({"id":7})", "ExerciseAttempt.id"},
      {"date as bool fails", R"({"date":true})", "ExerciseAttempt.date"},
      {"duration as object fails", R"({"durationSeconds":{}})", "ExerciseAttempt.durationSeconds"},
      {"a number too large for an int fails", R"({"score":1e20})", "ExerciseAttempt.score"},
      {"not an object fails", R"([1])", "ExerciseAttempt"},
      {"null record fails", "null", "ExerciseAttempt"},
  });
}

// part is the one number whose default is 1 rather than 0, and an explicit null gives 1 as well. A
// change of that default has to be made for both the missing and the null case.
TEST(ModelJson, ExerciseType) {
  runCases<ExerciseType>({
      {"empty object takes every default", "{}", ExerciseType{.part = 1},
       R"({"id":"","title":"","subtitle":"","prompt":"","imagePath":"","progress":0,"part":1,"durationMinutes":0,"playsAllowed":0})"},
      {"all fields, written in field order",
       R"({"playsAllowed":2,"id":"t1","title":"Teil 1","subtitle":"Sub","prompt":"Hören","imagePath":"img/a.png","progress":40,"part":3,"durationMinutes":20})",
       ExerciseType{"t1", "Teil 1", "Sub", "Hören", "img/a.png", 40, 3, 20, 2},
       R"({"id":"t1","title":"Teil 1","subtitle":"Sub","prompt":"Hören","imagePath":"img/a.png","progress":40,"part":3,"durationMinutes":20,"playsAllowed":2})"},
      {"null part reads as 1", R"({"part":null})", ExerciseType{}},
      {"fractional progress truncates", R"({"progress":99.99})", ExerciseType{.progress = 99}},
      {"title as number fails", R"({"title":1})", "ExerciseType.title"},
      {"part as text fails", R"({"part":"2"})", "ExerciseType.part"},
      {"playsAllowed as bool fails", R"({"playsAllowed":false})", "ExerciseType.playsAllowed"},
  });
}

// emailVerified takes a JSON boolean or null: the text "true" and the number 1 are refused, not
// converted. An absent course or level stays in the output as null, so the written object has the
// same eight keys either way.
TEST(ModelJson, UserModel) {
  runCases<UserModel>({
      {"empty object takes every default; absent course and level are written as null", "{}", UserModel{},
       R"({"id":"","email":"","firstName":"","lastName":"","role":"","course":null,"level":null,"emailVerified":false})"},
      {"all fields, written in field order",
       R"({"emailVerified":true,"id":"u1","email":"a@b.c","firstName":"Ana","lastName":"Lee","role":"student","course":"B2","level":"B1"})",
       UserModel{"u1", "a@b.c", "Ana", "Lee", "student", "B2", "B1", true},
       R"({"id":"u1","email":"a@b.c","firstName":"Ana","lastName":"Lee","role":"student","course":"B2","level":"B1","emailVerified":true})"},
      {"emailVerified null reads as false", R"({"emailVerified":null})", UserModel{}},
      {"course and level null stay absent", R"({"course":null,"level":null})", UserModel{}},
      {"emailVerified as text fails", R"({"emailVerified":"true"})", "UserModel.emailVerified"},
      {"emailVerified as number fails", R"({"emailVerified":1})", "UserModel.emailVerified"},
      {"email as number fails", R"({"email":5})", "UserModel.email"},
  });
}

// Absent optionals print as null and empty strings as nothing, so the two can be told apart in the
// text form too.
TEST(Models, TextFormEqualityAndHash) {
  ExerciseAttempt a{.id = "a", .score = 1};
  EXPECT_EQ(a.toString(),
            "ExerciseAttempt(id: a, date: null, dateLabel: null, score: 1, feedback: , durationSeconds: null)");
  std::ostringstream os;
  os << UserModel{.id = "u", .emailVerified = true};
  EXPECT_EQ(
      os.str(),
      "UserModel(id: u, email: , firstName: , lastName: , role: , course: null, level: null, emailVerified: true)");
  EXPECT_EQ(ExerciseType{}.toString(),
            "ExerciseType(id: , title: , subtitle: , prompt: , imagePath: , progress: 0, part: 1, durationMinutes: 0, "
            "playsAllowed: 0)");

  ExerciseAttempt b = a;
  EXPECT_EQ(std::hash<ExerciseAttempt>{}(a), std::hash<ExerciseAttempt>{}(b));
  // Turns the absent date into a present but empty one; the id and score stay the same, so the
  // date alone has to make the records differ.
  b.date = "";
  EXPECT_NE(a, b) << "an empty date is not an absent one";
  // Three insertions, two distinct records: the second a is dropped as a duplicate, which needs
  // hash and equality to agree.
  std::unordered_set<ExerciseAttempt> set{a, b, a};
  EXPECT_EQ(set.size(), 2u);
}

}  // namespace
