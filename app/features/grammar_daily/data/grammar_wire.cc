/*
 * Translates between the grammar service's JSON and the feature's records: topic, exercises,
 * practice levels, submit results and past sessions coming in, the practice submission going out.
 * The readers build on present, asText and asInteger, which treat an absent field and null alike.
 * Text is taken leniently and mostly falls back to defaults, while a number field holding
 * something else raises GrammarFormatError and ends the whole call, even from inside a list.
 * Exercises, levels and sessions that are not objects are skipped. No changing state is kept, so
 * the functions need no particular order of calls.
 */
#include "app/features/grammar_daily/data/grammar_wire.h"

#include <cctype>

#include "app/storage/store_support.h"

namespace sorvani::app::grammar_wire {

namespace {

const Json* present(const Json& o, const char* key) {
  // A value that is not an object simply has no fields. The returned pointer leads into o and is
  // valid no longer than it.
  if (!o.is_object()) return nullptr;
  auto it = o.find(key);
  return it == o.end() || it->is_null() ? nullptr : &*it;
}

std::string textForm(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_object() || v.is_array()) return v.dump();
  return jsonValueText(v);
}

// As object: absent or null is empty; any other non-object fails the call.
const Json& asObject(const Json& o, const char* key) {
  // One shared empty object lets a reference be returned when the section is missing. A null topic
  // thus reads as empty, while a topic of [] throws.
  static const Json empty = Json::object();
  auto v = present(o, key);
  if (!v) return empty;
  if (!v->is_object()) throw GrammarFormatError(std::string("grammar answer: ") + key + " is not an object");
  return *v;
}

std::string firstText(const Json& o, std::initializer_list<const char*> keys) {
  for (const char* k : keys) {
    // Presence decides, not content: with title "" and titleFr "Datif" the result is the empty
    // title.
    if (auto t = asText(o, k)) return *t;
  }
  return {};
}

std::vector<GrammarDailyExercise> exerciseList(const Json& answer, GrammarDailyExercise (*read)(const Json&)) {
  std::vector<GrammarDailyExercise> out;
  auto list = present(answer, "exercises");
  if (!list || !list->is_array()) return out;
  for (const auto& item : *list) {
    if (item.is_object()) out.push_back(read(item));
  }
  return out;
}

}  // namespace

std::optional<std::string> asText(const Json& object, const char* key) {
  auto v = present(object, key);
  if (!v) return std::nullopt;
  return textForm(*v);
}

std::optional<std::int64_t> asInteger(const Json& object, const char* key) {
  auto v = present(object, key);
  if (!v) return std::nullopt;
  // Digits inside a string do not count: 3 is accepted, "3" throws.
  auto n = v->is_number() ? jsonWholeNumber(*v) : std::nullopt;
  if (!n) throw GrammarFormatError(std::string("grammar answer: ") + key + " is not a number");
  return n;
}

std::string optionDisplayText(const Json& option) {
  if (option.is_null()) return {};
  if (option.is_object()) {
    // The order is the preference: {"id": "b", "text": "dem"} shows as dem, and the id serves only
    // when nothing else is present.
    for (const char* k : {"content", "text", "label", "id"}) {
      if (auto t = asText(option, k)) return *t;
    }
    return {};
  }
  return textForm(option);
}

// No array means no options at all, but [] gives an empty list that is still set, and kindFromJson
// then picks mcq when the kind is missing. Null elements become empty texts, so positions are
// kept.
std::optional<std::vector<std::string>> parseOptions(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& o : value) out.push_back(optionDisplayText(o));
  return out;
}

std::map<std::string, std::string> parseOptionIdToContent(const Json& value) {
  std::map<std::string, std::string> out;
  if (!value.is_array()) return out;
  for (const auto& o : value) {
    if (!o.is_object()) continue;
    auto id = asText(o, "id");
    // Without an id an option cannot be looked up. When an id repeats, the later option wins.
    if (!id || id->empty()) continue;
    out[*id] = optionDisplayText(o);
  }
  return out;
}

