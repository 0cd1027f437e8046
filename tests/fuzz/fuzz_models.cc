// Model readers: every fromJson of a value the server or a store hands over. They may
// refuse (documented exceptions) but never crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "app/features/exam_day/data/exam_day_records.h"
#include "app/features/grammar_daily/data/grammar_daily_records.h"
#include "app/models/exercise_attempt.h"
#include "app/models/exercise_type.h"
#include "app/models/user_model.h"
#include "sorvani/json/bounded.h"

using namespace sorvani;
using namespace sorvani::app;

// Parses each input as JSON twice, into plain and key-ordered values, and hands them to the
// readers one by one. Each call runs in its own guarded block, so a refusal ends that block only
// and the remaining readers still see the input. Many accepted values are written out again as
// well.
template <class F>
void guarded(F f) {
  try {
    f();
  } catch (const std::exception&) {
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto j = jsonread::tryParse(text);
  auto o = jsonread::tryParse<nlohmann::ordered_json>(text);
  // Input that fails either parse stops here, so both pointers below can be dereferenced.
  if (!j || !o) return 0;
  guarded([&] { UserModel::fromJson(*j).toJson(); });
  guarded([&] { UserModel::fromJson(*o); });
  guarded([&] { ExerciseAttempt::fromJson(*j).toJson(); });
  guarded([&] { ExerciseAttempt::fromJson(*o); });
  guarded([&] { ExerciseType::fromJson(*j).toJson(); });
  guarded([&] { ExerciseType::fromJson(*o); });
  guarded([&] { ExamSessionSummary::fromJson(*j); });
  guarded([&] { ExamSectionResult::fromJson(*j); });
  guarded([&] { ExamHalfResult::fromJson(*j); });
  guarded([&] { ExamResult::fromJson(*j); });
  // A reader may return nothing, hence the test before dump, which throws on invalid UTF-8;
  // guarded catches that too.
  guarded([&] {
    if (auto c = GrammarDailyOfTheDayCache::fromJson(*o)) c->toJson().dump();
  });
  guarded([&] {
    if (auto c = GrammarDailyPracticeCache::fromJson(*o)) c->toJson().dump();
  });
  return 0;
}
