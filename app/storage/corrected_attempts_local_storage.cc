/*
 * Edits the per-part lists of attempt records, including the answers, corrections and counts a
 * review needs. Changes go into the decoded object from value() and are then handed to commit() or
 * commitLater(), with no suspension between fetching that object and finishing the edit.
 * appendRecord writes the detail fields, findRecord reads them back, and
 * replaceAttemptsKeepingDetails carries them over when a server list takes the place of the stored
 * one.
 */
#include "app/storage/corrected_attempts_local_storage.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace sorvani::app {

using attempt_store_detail::ElementRule;

CorrectedAttemptsLocalStorage::CorrectedAttemptsLocalStorage(std::string baseKey, std::string totalKey,
                                                             PracticeStorageBucket bucket,
                                                             prefs::PreferenceStore* store)
    : AttemptsLocalStorageBase(std::move(baseKey), ElementRule::objectsOnly, bucket, store),
      totalKey_(std::move(totalKey)) {}

async::Task<void> CorrectedAttemptsLocalStorage::appendRecord(std::string teilId, ExerciseAttempt attempt,
                                                              TextMap answers, std::vector<StoreJson> corrections,
                                                              std::int64_t correctCount, std::int64_t total,
                                                              bool timed) {
  StoreJson record = recordFromAttempt(attempt);
  // Empty answers and corrections leave no key in the record; findRecord reads a missing key as
  // empty.
  if (!answers.empty()) {
    StoreJson a = StoreJson::object();
    for (const auto& [k, v] : answers) a[k] = v;
    record["answers"] = std::move(a);
  }
  if (!corrections.empty()) {
    StoreJson c = StoreJson::array();
    for (auto& item : corrections) c.push_back(std::move(item));
    record["corrections"] = std::move(c);
  }
  record["correctCount"] = correctCount;
  record[totalKey_] = total;
  if (timed) record["timed"] = true;
  // A part without history gets a null entry from operator[], which becomes an array here. The
  // reference points into the shared value, so it must not be used after the co_await.
  StoreJson& list = value()[teilId];
  if (!list.is_array()) list = StoreJson::array();
  list.push_back(std::move(record));
  co_await commit();
}

std::optional<CorrectedAttemptRecord> CorrectedAttemptsLocalStorage::findRecord(const std::string& teilId,
                                                                                const std::string& attemptId) {
  const auto& stored = value();
  auto it = stored.find(teilId);
  if (it == stored.end()) return std::nullopt;
  // appendRecord does not check ids, so duplicates are possible; the earliest in the list wins.
  for (const auto& r : *it) {
    auto attempt = attemptFromRecord(r);
    if (attempt.id != attemptId) continue;
    CorrectedAttemptRecord out;
    out.attempt = std::move(attempt);
    if (auto a = r.find("answers"); a != r.end() && a->is_object()) {
      for (const auto& [k, v] : a->items()) out.answers[k] = jsonValueText(v, "");
    }
    if (auto c = r.find("corrections"); c != r.end() && c->is_array()) {
      for (const auto& item : *c) {
        if (item.is_object()) out.corrections.push_back(item);
      }
    }
    if (auto n = r.find("correctCount"); n != r.end()) out.correctCount = jsonWholeNumber(*n);
    if (auto n = r.find(totalKey_); n != r.end()) out.total = jsonWholeNumber(*n);
    auto t = r.find("timed");
    out.timed = t != r.end() && t->is_boolean() && t->get<bool>();
    return out;
  }
  return std::nullopt;
}

async::Task<void> CorrectedAttemptsLocalStorage::replaceAttemptsKeepingDetails(std::string teilId,
                                                                               std::vector<ExerciseAttempt> attempts) {
  auto& value = this->value();
  // A copy, so that the pointers in oldById stay valid when the part's entry is replaced below.
  StoreJson stored = StoreJson::array();
  if (auto it = value.find(teilId); it != value.end() && it->is_array()) stored = *it;
  const char* detailKeys[] = {"answers", "corrections", "correctCount", totalKey_.c_str(), "timed"};
  // Counts and the timed flag alone do not qualify: a record with correctCount 7 but neither
  // answers nor corrections goes when the server does not list it.
  auto holdsDetail = [](const StoreJson& r) {
    auto a = r.find("answers");
    auto c = r.find("corrections");
    return (a != r.end() && a->is_object() && !a->empty()) || (c != r.end() && c->is_array() && !c->empty());
  };
  // The stored records by id (the first of an id wins), looked up once per attempt: the
  // server's list may be long, and may name one attempt many times (it is kept once).
  std::unordered_map<std::string, const StoreJson*> oldById;
  for (const auto& old : stored)
    if (old.is_object()) oldById.emplace(attempt_store_detail::recordId(old), &old);
  StoreJson list = StoreJson::array();
  std::unordered_set<std::string> ids;
  for (const auto& attempt : attempts) {
    // Attempts without an id are not treated as duplicates of each other: ids a, a, empty, empty
    // give three records.
    if (!ids.insert(attempt.id).second && !attempt.id.empty()) continue;
    StoreJson record = recordFromAttempt(attempt);
    if (auto it = oldById.find(attempt.id); it != oldById.end()) {
      for (const char* k : detailKeys) {
        // A field that recordFromAttempt already wrote wins over the stored one.
        if (auto f = it->second->find(k); f != it->second->end() && !record.contains(k)) record[k] = *f;
      }
    }
    list.push_back(std::move(record));
  }
  for (const auto& old : stored) {
    if (!old.is_object() || !holdsDetail(old)) continue;
    // Listed ids were merged above; adding them again would duplicate the attempt.
    if (ids.count(attempt_store_detail::recordId(old))) continue;
    list.push_back(old);
  }
  value[teilId] = std::move(list);
  // Nothing here waits for the disk, so the co_return is what makes this function a coroutine.
  commitLater();
  co_return;
}

async::Task<void> CorrectedAttemptsLocalStorage::clearAll() { co_await removeStoredKeys(prefs(), key()); }

}  // namespace sorvani::app