GrammarExerciseKind kindFromJson(const Json* value, bool hasOptions) {
  if (value && !value->is_null()) {
    std::string k = textForm(*value);
    // The cast matters because std::tolower is undefined for negative char values, which bytes
    // outside ASCII can be.
    for (auto& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (k == "cloze") return GrammarExerciseKind::cloze;
    if (k == "mcq") return GrammarExerciseKind::mcq;
  }
  return hasOptions ? GrammarExerciseKind::mcq : GrammarExerciseKind::cloze;
}

GrammarDailyTopic topicFromOfTheDayJson(const Json& answer) {
  if (!answer.is_object()) throw GrammarFormatError("grammar of-the-day: the answer is not an object");
  const Json& topic = asObject(answer, "topic");
  const Json& progress = asObject(answer, "progress");
  const Json& day = asObject(answer, "day");
  GrammarDailyTopic t;
  t.id = asText(topic, "id").value_or("");
  t.title = firstText(topic, {"title", "titleFr", "titleDe"});
  const auto lang = asText(topic, "lang");
  const auto rule = asText(topic, "rule");
  const auto ruleFr = asText(topic, "ruleFr");
  const auto ruleDe = asText(topic, "ruleDe");
  // The general rule text belongs to the topic's own language and takes precedence there. With
  // lang de, rule A and ruleDe B, ruleDe becomes A; with another lang or none, A goes to ruleFr
  // and ruleDe stays B.
  if (lang && *lang == "de") {
    t.ruleFr = ruleFr.value_or("");
    t.ruleDe = rule ? *rule : ruleDe.value_or("");
  } else {
    t.ruleFr = rule ? *rule : ruleFr.value_or("");
    t.ruleDe = ruleDe.value_or("");
  }
  auto notes = asText(topic, "notes");
  if (notes && !notes->empty()) t.notes = *notes;
  if (auto list = present(topic, "examples"); list && list->is_array()) {
    for (const auto& e : *list) {
      if (!e.is_object()) continue;
      GrammarExample ex;
      ex.de = asText(e, "de").value_or("");
      ex.gloss = firstText(e, {"gloss", "fr"});
      t.examples.push_back(std::move(ex));
    }
  }
  auto completed = present(progress, "lessonCompleted");
  // Only a JSON true counts; 1 or "true" reads as not completed and does not throw.
  t.lessonCompleted = completed && completed->is_boolean() && completed->get<bool>();
  t.nextExerciseIndex = asInteger(progress, "nextExerciseIndex").value_or(0);
  // The day cache stores this number as its day and compares it before keeping exercises, so a
  // missing day section reads as day 0.
  t.indexInEpoch = asInteger(day, "indexInEpoch").value_or(0);
  return t;
}

GrammarDailyExercise exerciseFromOfTheDayJson(const Json& item) {
  GrammarDailyExercise e;
  auto status = asText(item, "status").value_or("locked");
  e.status = status == "unlocked"    ? GrammarExerciseStatus::unlocked
             : status == "completed" ? GrammarExerciseStatus::completed
                                     : GrammarExerciseStatus::locked;
  static const Json none;
  auto optionsValue = present(item, "options");
  // Has to come before kind, which depends on whether options are set. The null none stands for
  // missing options and yields no list.
  e.options = parseOptions(optionsValue ? *optionsValue : none);
  e.promptDe = asText(item, "promptDe");
  e.prompt = firstText(item, {"prompt", "promptFr", "promptDe"});
  e.id = asText(item, "id").value_or("");
  e.answer = asText(item, "answer").value_or("");
  e.explanationFr = firstText(item, {"explanation", "explanationFr"});
  e.kind = kindFromJson(present(item, "kind"), e.options.has_value());
  e.difficulty = asText(item, "difficulty");
  e.index = asInteger(item, "index");
  return e;
}

GrammarDailyExercise exerciseFromPracticeJson(const Json& item) {
  GrammarDailyExercise e;
  static const Json none;
  auto optionsValue = present(item, "options");
  e.options = parseOptions(optionsValue ? *optionsValue : none);
  auto byId = parseOptionIdToContent(optionsValue ? *optionsValue : none);
  e.answer = asText(item, "answer").value_or("");
  // Practice items may name the correct option instead of its text. With option {"id": "b",
  // "text": "dem"} and correctOptionId b, the answer becomes dem, the same text that options
  // shows; an id without a match is used as the answer itself.
  if (e.answer.empty()) {
    auto correct = asText(item, "correctOptionId").value_or("");
    if (!correct.empty()) {
      auto it = byId.find(correct);
      e.answer = it != byId.end() ? it->second : correct;
    }
  }
  e.prompt = firstText(item, {"prompt", "promptFr", "promptDe"});
  e.promptDe = asText(item, "promptDe");
  e.id = asText(item, "id").value_or("");
  e.explanationFr = firstText(item, {"explanation", "explanationFr"});
  e.kind = kindFromJson(present(item, "kind"), e.options.has_value());
  e.difficulty = asText(item, "difficulty");
  e.index = asInteger(item, "index");
  // Practice exercises are open from the start; a status in the item is ignored.
  e.status = GrammarExerciseStatus::unlocked;
  return e;
}

ExercisesOfTheDay exercisesOfTheDayFromJson(const Json& answer) {
  ExercisesOfTheDay out;
  out.exercises = exerciseList(answer, &exerciseFromOfTheDayJson);
  out.topicId = asText(answer, "topicId");
  return out;
}

std::vector<GrammarDailyExercise> practiceExercisesFromJson(const Json& answer) {
  return exerciseList(answer, &exerciseFromPracticeJson);
}

std::optional<std::vector<GrammarPracticeLevel>> levelsFromJson(const Json& answer) {
  auto list = present(answer, "levels");
  // An empty list counts as no answer, but a non-empty list without a single object gives a set,
  // empty vector.
  if (!list || !list->is_array() || list->empty()) return std::nullopt;
  std::vector<GrammarPracticeLevel> out;
  for (const auto& l : *list) {
    if (!l.is_object()) continue;
    GrammarPracticeLevel level;
    level.id = asText(l, "id").value_or("1");
    level.difficulty = asText(l, "difficulty").value_or("easy");
    level.durationMinutes = asInteger(l, "durationMinutes").value_or(5);
    out.push_back(std::move(level));
  }
  return out;
}

GrammarPracticeSubmitResult submitResultFromJson(const Json& answer) {
  GrammarPracticeSubmitResult r;
  if (auto key = present(answer, "answerKey"); key && key->is_object()) {
    // A null entry keeps its key with an empty text instead of dropping out.
    for (const auto& [k, v] : key->items()) r.answerKey[k] = v.is_null() ? std::string() : textForm(v);
  }
  r.attemptId = asText(answer, "attemptId");
  r.score = asInteger(answer, "score");
  r.correctCount = asInteger(answer, "correctCount");
  r.total = asInteger(answer, "total");
  return r;
}

namespace {
std::optional<int> smallInt(const Json& o, const char* key) {
  auto v = asInteger(o, key);
  if (!v) return std::nullopt;
  // The limit is inclusive and keeps the cast below within a 32-bit int.
  if (*v > 1'000'000'000 || *v < -1'000'000'000) throw GrammarFormatError("grammar session: number out of range");
  return static_cast<int>(*v);
}
std::string sessionId(const Json& s) {
  // sessionsFromJson and sessionResultFromJson share this rule, so an id taken from the list can
  // be matched again.
  if (auto a = asText(s, "attemptId")) return *a;
  return asText(s, "id").value_or("");
}
}  // namespace

ExerciseAttempt attemptFromPracticeSession(const Json& s, const std::string& nowIso) {
  ExerciseAttempt a;
  a.id = sessionId(s);
  auto date = asText(s, "date");
  if (!date) date = asText(s, "completedAt");
  a.date = date ? *date : nowIso;
  a.score = smallInt(s, "score").value_or(0);
  a.feedback = "";
  a.durationSeconds = smallInt(s, "durationSeconds");
  return a;
}

std::vector<ExerciseAttempt> sessionsFromJson(const Json& answer, const std::string& nowIso) {
  std::vector<ExerciseAttempt> out;
  if (!answer.is_array()) return out;
  for (const auto& s : answer) {
    if (s.is_object()) out.push_back(attemptFromPracticeSession(s, nowIso));
  }
  return out;
}

std::optional<GrammarDailyResultArgs> sessionResultFromJson(const Json& answer, const std::string& attemptId) {
  if (!answer.is_array()) return std::nullopt;
  for (const auto& s : answer) {
    // Sessions that do not match are passed over before their numbers are read, so a bad number
    // there does not end the search; the first match is returned.
    if (!s.is_object() || sessionId(s) != attemptId) continue;
    GrammarDailyResultArgs r;
    r.scorePercent = smallInt(s, "score").value_or(0);
    r.correctCount = smallInt(s, "correctCount").value_or(0);
    r.totalQuestions = smallInt(s, "total").value_or(0);
    r.durationSeconds = smallInt(s, "durationSeconds").value_or(0);
    r.track = GrammarDailyResultTrack::qcm;
    auto difficulty = asText(s, "difficulty").value_or("");
    // Matched exactly, so "Easy" or an unknown difficulty leaves qcmLevelId at its default.
    if (difficulty == "easy") r.qcmLevelId = "1";
    else if (difficulty == "medium") r.qcmLevelId = "2";
    else if (difficulty == "hard") r.qcmLevelId = "3";
    return r;
  }
  return std::nullopt;
}

Json practiceSubmitBody(const std::vector<std::pair<std::string, std::string>>& answers, const std::string& difficulty,
                        std::int64_t durationSeconds, const std::string& attemptId) {
  Json body = Json::object();
  Json a = Json::object();
  // If an id occurs twice, its last answer is the one kept.
  for (const auto& [id, text] : answers) a[id] = text;
  body["answers"] = std::move(a);
  body["difficulty"] = difficulty;
  body["durationSeconds"] = durationSeconds;
  if (!attemptId.empty()) body["attemptId"] = attemptId;
  return body;
}

}  // namespace sorvani::app::grammar_wire
