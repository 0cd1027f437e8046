/*
 * Persists the grammar feature's data under fixed preference keys: JSON for caches, attempts and
 * progress, a string list for completed levels. Saving a day cache or practice set, like changing
 * the day scope, wraps its work in a WriteOp handed to chain_, while attempts and level progress
 * are read whole, changed and written back directly. Reads go straight to the store without
 * waiting for queued writes. The history template takes its strict reader from here, and the
 * session wipe at the end clears the keys of all these stores.
 */
#include "app/features/grammar_daily/data/grammar_local_storage.h"
#include "app/storage/exercise_content_caches.h"
#include "sorvani/json/bounded.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

namespace sorvani::app {

// --- topic of the day ---

std::string GrammarDailyOfTheDayLocalStorage::scopeText(const std::string& topicId, std::int64_t day,
                                                        const std::string& lang) {
  // Topic t1 on day 20 in de gives "t1|20|de"; ensureScope compares the text as a whole, so
  // changing one part makes a new scope.
  return topicId + "|" + std::to_string(day) + "|" + lang;
}

namespace {
// Lambdas and other temporaries with destructors are kept out of co_await expressions:
// GCC 12 may destroy such temporaries twice.
using WriteOp = std::function<async::Task<void>()>;

// Lets a WriteOp that is a plain function, not a coroutine, return a task when it has nothing to
// store.
async::Task<void> nothing() { co_return; }

std::optional<GrammarDailyOfTheDayCache> readDayCache(const prefs::PreferenceStore& p) {
  auto v = readStoredJson(p, GrammarDailyOfTheDayLocalStorage::kCacheKey);
  if (!v) return std::nullopt;
  return GrammarDailyOfTheDayCache::fromJson(*v);
}

async::Task<void> writeDayRecord(prefs::PreferenceStore& p, const char* key, StoreJson record) {
  return writeStoredJson(p, key, std::move(record));
}
}  // namespace

std::optional<GrammarDailyOfTheDayCache> GrammarDailyOfTheDayLocalStorage::readNow() {
  return readDayCache(handle_.get());
}

async::Task<std::optional<GrammarDailyOfTheDayCache>> GrammarDailyOfTheDayLocalStorage::read() { co_return readNow(); }

async::Task<void> GrammarDailyOfTheDayLocalStorage::save(std::string calendarDate,
                                                         std::vector<GrammarDailyExercise> exercises, std::string lang,
                                                         GrammarDailyTopic topic) {
  GrammarDailyOfTheDayCache c;
  c.calendarDate = std::move(calendarDate);
  c.lang = std::move(lang);
  // The id and day are copied out before topic is moved into the record; afterwards they could no
  // longer be relied on.
  c.topicId = topic.id;
  c.day = topic.indexInEpoch;
  c.topic = std::move(topic);
  c.exercises = std::move(exercises);
  c.exercisesLoaded = true;
  auto* p = &handle_.get();
  // The JSON is built now, so the queued operation owns a full snapshot. The store is captured by
  // pointer and must outlive the operation.
  WriteOp op = [p, json = c.toJson()]() { return writeDayRecord(*p, kCacheKey, json); };
  co_await chain_.run(std::move(op));
}

async::Task<void> GrammarDailyOfTheDayLocalStorage::saveTopic(std::string calendarDate, std::string lang,
                                                              GrammarDailyTopic topic) {
  auto* p = &handle_.get();
  WriteOp op = [p, calendarDate, lang, topic]() -> async::Task<void> {
    GrammarDailyOfTheDayCache c;
    c.calendarDate = calendarDate;
    c.lang = lang;
    c.topicId = topic.id;
    c.day = topic.indexInEpoch;
    c.topic = topic;
    // Reading inside the queued operation shows what earlier operations of the chain stored. With
    // topic t1, day 20 and de on both sides the exercises carry over; if the stored day is 19, the
    // new record starts without them. The calendar date is not compared.
    if (auto old = readDayCache(*p);
        old && old->topicId == topic.id && old->day == topic.indexInEpoch && old->lang == lang) {
      c.exercises = old->exercises;
      c.exercisesLoaded = old->exercisesLoaded;
    }
    return writeDayRecord(*p, kCacheKey, c.toJson());
  };
  co_await chain_.run(std::move(op));
}

async::Task<void> GrammarDailyOfTheDayLocalStorage::ensureScope(std::int64_t day, std::string lang,
                                                                std::string topicId) {
  auto* p = &handle_.get();
  auto scope = scopeText(topicId, day, lang);
  WriteOp op = [p, scope]() -> async::Task<void> {
    auto stored = p->getString(kScopeKey);
    if (stored && *stored == scope) return nothing();
    // A cache found without a stored scope is kept, and only the scope is recorded. Otherwise the
    // old cache goes before the new scope is set, and one flush covers both changes.
    if (stored) p->remove(kCacheKey);
    p->setString(kScopeKey, scope);
    return p->flush();
  };
  co_await chain_.run(std::move(op));
}

async::Task<void> GrammarDailyOfTheDayLocalStorage::clearAll() {
  co_await removeStoredKeys(handle_.get(), kCacheKey, kScopeKey);
}

// --- practice ---

async::Task<std::optional<GrammarDailyPracticeCache>> GrammarDailyPracticeLocalStorage::read(std::string difficulty) {
  auto v = readStoredJson(handle_.get(), kKey);
  if (!v || !v->is_object()) co_return std::nullopt;
  // One stored object holds the practice sets of all difficulties, keyed by the difficulty text,
  // so an unknown difficulty reads as no cache, just like a missing key.
  auto it = v->find(difficulty);
  if (it == v->end()) co_return std::nullopt;
  co_return GrammarDailyPracticeCache::fromJson(*it);
}

async::Task<void> GrammarDailyPracticeLocalStorage::save(std::string calendarDate, std::string difficulty,
                                                         std::vector<GrammarDailyExercise> exercises,
                                                         std::string lang) {
  GrammarDailyPracticeCache c{std::move(calendarDate), std::move(lang), difficulty, std::move(exercises)};
  auto* p = &handle_.get();
  WriteOp op = [p, difficulty, json = c.toJson()]() {
    // The object is re-read when the operation runs, so sets saved by earlier operations for other
    // difficulties survive; merging into a copy taken before queueing would drop them.
    auto all = readStoredObject(*p, kKey);
    all[difficulty] = json;
    return writeStoredJson(*p, kKey, std::move(all));
  };
  co_await chain_.run(std::move(op));
}

async::Task<void> GrammarDailyPracticeLocalStorage::clearAll() { co_await removeStoredKeys(handle_.get(), kKey); }

// --- daily attempts ---

std::vector<ExerciseAttempt> GrammarDailyAttemptsLocalStorage::loadNow() {
  std::vector<ExerciseAttempt> out;
  auto v = decodeStoredText(handle_.get(), kKey);  // malformed JSON throws to the caller
  // A value that is not an array counts as no attempts, and elements that are not objects are
  // skipped. As append writes back what was loaded, skipped elements disappear with it.
  if (!v || !v->is_array()) return out;
  for (const auto& e : *v) {
    if (e.is_object()) out.push_back(ExerciseAttempt::fromJson(nlohmann::json(e)));
  }
  return out;
}

async::Task<std::vector<ExerciseAttempt>> GrammarDailyAttemptsLocalStorage::load() { co_return loadNow(); }

async::Task<ExerciseAttempt> GrammarDailyAttemptsLocalStorage::append(ExerciseAttempt attempt) {
  auto list = loadNow();
  // Newest first: the new attempt goes to the front, copied because the caller gets it back.
  list.insert(list.begin(), attempt);
  co_await save(std::move(list));
  co_return attempt;
}

async::Task<void> GrammarDailyAttemptsLocalStorage::save(std::vector<ExerciseAttempt> attempts) {
  StoreJson a = StoreJson::array();
  for (const auto& x : attempts) a.push_back(StoreJson(x.toJson()));
  co_await writeStoredJson(handle_.get(), kKey, std::move(a));
}

async::Task<void> GrammarDailyAttemptsLocalStorage::clear() { co_await removeStoredKeys(handle_.get(), kKey); }

// --- QCM history ---

StoreJson grammar_detail::readHistoryStrict(const prefs::PreferenceStore& store, const char* key) {
  // The history store's save reads through here before adding its entry, so a throw stops it
  // before the write and unreadable text is not replaced by an object holding just the new
  // attempt.
  if (!store.containsKey(key)) return StoreJson::object();
  auto text = store.getString(key);
  if (!text) throw StoredValueError("grammar history: stored value is not a text");
  auto v = sorvani::jsonread::parse<StoreJson>(*text);  // an empty, malformed or too deep text throws
  if (!v.is_object()) throw StoredValueError("grammar history: stored value is not an object");
  return v;
}

// --- QCM progress ---

std::vector<std::pair<std::string, std::int64_t>> GrammarQcmProgressLocalStorage::readProgress() {
  std::vector<std::pair<std::string, std::int64_t>> out;
  auto v = readStoredJson(handle_.get(), kProgressKey);
  if (!v || !v->is_object()) return out;
  for (const auto& [level, x] : v->items()) {
    // A level whose value cannot be read keeps its entry with index 0, and setNextIndex writes
    // that 0 back.
    std::int64_t n = 0;
    if (auto w = jsonWholeNumber(x)) {
      n = *w;
    } else {
      auto s = jsonValueText(x);
      std::int64_t parsed = 0;
      auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), parsed);
      // The text has to be a number from first to last character: "12" gives 12, while "12a", an
      // empty text or a value too large for 64 bits leaves 0.
      if (ec == std::errc() && ptr == s.data() + s.size() && !s.empty()) n = parsed;
    }
    out.emplace_back(level, n);
  }
  return out;
}

