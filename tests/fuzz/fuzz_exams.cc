// Exams catalogue readers: the speaking part list the catalogue reads itself, and the
// composition over whatever parts and attempts the module stores hand over (titles, dates,
// Unicode lower-casing of the search, sorts and groups).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "app/features/exams/domain/exam_catalog.h"
#include "app/features/exams/domain/exams_speaking_parts.h"
#include "sorvani/json/bounded.h"

using namespace sorvani;
using namespace sorvani::app;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Any bytes as a search query (invalid UTF-8 included).
  (void)examsLowerCase(text);
  auto j = jsonread::tryParse(text);
  if (!j) return 0;
  try {
    (void)examsSpeakingPartsFromJson(nlohmann::ordered_json::parse(j->dump()));
  } catch (const std::exception&) {
  }
  // {"types": [ExerciseType...], "attempts": [[ExerciseAttempt...]...], "query": "..."}
  if (!j->is_object()) return 0;
  std::vector<ExerciseType> types;
  std::vector<std::vector<ExerciseAttempt>> attempts;
  std::string query;
  try {
    if (auto t = j->find("types"); t != j->end() && t->is_array()) {
      for (const auto& e : *t) types.push_back(ExerciseType::fromJson(e));
    }
    if (auto a = j->find("attempts"); a != j->end() && a->is_array()) {
      for (const auto& list : *a) {
        std::vector<ExerciseAttempt> one;
        if (list.is_array()) {
          for (const auto& e : list) one.push_back(ExerciseAttempt::fromJson(e));
        }
        attempts.push_back(std::move(one));
      }
    }
    if (auto q = j->find("query"); q != j->end() && q->is_string()) query = q->get<std::string>();
  } catch (const std::exception&) {
    return 0;
  }
  auto items = expandModuleTypesAcrossModelltests(types, attempts, "lesen");
  for (ExamSort sort : {ExamSort::recent, ExamSort::name, ExamSort::score, ExamSort::todo}) {
    auto kept = filterExamItems(items, std::nullopt, query, sort, std::nullopt, std::nullopt);
    for (const auto& g : groupExamItemsByModule(kept)) (void)g.toString();
  }
  return 0;
}
