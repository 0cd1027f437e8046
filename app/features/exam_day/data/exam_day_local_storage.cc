/*
 * Stores the exam session list under one key and a map from attempt id to result state under
 * another, both as JSON. Sessions are replaced as a whole, while results are changed one entry at
 * a time through setResultEntry(). The writers here choose the field names and status words that
 * the reading side has to recognise. Both keys are dropped by clearAll(), which the session wipe
 * also runs.
 */
#include "app/features/exam_day/data/exam_day_local_storage.h"

namespace sorvani::app {

// Optional fields are left out when unset, not written as null. Dates are stored as ISO text in
// UTC and enums as their wire words.
StoreJson ExamDayLocalStorage::sessionJson(const ExamSessionSummary& s) {
  StoreJson j = StoreJson::object();
  j["sessionId"] = s.sessionId;
  j["name"] = s.name;
  j["level"] = s.level;
  j["status"] = examSessionStatusWire(s.status);
  if (s.opensAt) j["opensAt"] = formatIsoUtc(*s.opensAt);
  if (s.closesAt) j["closesAt"] = formatIsoUtc(*s.closesAt);
  if (s.attemptId) j["attemptId"] = *s.attemptId;
  if (s.submittedAt) j["submittedAt"] = formatIsoUtc(*s.submittedAt);
  j["gradingTier"] = examGradingTierWire(s.gradingTier);
  return j;
}

namespace {
StoreJson halfJson(const ExamHalfResult& h) {
  StoreJson j = StoreJson::object();
  j["points"] = h.points;
  j["maxPoints"] = h.maxPoints;
  j["percent"] = h.percent;
  j["passed"] = h.passed;
  return j;
}
}  // namespace

StoreJson ExamDayLocalStorage::resultJson(const ExamResult& r) {
  StoreJson j = StoreJson::object();
  j["attemptId"] = r.attemptId;
  if (r.releasedAt) j["releasedAt"] = formatIsoUtc(*r.releasedAt);
  StoreJson sections = StoreJson::array();
  for (const auto& s : r.sections) {
    StoreJson o = StoreJson::object();
    o["skill"] = s.skill;
    o["teil"] = s.teil;
    // Points and percent are written only when present, which keeps a section without points
    // distinct from one with 0 points.
    if (s.points) o["points"] = *s.points;
    o["maxPoints"] = s.maxPoints;
    if (s.percent) o["percent"] = *s.percent;
    sections.push_back(std::move(o));
  }
  j["sections"] = std::move(sections);
  j["written"] = halfJson(r.written);
  j["oral"] = halfJson(r.oral);
  j["outcome"] = examOutcomeWire(r.outcome);
  j["awaiting"] = r.awaiting;
  return j;
}

// Overwrites the whole list, so sessions missing from the argument disappear from the store; an
// empty vector stores an empty array.
async::Task<void> ExamDayLocalStorage::replaceSessions(std::vector<ExamSessionSummary> sessions) {
  StoreJson list = StoreJson::array();
  for (const auto& s : sessions) list.push_back(sessionJson(s));
  co_await writeStoredJson(handle_.get(), kSessionsKey, std::move(list));
}

async::Task<std::vector<ExamSessionSummary>> ExamDayLocalStorage::getSessions() {
  std::vector<ExamSessionSummary> out;
  auto v = readStoredJson(handle_.get(), kSessionsKey);
  if (!v || !v->is_array()) co_return out;
  for (const auto& e : *v) {
    // An entry that is not an object is skipped and the rest are kept. The conversion is there
    // because the record's reader takes nlohmann::json.
    if (e.is_object()) out.push_back(ExamSessionSummary::fromJson(nlohmann::json(e)));
  }
  co_return out;
}

// Reads the whole map, replaces one entry and writes the map back, so the other attempts are kept.
// The last call for an attempt wins: saving "awaitingRelease" after "released" also drops the
// stored result.
async::Task<void> ExamDayLocalStorage::setResultEntry(std::string attemptId, StoreJson entry) {
  auto& p = handle_.get();
  auto map = readStoredObject(p, kResultQueriesKey);
  map[attemptId] = std::move(entry);
  co_await writeStoredJson(p, kResultQueriesKey, std::move(map));
}

async::Task<void> ExamDayLocalStorage::saveResultAwaiting(std::string attemptId) {
  StoreJson entry = StoreJson::object();
  entry["status"] = "awaitingRelease";
  co_await setResultEntry(std::move(attemptId), std::move(entry));
}

async::Task<void> ExamDayLocalStorage::saveResultReleased(std::string attemptId, ExamResult result) {
  StoreJson entry = StoreJson::object();
  entry["status"] = "released";
  entry["result"] = resultJson(result);
  co_await setResultEntry(std::move(attemptId), std::move(entry));
}

// Gives a value only for the two status words written above. No entry, an entry of the wrong
// shape, an unknown status, or "released" without a result object all give nullopt, as if nothing
// had been saved.
async::Task<std::optional<ExamResultQuery>> ExamDayLocalStorage::getResultQuery(std::string attemptId) {
  auto map = readStoredObject(handle_.get(), kResultQueriesKey);
  auto it = map.find(attemptId);
  if (it == map.end() || !it->is_object()) co_return std::nullopt;
  auto status = it->find("status");
  if (status == it->end() || !status->is_string()) co_return std::nullopt;
  if (*status == "awaitingRelease") co_return ExamResultQuery(ExamResultAwaitingRelease{});
  if (*status == "released") {
    auto r = it->find("result");
    if (r != it->end() && r->is_object())
      co_return ExamResultQuery(ExamResultReleased{ExamResult::fromJson(nlohmann::json(*r))});
  }
  co_return std::nullopt;
}

async::Task<void> ExamDayLocalStorage::clearAll() {
  co_await removeStoredKeys(handle_.get(), kSessionsKey, kResultQueriesKey);
}

// Describes this store's part in wiping a session: a step that runs clearAll() on the given store,
// and the plain keys it covers. A new key has to be added both to plainKeys and to clearAll().
SessionWipeShare examDaySessionWipeShare() {
  using P = prefs::PreferenceStore*;
  using S = VXSecureStorage*;
  SessionWipeShare share;
  // The temporary storage object lives until the co_await expression ends, so clearAll() can use
  // its handle across suspensions. The second store parameter is unused because nothing here is
  // kept in secure storage.
  share.steps = {
      {16, "exam day", [](P p, S) -> async::Task<void> { co_await ExamDayLocalStorage(p).clearAll(); }},
  };
  share.plainKeys = {ExamDayLocalStorage::kSessionsKey, ExamDayLocalStorage::kResultQueriesKey};
  return share;
}

}  // namespace sorvani::app
