/*
 * Stores listening attempts as a JSON object that maps each part's id to an array of records, each
 * with the attempt and, where known, its review fields. upsertAttempt() saves one attempt with its
 * review, replaceAttempts() takes over a list of plain attempts, and getAttemptDetail() reads one
 * back. Both writers build a fresh record and pass it through copyCorrigeFields(), so a review
 * already stored is not lost. The last functions name what a session wipe must clear for
 * listening.
 */
#include "app/features/listening/data/listening_attempts_local_storage.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "app/features/listening/data/listening_audio_cache_wipe.h"
#include "app/features/listening/data/listening_exercise_local_storage.h"

namespace sorvani::app {

using attempt_store_detail::ElementRule;
using attempt_store_detail::recordId;

namespace {

// What upsertAttempt() adds to a plain attempt. A field added there belongs here too, or
// replaceAttempts() would drop it.
constexpr const char* kCorrigeFields[] = {"answers", "answerKey", "correctCount", "totalQuestions", "timed"};

// Fills in each review field that the old record has and the new one lacks or holds as null.
void copyCorrigeFields(const StoreJson& from, StoreJson& to) {
  for (const char* f : kCorrigeFields) {
    auto src = from.find(f);
    if (src == from.end()) continue;
    auto dst = to.find(f);
    // Null counts as missing, but 0 and false do not: a new correctCount of 0 stays even if the
    // old one was 7.
    if (dst == to.end() || dst->is_null()) to[f] = *src;
  }
}

StoreJson textMapJson(const TextMap& m) {
  StoreJson o = StoreJson::object();
  for (const auto& [k, v] : m) o[k] = v;
  return o;
}

// Anything but an object, a null pointer included, gives an empty map, so a damaged record still
// reads as one without answers.
TextMap textMapOf(const StoreJson* v) {
  TextMap out;
  if (!v || !v->is_object()) return out;
  for (const auto& [k, x] : v->items()) out[k] = jsonValueText(x);
  return out;
}

// The pointer leads into o and holds only while o is unchanged.
const StoreJson* field(const StoreJson& o, const char* name) {
  auto it = o.find(name);
  return it == o.end() ? nullptr : &*it;
}

bool nonEmptyObject(const StoreJson* v) { return v && v->is_object() && !v->empty(); }

}  // namespace

ListeningAttemptsLocalStorage::ListeningAttemptsLocalStorage(PracticeStorageBucket bucket,
                                                             prefs::PreferenceStore* store)
    : AttemptsLocalStorageBase(kBaseKey, ElementRule::objectsElseEmptyRecord, bucket, store) {}

async::Task<void> ListeningAttemptsLocalStorage::upsertAttempt(ListeningAttemptUpsert args) {
  StoreJson& records = value()[args.teilId];
  // operator[] adds a null for a part not seen before; that, like any other non-array, becomes an
  // empty list.
  if (!records.is_array()) records = StoreJson::array();

  StoreJson record = recordFromAttempt(args.attempt);
  // Empty maps are left out rather than stored, so that the old record's answers can fill the gap
  // below.
  if (!args.answers.empty()) record["answers"] = textMapJson(args.answers);
  if (!args.answerKey.empty()) record["answerKey"] = textMapJson(args.answerKey);
  record["correctCount"] = args.correctCount;
  record["totalQuestions"] = args.totalQuestions;
  // Written only when true, so a stored true stays when the same id is saved again without it.
  if (args.timed) record["timed"] = true;

  bool replaced = false;
  for (auto& old : records) {
    if (recordId(old) == args.attempt.id) {
      // Must come before the move, which overwrites the old record. The new one keeps the old
      // one's place in the list.
      copyCorrigeFields(old, record);
      old = std::move(record);
      replaced = true;
      break;
    }
  }
  if (!replaced) records.push_back(std::move(record));
  co_await commit();
}

namespace {

// The part's new list in `value`: the server's newest records, each keeping the review fields of the
// stored record of its id, then the stored records the server lacks that hold a review.
void replacePartAttempts(StoreJson& value, const std::string& teilId, const std::vector<ExerciseAttempt>& attempts) {
  auto at = value.find(teilId);
  // A copy, since the merged list replaces the stored one at the end.
  StoreJson old = at != value.end() ? *at : StoreJson::array();

  // Old records by id; a later record of the same id wins, and keeps its position.
  std::map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < old.size(); ++i) {
    auto id = recordId(old[i]);
    if (!id.empty()) index[id] = i;
  }

