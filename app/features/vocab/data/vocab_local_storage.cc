/*
 * Stores the vocabulary data as JSON under four preference keys: the last week answer, two maps
 * from entry id to status id, and the list of quiz attempts. Each change reads the whole value
 * under its key, alters it in memory and writes it back. The progress map holds the statuses to
 * show, the pending map those still to be uploaded, so a local mark goes into both while a server
 * status goes only into progress. No method takes a lock, so ordering several writes for one word
 * is left to the caller.
 */
#include "app/features/vocab/data/vocab_local_storage.h"

namespace sorvani::app {

namespace {
VocabStatusMap toStatusMap(const StoreJson& o) {
  VocabStatusMap out;
  for (const auto& [k, v] : o.items()) out.emplace_back(k, jsonValueText(v));
  return out;
}
}  // namespace

// Keys and values that are not texts are turned into their text.
StoreJson VocabLocalStorage::readMap(const char* key) {
  StoreJson out = StoreJson::object();
  const auto stored = readStoredObject(handle_.get(), key);
  for (const auto& [k, v] : stored.items()) out[k] = jsonValueText(v);
  return out;
}

async::Task<void> VocabLocalStorage::saveWeek(nlohmann::json payload, DateTime fetchedAt, std::string lang) {
  StoreJson j = StoreJson::object();
  j["fetchedAt"] = formatIsoLocal(fetchedAt);
  j["lang"] = lang;
  // The raw answer is kept, not the mapped week, so a reader has to run the JSON mapper over it
  // again.
  j["payload"] = StoreJson(payload);
  co_await writeStoredJson(handle_.get(), kWeekKey, std::move(j));
}

// A cache is returned only if the stored value is an object with a readable fetchedAt and an
// object as payload; otherwise the caller sees no cache at all.
async::Task<std::optional<VocabWeekCache>> VocabLocalStorage::readWeek() {
  auto v = readStoredJson(handle_.get(), kWeekKey);
  if (!v || !v->is_object()) co_return std::nullopt;
  auto f = v->find("fetchedAt");
  if (f == v->end()) co_return std::nullopt;
  auto fetchedAt = parseIsoDateTime(jsonValueText(*f));
  if (!fetchedAt) co_return std::nullopt;
  auto p = v->find("payload");
  if (p == v->end() || !p->is_object()) co_return std::nullopt;
  VocabWeekCache c;
  c.fetchedAt = *fetchedAt;
  auto l = v->find("lang");
  // A stored week with a missing or null language counts as French.
  c.lang = l == v->end() || l->is_null() ? "fr" : jsonValueText(*l);
  c.payload = nlohmann::json(*p);
  co_return c;
}

async::Task<VocabStatusMap> VocabLocalStorage::readProgress() { co_return toStatusMap(readMap(kProgressKey)); }

async::Task<VocabStatusMap> VocabLocalStorage::readPending() { co_return toStatusMap(readMap(kPendingKey)); }

async::Task<void> VocabLocalStorage::setProgress(std::string entryId, std::string statusId) {
  auto map = readMap(kProgressKey);
  map[entryId] = statusId;
  co_await writeStoredJson(handle_.get(), kProgressKey, std::move(map));
}

async::Task<void> VocabLocalStorage::setPending(std::string entryId, std::string statusId) {
  auto map = readMap(kPendingKey);
  map[entryId] = statusId;
  co_await writeStoredJson(handle_.get(), kPendingKey, std::move(map));
}

async::Task<void> VocabLocalStorage::removePending(std::string entryId, std::string statusId) {
  auto map = readMap(kPendingKey);
  auto it = map.find(entryId);
  // If "learning" was uploaded while the learner marked the word "known", the stored text differs
  // from statusId and the entry stays for the next upload.
  if (it == map.end() || *it != statusId) co_return;
  map.erase(entryId);
  co_await writeStoredJson(handle_.get(), kPendingKey, std::move(map));
}

async::Task<void> VocabLocalStorage::mergeRemoteProgress(VocabStatusMap remote) {
  if (remote.empty()) co_return;
  auto pending = readMap(kPendingKey);
  auto progress = readMap(kProgressKey);
  bool changed = false;
  for (const auto& [entryId, status] : remote) {
    // The pending mark is newer than what the server knows: with "known" pending, a remote
    // "learning" must not overwrite it.
    if (pending.contains(entryId)) continue;
    auto it = progress.find(entryId);
    if (it != progress.end() && *it == status) continue;
    progress[entryId] = status;
    changed = true;
  }
  // Nothing is written when each remote status was either pending locally or already stored.
  if (changed) co_await writeStoredJson(handle_.get(), kProgressKey, std::move(progress));
}

async::Task<ExerciseAttempt> VocabLocalStorage::appendQuizAttempt(ExerciseAttempt attempt) {
  auto list = co_await readQuizAttempts();
  // The new attempt goes in front, so the stored list runs from newest to oldest.
  StoreJson a = StoreJson::array();
  a.push_back(StoreJson(attempt.toJson()));
  for (const auto& x : list) a.push_back(StoreJson(x.toJson()));
  co_await writeStoredJson(handle_.get(), kQuizAttemptsKey, std::move(a));
  co_return attempt;
}

async::Task<std::vector<ExerciseAttempt>> VocabLocalStorage::readQuizAttempts() {
  std::vector<ExerciseAttempt> out;
  try {
    auto v = readStoredJson(handle_.get(), kQuizAttemptsKey);
    if (!v || !v->is_array()) co_return out;
    for (const auto& e : *v) {
      if (e.is_object()) out.push_back(ExerciseAttempt::fromJson(nlohmann::json(e)));
    }
  } catch (const std::exception&) {
    // One unreadable attempt empties the result, so callers get the full list or none, not a part
    // of it.
    out.clear();
  }
  co_return out;
}

async::Task<void> VocabLocalStorage::clearAll() {
  co_await removeStoredKeys(handle_.get(), kWeekKey, kProgressKey, kPendingKey, kQuizAttemptsKey);
}

SessionWipeShare vocabSessionWipeShare() {
  using P = prefs::PreferenceStore*;
  using S = VXSecureStorage*;
  SessionWipeShare share;
  // The temporary storage lives until the co_await expression ends, so clearAll can use its handle
  // throughout.
  share.steps = {
      {22, "vocabulary", [](P p, S) -> async::Task<void> { co_await VocabLocalStorage(p).clearAll(); }},
  };
  // The same four keys as in clearAll; a new key has to be added in both places.
  share.plainKeys = {VocabLocalStorage::kWeekKey, VocabLocalStorage::kProgressKey, VocabLocalStorage::kPendingKey,
                     VocabLocalStorage::kQuizAttemptsKey};
  return share;
}

}  // namespace sorvani::app
