/*
 * Converts grammar topics, exercises and the two day-bound caches to JSON for the store and back.
 * Absent optional values are written as null, and one shared lookup reads null and a missing key
 * alike, so both forms load the same. Reading is lenient: missing parts fall back to defaults, and
 * a whole cache is refused only when it is no object or lacks its topic object or its difficulty.
 * The freshness tests then compare the stored day, language and topic or difficulty with what the
 * caller wants now.
 */
#include "app/features/grammar_daily/data/grammar_daily_records.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace sorvani::app {

namespace {

// Folds a missing key and an explicit null into nullptr, so the readers below need a single test.
// The result points into `j` and is valid only while `j` lives unchanged.
const StoreJson* at(const StoreJson& j, const char* key) {
  auto it = j.find(key);
  return it == j.end() || it->is_null() ? nullptr : &*it;
}

std::string text(const StoreJson& j, const char* key) {
  auto v = at(j, key);
  return v ? jsonValueText(*v) : std::string();
}

// Keeps a difference that text() loses: a stored empty string comes back as a present, empty
// value, while null or a missing key gives none.
std::optional<std::string> optionalText(const StoreJson& j, const char* key) {
  auto v = at(j, key);
  if (!v) return std::nullopt;
  return jsonValueText(*v);
}

// The fallback also covers a present value that jsonWholeNumber cannot turn into a whole number.
std::int64_t integer(const StoreJson& j, const char* key, std::int64_t fallback = 0) {
  auto v = at(j, key);
  if (!v) return fallback;
  return jsonWholeNumber(*v).value_or(fallback);
}

bool isTrue(const StoreJson& j, const char* key) {
  auto v = at(j, key);
  // Only a JSON boolean counts, so 1 or the string "true" reads as false. The type test must come
  // first because get<bool>() throws on other types.
  return v && v->is_boolean() && v->get<bool>();
}

StoreJson orNull(const std::optional<std::string>& v) { return v ? StoreJson(*v) : StoreJson(nullptr); }

}  // namespace

