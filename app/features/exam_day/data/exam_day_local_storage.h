#pragma once
// The exam-day session list and the last known result state of each attempt, for offline
// use. Written with this store's own writers, read back with the records' readers.

#include <optional>
#include <string>
#include <vector>

#include "app/storage/app_session_local_storage.h"
#include "app/features/exam_day/data/exam_day_records.h"
#include "app/storage/store_support.h"

namespace sorvani::app {

class ExamDayLocalStorage {
 public:
  static constexpr const char* kSessionsKey = "zarn_exam_day_sessions_v1";
  static constexpr const char* kResultQueriesKey = "zarn_exam_day_result_queries_v1";

  explicit ExamDayLocalStorage(prefs::PreferenceStore* store = nullptr) : handle_(store) {}

  async::Task<void> replaceSessions(std::vector<ExamSessionSummary> sessions);
  // Stored order; an empty list when nothing usable is stored.
  async::Task<std::vector<ExamSessionSummary>> getSessions();
  async::Task<void> saveResultAwaiting(std::string attemptId);
  async::Task<void> saveResultReleased(std::string attemptId, ExamResult result);
  async::Task<std::optional<ExamResultQuery>> getResultQuery(std::string attemptId);
  async::Task<void> clearAll();

  static StoreJson sessionJson(const ExamSessionSummary& s);
  static StoreJson resultJson(const ExamResult& r);

 private:
  async::Task<void> setResultEntry(std::string attemptId, StoreJson entry);
  PreferenceHandle handle_;
};

// The session wipe of the sessions list and the awaited results.
SessionWipeShare examDaySessionWipeShare();

}  // namespace sorvani::app
