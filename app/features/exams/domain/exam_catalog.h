#pragma once
// The exams catalogue's records and the pure functions over them: one item per exam part
// and model test, composed on the device from the module part lists and attempt histories,
// and the filter, sort and grouping the catalogue page shows them by.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/exercise_attempt.h"
#include "app/models/exercise_type.h"

namespace sorvani::app {

// The catalogue's modules, always in this order (composition, groups, module chips).
inline const std::vector<std::string>& examCatalogModuleIds() {
  static const std::vector<std::string> ids{"horen", "lesen", "sprachbausteine", "schreiben", "sprechen_teile"};
  return ids;
}

enum class ExamItemStatus { neverOpened, inProgress, completed };
enum class ExamItemSource { officialZarn, sorvani };
enum class ExamSort { recent, name, score, todo };

const char* examItemStatusName(ExamItemStatus s);
const char* examItemSourceName(ExamItemSource s);
const char* examSortName(ExamSort s);

struct ExamCatalogItem {
  std::string id;
  std::string moduleId;
  int modelltestId = 1;
  std::string teilId;
  std::string title;
  ExamItemSource source = ExamItemSource::officialZarn;
  ExamItemStatus status = ExamItemStatus::neverOpened;
  std::optional<int> scorePercent;
  // Microseconds since the epoch; none without an attempt or when its date does not parse.
  std::optional<std::int64_t> lastAttemptAt;
  int durationMinutes = 0;
  std::string volumeLabelKey;
  bool isOfficial = true;
  std::string routeName = "examsModuleConfig";
  std::string imagePath;

  std::string toString() const;
  bool operator==(const ExamCatalogItem&) const = default;
};

struct ExamModuleGroup {
  std::string moduleId;
  std::vector<ExamCatalogItem> items;

  std::string toString() const;
  bool operator==(const ExamModuleGroup&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ExamCatalogItem& v) { return os << v.toString(); }
inline std::ostream& operator<<(std::ostream& os, const ExamModuleGroup& v) { return os << v.toString(); }

// Writing and speaking are opened from the catalogue to be looked at, not practised.
struct ExamsComposeRules {
  static bool isViewOnly(std::string_view moduleId);
};

// "Modelltest N · <title>", or the trimmed title when it already names its model test.
std::string examCatalogDisplayTitle(const ExerciseType& teil, int modelltest);

// One item of one part for one model test; `attempts` in any order.
ExamCatalogItem examCatalogItemFromType(const ExerciseType& teil, const std::vector<ExerciseAttempt>& attempts,
                                        int modelltest, const std::string& moduleId);

// Both model tests of every part of one module, sorted by model test, then part id as text.
// `attempts[i]` belongs to `types[i]` (missing entries count as no attempts).
std::vector<ExamCatalogItem> expandModuleTypesAcrossModelltests(
    const std::vector<ExerciseType>& types, const std::vector<std::vector<ExerciseAttempt>>& attempts,
    const std::string& moduleId);

// Module by module in catalogue order, each by model test then part id; other modules dropped.
std::vector<ExamCatalogItem> orderExamCatalogItems(const std::vector<ExamCatalogItem>& items);

// Unicode-aware lower case (ICU, root locale).
std::string examsLowerCase(std::string_view text);

// The indices of the items that pass the filters, in the chosen order; ties keep their
// catalogue order.
std::vector<std::size_t> selectExamItems(const std::vector<ExamCatalogItem>& items,
                                         const std::optional<std::string>& moduleId, const std::string& query,
                                         ExamSort sort, std::optional<ExamItemSource> source,
                                         std::optional<ExamItemStatus> status);

// The filtered list in the chosen order (the items `selectExamItems` names).
std::vector<ExamCatalogItem> filterExamItems(const std::vector<ExamCatalogItem>& items,
                                             const std::optional<std::string>& moduleId, const std::string& query,
                                             ExamSort sort, std::optional<ExamItemSource> source,
                                             std::optional<ExamItemStatus> status);

// One group per module that has items, in catalogue order, the items in their given order.
std::vector<ExamModuleGroup> groupExamItemsByModule(const std::vector<ExamCatalogItem>& items);

}  // namespace sorvani::app