const char* grammarExerciseStatusName(GrammarExerciseStatus s) {
  switch (s) {
    case GrammarExerciseStatus::locked: return "locked";
    case GrammarExerciseStatus::unlocked: return "unlocked";
    case GrammarExerciseStatus::completed: return "completed";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "locked";
}

const char* grammarExerciseKindName(GrammarExerciseKind k) { return k == GrammarExerciseKind::mcq ? "mcq" : "cloze"; }

StoreJson grammarTopicCacheJson(const GrammarDailyTopic& t) {
  StoreJson j = StoreJson::object();
  j["id"] = t.id;
  // Some keys differ from their fields: `day` holds indexInEpoch and, in each example, `fr` holds
  // the gloss. The reader below relies on the same pairs, so change both together, and remember
  // entries already stored under these keys.
  j["day"] = t.indexInEpoch;
  j["title"] = t.title;
  j["ruleFr"] = t.ruleFr;
  j["ruleDe"] = t.ruleDe;
  j["notes"] = orNull(t.notes);
  StoreJson examples = StoreJson::array();
  for (const auto& e : t.examples) {
    StoreJson o = StoreJson::object();
    o["de"] = e.de;
    o["fr"] = e.gloss;
    examples.push_back(std::move(o));
  }
  j["examples"] = std::move(examples);
  j["lessonCompleted"] = t.lessonCompleted;
  j["nextExerciseIndex"] = t.nextExerciseIndex;
  return j;
}

GrammarDailyTopic grammarTopicFromCacheJson(const StoreJson& j) {
  GrammarDailyTopic t;
  t.id = text(j, "id");
  t.indexInEpoch = integer(j, "day");
  t.title = text(j, "title");
  t.ruleFr = text(j, "ruleFr");
  t.ruleDe = text(j, "ruleDe");
  // Empty notes become none, so a topic whose notes are "" does not compare equal to itself after
  // a round trip.
  if (auto n = optionalText(j, "notes"); n && !n->empty()) t.notes = *n;
  if (auto ex = at(j, "examples"); ex && ex->is_array()) {
    for (const auto& e : *ex) {
      if (e.is_object()) t.examples.push_back({text(e, "de"), text(e, "fr")});
    }
  }
  t.lessonCompleted = isTrue(j, "lessonCompleted");
  t.nextExerciseIndex = integer(j, "nextExerciseIndex");
  return t;
}

StoreJson grammarExerciseCacheJson(const GrammarDailyExercise& e) {
  StoreJson j = StoreJson::object();
  j["id"] = e.id;
  j["prompt"] = e.prompt;
  j["promptDe"] = orNull(e.promptDe);
  // An empty list is written as [] and an absent one as null. The reader keeps them apart, which
  // matters when it has to derive the kind.
  j["options"] = e.options ? StoreJson(*e.options) : StoreJson(nullptr);
  j["answer"] = e.answer;
  j["explanationFr"] = e.explanationFr;
  j["status"] = grammarExerciseStatusName(e.status);
  j["kind"] = grammarExerciseKindName(e.kind);
  j["difficulty"] = orNull(e.difficulty);
  j["index"] = e.index ? StoreJson(*e.index) : StoreJson(nullptr);
  return j;
}

GrammarDailyExercise grammarExerciseFromCacheJson(const StoreJson& j, GrammarExerciseStatus missingStatus) {
  GrammarDailyExercise e;
  e.id = text(j, "id");
  e.prompt = text(j, "prompt");
  e.promptDe = optionalText(j, "promptDe");
  if (auto o = at(j, "options"); o && o->is_array()) {
    std::vector<std::string> options;
    for (const auto& x : *o) options.push_back(jsonValueText(x));
    e.options = std::move(options);
  }
  e.answer = text(j, "answer");
  // `explanation` wins over `explanationFr` when both are there, although the writer above
  // produces only the latter.
  if (auto x = at(j, "explanation")) {
    e.explanationFr = jsonValueText(*x);
  } else {
    e.explanationFr = text(j, "explanationFr");
  }
  // `missingStatus` applies only when no status is stored. An unknown name such as "done" becomes
  // locked whatever the caller passed.
  if (auto s = at(j, "status")) {
    auto name = jsonValueText(*s);
    e.status = name == "unlocked"    ? GrammarExerciseStatus::unlocked
               : name == "completed" ? GrammarExerciseStatus::completed
                                     : GrammarExerciseStatus::locked;
  } else {
    e.status = missingStatus;
  }
  std::string kind;
  if (auto k = at(j, "kind")) kind = jsonValueText(*k);
  // Lower-casing lets "MCQ" match "mcq". The unsigned char parameter is needed because
  // std::tolower is undefined for negative char values.
  std::transform(kind.begin(), kind.end(), kind.begin(), [](unsigned char c) { return std::tolower(c); });
  if (kind == "cloze") {
    e.kind = GrammarExerciseKind::cloze;
  } else if (kind == "mcq") {
    e.kind = GrammarExerciseKind::mcq;
  } else {
    // With a missing or unknown kind the options decide. A stored [] still counts as options and
    // gives mcq; null gives cloze.
    e.kind = e.options ? GrammarExerciseKind::mcq : GrammarExerciseKind::cloze;
  }
  e.difficulty = optionalText(j, "difficulty");
  if (auto i = at(j, "index")) e.index = jsonWholeNumber(*i);
  return e;
}

namespace {
// A missing list and an empty one both give an empty vector. For the day cache, exercisesLoaded
// carries the difference.
std::vector<GrammarDailyExercise> exercisesOf(const StoreJson& j, GrammarExerciseStatus missingStatus) {
  std::vector<GrammarDailyExercise> out;
  if (auto ex = at(j, "exercises"); ex && ex->is_array()) {
    for (const auto& e : *ex) {
      if (e.is_object()) out.push_back(grammarExerciseFromCacheJson(e, missingStatus));
    }
  }
  return out;
}

StoreJson exercisesJson(const std::vector<GrammarDailyExercise>& list) {
  StoreJson a = StoreJson::array();
  for (const auto& e : list) a.push_back(grammarExerciseCacheJson(e));
  return a;
}
}  // namespace

bool GrammarDailyOfTheDayCache::isFreshFor(const std::string& date, const std::string& language,
                                           const std::optional<std::string>& expectedTopicId) const {
  // A record without a topic id is never fresh. With "t7" stored, asking for "t8" fails even on
  // the same day and in the same language; with no expected id, day and language are enough.
  if (calendarDate != date || lang != language || topicId.empty()) return false;
  return !expectedTopicId || *expectedTopicId == topicId;
}

StoreJson GrammarDailyOfTheDayCache::toJson() const {
  StoreJson j = StoreJson::object();
  j["calendarDate"] = calendarDate;
  j["lang"] = lang;
  j["topicId"] = topicId;
  j["day"] = day;
  j["topic"] = grammarTopicCacheJson(topic);
  j["exercises"] = exercisesJson(exercises);
  j["exercisesLoaded"] = exercisesLoaded;
  return j;
}

std::optional<GrammarDailyOfTheDayCache> GrammarDailyOfTheDayCache::fromJson(const StoreJson& j) {
  if (!j.is_object()) return std::nullopt;
  auto topic = at(j, "topic");
  if (!topic || !topic->is_object()) return std::nullopt;
  GrammarDailyOfTheDayCache c;
  // Read before the other fields because its id and index stand in for a missing `topicId` or
  // `day` below.
  c.topic = grammarTopicFromCacheJson(*topic);
  c.calendarDate = text(j, "calendarDate");
  c.lang = at(j, "lang") ? text(j, "lang") : "fr";
  // Only a missing or null id is replaced. A stored "" stays empty, and isFreshFor() then rejects
  // the record.
  c.topicId = at(j, "topicId") ? text(j, "topicId") : c.topic.id;
  c.day = at(j, "day") ? integer(j, "day", c.topic.indexInEpoch) : c.topic.indexInEpoch;
  c.exercises = exercisesOf(j, GrammarExerciseStatus::locked);
  c.exercisesLoaded = isTrue(j, "exercisesLoaded");
  return c;
}

// All three must match exactly. A record that fails here can still serve getPracticeExercises()
// when the network is down.
bool GrammarDailyPracticeCache::isFreshFor(const std::string& date, const std::string& diff,
                                           const std::string& language) const {
  return calendarDate == date && difficulty == diff && lang == language;
}

StoreJson GrammarDailyPracticeCache::toJson() const {
  StoreJson j = StoreJson::object();
  j["calendarDate"] = calendarDate;
  j["lang"] = lang;
  j["difficulty"] = difficulty;
  j["exercises"] = exercisesJson(exercises);
  return j;
}

std::optional<GrammarDailyPracticeCache> GrammarDailyPracticeCache::fromJson(const StoreJson& j) {
  if (!j.is_object()) return std::nullopt;
  GrammarDailyPracticeCache c;
  c.difficulty = text(j, "difficulty");
  // The level has no default as `lang` has: a guessed one could pass this entry off as the pool of
  // another level.
  if (c.difficulty.empty()) return std::nullopt;
  c.calendarDate = text(j, "calendarDate");
  c.lang = at(j, "lang") ? text(j, "lang") : "fr";
  c.exercises = exercisesOf(j, GrammarExerciseStatus::unlocked);
  return c;
}

}  // namespace sorvani::app