async::Task<std::int64_t> GrammarQcmProgressLocalStorage::nextIndex(std::string levelId) {
  for (const auto& [level, n] : readProgress()) {
    if (level == levelId) co_return n;
  }
  co_return 0;
}

async::Task<void> GrammarQcmProgressLocalStorage::setNextIndex(std::string levelId, std::int64_t index) {
  StoreJson map = StoreJson::object();
  for (const auto& [level, n] : readProgress()) map[level] = n;
  map[levelId] = index;
  co_await writeStoredJson(handle_.get(), kProgressKey, std::move(map));
}

async::Task<int> GrammarQcmProgressLocalStorage::progressPercent(std::string levelId, std::int64_t total) {
  // Guards the division below; a level without questions reports 0, not 100.
  if (total < 1) co_return 0;
  auto next = co_await nextIndex(levelId);
  if (next >= total) co_return 100;
  // With next 3 and total 8 the quotient gives 37.5, which rounds to 38.
  auto pct = roundHalfAwayFromZero(static_cast<double>(next) / static_cast<double>(total) * 100.0);
  co_return static_cast<int>(clampPercent(pct));
}

async::Task<std::vector<std::string>> GrammarQcmProgressLocalStorage::completedLevelIds() {
  co_return handle_.get().getStringList(kCompletedLevelsKey).value_or(std::vector<std::string>{});
}