  StoreJson list = StoreJson::array();
  for (const auto& a : attempts) {
    StoreJson record = recordFromAttempt(a);
    if (auto it = index.find(a.id); it != index.end()) {
      copyCorrigeFields(old[it->second], record);
      // What is left in the index afterwards is exactly what the server's list lacks. Stored A, B,
      // C and a server list of B, D give B, D, then A and C if they hold a review.
      index.erase(it);
    }
    list.push_back(std::move(record));
  }

  std::vector<std::size_t> remaining;
  for (const auto& [id, pos] : index) remaining.push_back(pos);
  // The map is ordered by id, so sorting the positions restores the stored order.
  std::sort(remaining.begin(), remaining.end());
  for (auto pos : remaining) {
    const auto& r = old[pos];
    // A review needs both the given answers and the key; a record with only one of them is
    // dropped.
    if (nonEmptyObject(field(r, "answers")) && nonEmptyObject(field(r, "answerKey"))) list.push_back(r);
  }

  value[teilId] = std::move(list);
}

}  // namespace

async::Task<void> ListeningAttemptsLocalStorage::replaceAttempts(std::string teilId,
                                                                 std::vector<ExerciseAttempt> attempts) {
  replacePartAttempts(value(), teilId, attempts);
  // Does not wait for the write, unlike upsertAttempt(); the new list is already in value() for
  // later reads.
  commitLater();
  co_return;
}

async::Task<std::optional<ListeningAttemptDetail>> ListeningAttemptsLocalStorage::getAttemptDetail(
    std::string teilId, std::string attemptId) {
  const auto& stored = value();
  auto it = stored.find(teilId);
  // find() does not insert, so asking for an unknown part leaves the stored object unchanged.
  if (it == stored.end()) co_return std::nullopt;
  for (const auto& r : *it) {
    auto attempt = attemptFromRecord(r);
    if (attempt.id != attemptId) continue;
    ListeningAttemptDetail d;
    d.attempt = std::move(attempt);
    d.answers = textMapOf(field(r, "answers"));
    d.answerKey = textMapOf(field(r, "answerKey"));
    // A missing count leaves the field of d at its default.
    if (auto v = field(r, "correctCount")) d.correctCount = jsonWholeNumber(*v);
    if (auto v = field(r, "totalQuestions")) d.totalQuestions = jsonWholeNumber(*v);
    auto t = field(r, "timed");
    // Missing or not a boolean reads as untimed; get<bool>() alone would throw on another type.
    d.timed = t && t->is_boolean() && t->get<bool>();
    co_return d;
  }
  co_return std::nullopt;
}

async::Task<void> ListeningAttemptsLocalStorage::clearAll() { co_await removeStoredKeys(prefs(), key()); }

async::Task<void> ListeningAttemptsLocalStorage::clearAllBuckets(prefs::PreferenceStore* store) {
  // The temporary lives until the whole co_await expression ends, so it outlasts its own clearing.
  // The buckets are cleared one after the other.
  co_await ListeningAttemptsLocalStorage(PracticeStorageBucket::forModule(), store).clearAll();
  co_await ListeningAttemptsLocalStorage(PracticeStorageBucket::forExams(), store).clearAll();
}

SessionWipeShare listeningSessionWipeShare() {
  using P = prefs::PreferenceStore*;
  using S = VXSecureStorage*;
  SessionWipeShare share;
  // The lambdas capture nothing and take the store as a parameter, which the coroutine copies into
  // its frame, so they do not depend on the lambda object's lifetime.
  share.steps = {
      {3, "listening attempts",
       [](P p, S) -> async::Task<void> { co_await ListeningAttemptsLocalStorage::clearAllBuckets(p); }},
      {4, "listening part list",
       [](P p, S) -> async::Task<void> { co_await ListeningTeilsLocalStorage(p).clearTypes(); }},
      // Raw JSON stands in for the payload: the step only clears the key.
      {5, "listening exercise payloads",
       [](P p, S) -> async::Task<void> { co_await ListeningExerciseLocalStorage<nlohmann::json>(p).clearAll(); }},
      {25, "listening audio cache",
       [](P p, S) -> async::Task<void> { co_await clearListeningAudioCacheSessionData(p); }},
  };
  share.plainKeys = {ListeningTeilsLocalStorage::kKey,
                     ListeningTeilsLocalStorage::kRetiredByModelltestKey,
                     ListeningExerciseLocalStorage<nlohmann::json>::kKey,
                     ListeningAudioCacheKeys::kMeta,
                     ListeningAudioCacheKeys::kCalendarDay,
                     ListeningAudioCacheKeys::kGrantedUrls};
  // Kept apart from the plain keys because attempts are stored per bucket, for modules and for
  // exams, under this base key.
  share.bucketedBaseKeys = {ListeningAttemptsLocalStorage::kBaseKey};
  return share;
}

}  // namespace sorvani::app
