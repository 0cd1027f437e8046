/*
 * Turns part lists and attempt histories into catalogue items, and orders, filters and groups such
 * items. examCatalogItemFromType() builds one item, and expandModuleTypesAcrossModelltests() calls
 * it for each part in model tests 1 and 2. For display, selectExamItems() works out which items to
 * show and in what order, as indices, and filterExamItems() copies those items. The sorts are
 * stable, so the order of the input decides between equal items.
 */
#include "app/features/exams/domain/exam_catalog.h"

#include "app/models/trimmed_text.h"

#include <algorithm>
#include <charconv>

#include "app/foundation/constants/app_assets.h"
#include "app/l10n/icu_text.h"
#include "app/models/time/iso8601.h"

namespace sorvani::app {

namespace {

// Takes the whole text or nothing: "3" gives 3, while "3a", " 3", "+3", an empty text or a number
// too large for int gives none.
std::optional<int> parseInt(std::string_view s) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

std::string optText(const std::optional<int>& v) { return v ? std::to_string(*v) : "null"; }

// Part ids are compared as text, so "10" comes before "2".
bool itemOrderLess(const ExamCatalogItem& a, const ExamCatalogItem& b) {
  if (a.modelltestId != b.modelltestId) return a.modelltestId < b.modelltestId;
  return a.teilId < b.teilId;
}

int todoRank(ExamItemStatus s) {
  switch (s) {
    case ExamItemStatus::inProgress: return 0;
    case ExamItemStatus::neverOpened: return 1;
    case ExamItemStatus::completed: return 2;
  }
  // Reached only by a value outside the enum, which then sorts last.
  return 3;
}

}  // namespace

const char* examItemStatusName(ExamItemStatus s) {
  switch (s) {
    case ExamItemStatus::neverOpened: return "neverOpened";
    case ExamItemStatus::inProgress: return "inProgress";
    case ExamItemStatus::completed: return "completed";
  }
  return "";
}

// selectExamItems() searches this name as well, so changing it changes which queries match.
const char* examItemSourceName(ExamItemSource s) {
  return s == ExamItemSource::officialZarn ? "officialZarn" : "sorvani";
}

const char* examSortName(ExamSort s) {
  switch (s) {
    case ExamSort::recent: return "recent";
    case ExamSort::name: return "name";
    case ExamSort::score: return "score";
    case ExamSort::todo: return "todo";
  }
  return "";
}

std::string ExamCatalogItem::toString() const {
  return "ExamCatalogItem(id: " + id + ", moduleId: " + moduleId + ", modelltestId: " + std::to_string(modelltestId) +
         ", teilId: " + teilId + ", title: " + title + ", source: " + examItemSourceName(source) +
         ", status: " + examItemStatusName(status) + ", scorePercent: " + optText(scorePercent) +
         ", lastAttemptAt: " + (lastAttemptAt ? iso8601::formatUtc(*lastAttemptAt) : std::string("null")) +
         ", durationMinutes: " + std::to_string(durationMinutes) + ", volumeLabelKey: " + volumeLabelKey +
         ", isOfficial: " + (isOfficial ? "true" : "false") + ", routeName: " + routeName +
         ", imagePath: " + imagePath + ")";
}

std::string ExamModuleGroup::toString() const {
  std::string s = "ExamModuleGroup(moduleId: " + moduleId + ", items: [";
  for (std::size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + items[i].toString();
  return s + "])";
}

bool ExamsComposeRules::isViewOnly(std::string_view moduleId) {
  return moduleId == "schreiben" || moduleId == "sprechen_teile";
}

std::string examsLowerCase(std::string_view text) { return icu_text::lower(text); }

std::string examCatalogDisplayTitle(const ExerciseType& teil, int modelltest) {
  const std::string title = trimmed(teil.title);
  // A prefix test that ignores case. Such a title is returned without looking at the modelltest
  // argument, so it reads the same in both model tests.
  if (examsLowerCase(title).rfind("modelltest", 0) == 0) return title;
  std::string rest = title;
  // Without a title the part number stands in, or the id when the number is not positive: part 2
  // in model test 1 becomes "Modelltest 1 · Teil 2".
  if (rest.empty()) rest = "Teil " + (teil.part > 0 ? std::to_string(teil.part) : teil.id);
  return "Modelltest " + std::to_string(modelltest) + " \u00b7 " + rest;
}

ExamCatalogItem examCatalogItemFromType(const ExerciseType& teil, const std::vector<ExerciseAttempt>& attempts,
                                        int modelltest, const std::string& moduleId) {
  std::vector<ExerciseAttempt> sorted = attempts;
  // Newest first, comparing the dates as text. A missing date counts as empty and goes to the end;
  // among equal dates the attempt given first stays in front.
  std::stable_sort(sorted.begin(), sorted.end(), [](const ExerciseAttempt& a, const ExerciseAttempt& b) {
    return a.date.value_or("") > b.date.value_or("");
  });
  // Points into sorted, which must not change from here on.
  const ExerciseAttempt* newest = sorted.empty() ? nullptr : &sorted.front();

  // The fields not set below, such as source and routeName, keep the defaults of the struct.
  ExamCatalogItem item;
  // For module "lesen", model test 1 and part id "2" this gives "lesen-mt1-t2".
  item.id = moduleId + "-mt" + std::to_string(modelltest) + "-t" + teil.id;
  item.moduleId = moduleId;
  item.modelltestId = modelltest;
  item.teilId = teil.id;
  item.title = examCatalogDisplayTitle(teil, modelltest);
  // Progress alone decides completion, even without an attempt. Below that, one attempt is enough
  // for in progress: 99 with an attempt is in progress, 0 without one is never opened.
  if (teil.progress > 99) item.status = ExamItemStatus::completed;
  else if (!newest) item.status = ExamItemStatus::neverOpened;
  else item.status = ExamItemStatus::inProgress;
  if (newest) {
    // The score is taken even when the attempt has no date; only the time then stays empty.
    item.scorePercent = newest->score;
    if (newest->date && !newest->date->empty()) item.lastAttemptAt = iso8601::parseMicros(*newest->date);
  }
  item.durationMinutes = teil.durationMinutes;

  // The number serves only to find the picture. Part 0 with id "3" gives 3, and with id "b" it
  // falls back to 1.
  int part = teil.part > 0 ? teil.part : parseInt(teil.id).value_or(1);
  auto image = AppAssets::examTeilImage(modelltest, moduleId, part);
  // The picture for this model test wins; the part's own path is used when there is none or its
  // path is empty.
  item.imagePath = image && !image->empty() ? *image : teil.imagePath;
  return item;
}

std::vector<ExamCatalogItem> expandModuleTypesAcrossModelltests(
    const std::vector<ExerciseType>& types, const std::vector<std::vector<ExerciseAttempt>>& attempts,
    const std::string& moduleId) {
  // A named vector rather than a temporary, so that the choice below yields a reference and does
  // not copy the attempts.
  static const std::vector<ExerciseAttempt> none;
  std::vector<ExamCatalogItem> out;
  for (int mt : {1, 2}) {
    for (std::size_t i = 0; i < types.size(); ++i) {
      // Both model tests get the same part and attempts, so a part has the same status and score
      // in each.
      out.push_back(examCatalogItemFromType(types[i], i < attempts.size() ? attempts[i] : none, mt, moduleId));
    }
  }
  std::stable_sort(out.begin(), out.end(), itemOrderLess);
  return out;
}

std::vector<ExamCatalogItem> orderExamCatalogItems(const std::vector<ExamCatalogItem>& items) {
  std::vector<ExamCatalogItem> out;
  // The module list drives the outer loop, so its order holds whatever order the items come in.
  for (const auto& module : examCatalogModuleIds()) {
    std::vector<ExamCatalogItem> mine;
    for (const auto& it : items) {
      if (it.moduleId == module) mine.push_back(it);
    }
    std::stable_sort(mine.begin(), mine.end(), itemOrderLess);
    out.insert(out.end(), mine.begin(), mine.end());
  }
  return out;
}

std::vector<std::size_t> selectExamItems(const std::vector<ExamCatalogItem>& items,
                                         const std::optional<std::string>& moduleId, const std::string& query,
                                         ExamSort sort, std::optional<ExamItemSource> source,
                                         std::optional<ExamItemStatus> status) {
  // A query of blanks ends up empty and filters nothing.
  const std::string q = examsLowerCase(trimmed(query));
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    // An absent or empty module id lets every module through.
    if (moduleId && !moduleId->empty() && *moduleId != it.moduleId) continue;
    if (status && *status != it.status) continue;
    if (source && *source != it.source) continue;
    if (!q.empty()) {
      // One joined text is searched for the query as a plain substring, so "lesen" finds an item
      // by its module id even when the title lacks the word.
      const std::string hay = examsLowerCase(it.title + " " + it.moduleId + " " + examItemSourceName(it.source));
      if (hay.find(q) == std::string::npos) continue;
    }
    kept.push_back(i);
  }
  auto by = [&](auto less) {
    // Moves indices rather than items. They start in ascending order, which is what ties fall back
    // to.
    std::stable_sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) { return less(items[a], items[b]); });
  };
  switch (sort) {
    case ExamSort::recent:
      // Compared as ISO-8601 text as the record keeps it; instants compare the same way.
      by([](const ExamCatalogItem& a, const ExamCatalogItem& b) {
        // Items without a time go last. Two of them must compare as equal, false both ways, or the
        // sort would have no valid ordering.
        if (!a.lastAttemptAt || !b.lastAttemptAt) return a.lastAttemptAt.has_value() && !b.lastAttemptAt.has_value();
        return *a.lastAttemptAt > *b.lastAttemptAt;
      });
      break;
    // Compares bytes, so capitals come before small letters and an umlaut comes after all ASCII
    // letters.
    case ExamSort::name:
      by([](const ExamCatalogItem& a, const ExamCatalogItem& b) { return a.title < b.title; });
      break;
    case ExamSort::score:
      by([](const ExamCatalogItem& a, const ExamCatalogItem& b) {
        // A missing score counts as -1, so an item with a real 0 still comes before it.
        return a.scorePercent.value_or(-1) > b.scorePercent.value_or(-1);
      });
      break;
    case ExamSort::todo:
      by([](const ExamCatalogItem& a, const ExamCatalogItem& b) { return todoRank(a.status) < todoRank(b.status); });
      break;
  }
  return kept;
}

std::vector<ExamCatalogItem> filterExamItems(const std::vector<ExamCatalogItem>& items,
                                             const std::optional<std::string>& moduleId, const std::string& query,
                                             ExamSort sort, std::optional<ExamItemSource> source,
                                             std::optional<ExamItemStatus> status) {
  std::vector<ExamCatalogItem> kept;
  for (std::size_t i : selectExamItems(items, moduleId, query, sort, source, status)) kept.push_back(items[i]);
  return kept;
}

std::vector<ExamModuleGroup> groupExamItemsByModule(const std::vector<ExamCatalogItem>& items) {
  std::vector<ExamModuleGroup> groups;
  // Items are picked in their given order, so a chosen sort survives inside each group while the
  // groups themselves follow the module list.
  for (const auto& module : examCatalogModuleIds()) {
    ExamModuleGroup g{module, {}};
    for (const auto& it : items) {
      if (it.moduleId == module) g.items.push_back(it);
    }
    if (!g.items.empty()) groups.push_back(std::move(g));
  }
  return groups;
}

}  // namespace sorvani::app