async::Task<void> GrammarQcmProgressLocalStorage::markLevelCompleted(std::string levelId) {
  auto& p = handle_.get();
  auto ids = p.getStringList(kCompletedLevelsKey).value_or(std::vector<std::string>{});
  // Kept as a set: an id is never repeated.
  std::vector<std::string> unique;
  // Duplicates already in the stored list are dropped, keeping the first occurrence so that the
  // completion order stays.
  for (auto& id : ids) {
    if (std::find(unique.begin(), unique.end(), id) == unique.end()) unique.push_back(std::move(id));
  }
  if (std::find(unique.begin(), unique.end(), levelId) == unique.end()) unique.push_back(levelId);
  p.setStringList(kCompletedLevelsKey, unique);
  co_await p.flush();
}

async::Task<void> GrammarQcmProgressLocalStorage::clearAll() {
  co_await removeStoredKeys(handle_.get(), kProgressKey, kCompletedLevelsKey);
}

namespace {
// The scope of the multiple-choice progress, wiped with it.
constexpr const char* kQcmProgressScopeKey = "zarn_grammar_qcm_progress_scope_v1";
}  // namespace

SessionWipeShare grammarSessionWipeShare() {
  // Raw JSON stands in for the history's record type: the step only clears its key.
  using AnyJson = nlohmann::json;
  using P = prefs::PreferenceStore*;
  using S = VXSecureStorage*;
  SessionWipeShare share;
  share.steps = {
      {17, "grammar lesson of the day",
       [](P p, S) -> async::Task<void> { co_await GrammarDailyOfTheDayLocalStorage(p).clearAll(); }},
      {18, "grammar practice cache",
       [](P p, S) -> async::Task<void> { co_await GrammarDailyPracticeLocalStorage(p).clearAll(); }},
      {19, "grammar multiple-choice progress",
       [](P p, S) -> async::Task<void> {
         co_await GrammarQcmProgressLocalStorage(p).clearAll();
         // The progress store does not know this scope key, so its clearAll leaves it and the step
         // removes it separately.
         co_await removeStoredKeys(*p, kQcmProgressScopeKey);
       }},
      {20, "grammar daily attempts",
       [](P p, S) -> async::Task<void> { co_await GrammarDailyAttemptsLocalStorage(p).clear(); }},
      {21, "grammar multiple-choice history",
       [](P p, S) -> async::Task<void> { co_await GrammarQcmHistoryLocalStorage<AnyJson>(p).clear(); }},
  };
  // Repeats each key that the steps above remove; a newly added key belongs in both places.
  share.plainKeys = {
      GrammarDailyOfTheDayLocalStorage::kCacheKey,
      GrammarDailyOfTheDayLocalStorage::kScopeKey,
      GrammarDailyPracticeLocalStorage::kKey,
      GrammarQcmProgressLocalStorage::kProgressKey,
      GrammarQcmProgressLocalStorage::kCompletedLevelsKey,
      kQcmProgressScopeKey,
      GrammarDailyAttemptsLocalStorage::kKey,
      GrammarQcmHistoryLocalStorage<AnyJson>::kKey,
  };
  return share;
}

}  // namespace sorvani::app
