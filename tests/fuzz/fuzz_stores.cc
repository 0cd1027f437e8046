// Store readers: what the app finds under its keys in the preference file (written by an
// older version, damaged, or edited by hand). Each input is stored as the text of one
// store's key and then read back the way the app reads it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

#include "app/features/exam_day/data/exam_day_local_storage.h"
#include "app/features/grammar_daily/data/grammar_local_storage.h"
#include "app/storage/offline_submit_queue.h"
#include "app/features/reading/data/reading_attempts_local_storage.h"
#include "app/features/vocab/data/vocab_local_storage.h"
#include "sorvani/async/run.h"
#include "sorvani/prefs/preference_store.h"

using namespace sorvani;
using namespace sorvani::app;

namespace {

prefs::PreferenceStore& store() {
  // Never destroyed: nothing needs to reach the disk.
  static auto* s = new prefs::PreferenceStore(std::filesystem::temp_directory_path() /
                                              ("fuzz-stores-" + std::to_string(getpid())) / "p.json");
  return *s;
}

template <class T>
void read(async::Task<T> t) {
  try {
    async::runUntilDone(std::move(t));
  } catch (const std::exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto& s = store();
  switch (data[0] % 6) {
    case 0:
      s.setString(OfflineSubmitQueue::kKey, text);
      try {
        for (const auto& item : OfflineSubmitQueue(&s).loadNow()) item.toJson().dump();
      } catch (const std::exception&) {
      }
      break;
    case 1: {
      ReadingAttemptsLocalStorage r({}, &s);
      s.setString(r.key(), text);
      read(r.getAttempts("teil1"));
      read(r.getLatestProgressPercent("teil1"));
      read(r.getModuleProgressPercent({"teil1", "teil2"}));
      break;
    }
    case 2:
      s.setString(GrammarDailyOfTheDayLocalStorage::kCacheKey, text);
      read(GrammarDailyOfTheDayLocalStorage(&s).read());
      break;
    case 3:
      s.setString(GrammarDailyAttemptsLocalStorage::kKey, text);
      read(GrammarDailyAttemptsLocalStorage(&s).load());
      break;
    case 4:
      s.setString(ExamDayLocalStorage::kSessionsKey, text);
      s.setString(ExamDayLocalStorage::kResultQueriesKey, text);
      read(ExamDayLocalStorage(&s).getSessions());
      read(ExamDayLocalStorage(&s).getResultQuery("a1"));
      break;
    case 5: {
      VocabLocalStorage v(&s);
      for (const auto& k : s.keys()) s.remove(k);
      for (const char* k : {VocabLocalStorage::kWeekKey, VocabLocalStorage::kProgressKey,
                            VocabLocalStorage::kPendingKey, VocabLocalStorage::kQuizAttemptsKey})
        s.setString(k, text);
      read(v.readWeek());
      read(v.readProgress());
      read(v.readPending());
      break;
    }
  }
  return 0;
}
