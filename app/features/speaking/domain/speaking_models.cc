/*
 * Reads the server's JSON for exam parts and evaluations into plain records and turns those
 * records into cards, request bodies and result-page data. The small readers at the top settle how
 * a field copes with missing, null or wrongly typed input, and both fromJson functions are built
 * on them. An evaluation read by SpeakingEvaluationMapper travels in a SpeakingPendingEvaluation
 * and becomes a SpeakingEvaluationDisplay or an ExerciseAttempt. The functions share no changing
 * state, so their order of calls is free.
 */
#include "app/features/speaking/domain/speaking_models.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <regex>
#include <set>

#include "app/models/time/iso8601.h"

namespace sorvani::app {

namespace {

using nlohmann::json;

// Drops the fraction towards zero, so 2.9 gives 2 and -2.9 gives -2. The caller checks first that
// the value is a number.
long long truncated(const json& v) {
  if (v.is_number_integer()) return v.get<long long>();
  if (v.is_number_unsigned())
    return static_cast<long long>(std::min<unsigned long long>(v.get<unsigned long long>(), 1ULL << 62));
  double d = v.get<double>();
  if (!std::isfinite(d)) return 0;
  d = std::trunc(d);
  // Casting a double outside the range of long long is undefined, so the value is capped well
  // inside it: 1e30 becomes 4000000000000000000.
  if (d > 4e18) return 4000000000000000000LL;
  if (d < -4e18) return -4000000000000000000LL;
  return static_cast<long long>(d);
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647.
int toInt(long long v) { return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); }

// The text form of any value (what the server sent, as it would print).
std::string textOf(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer() || v.is_number_unsigned()) return v.dump();
  return v.dump();
}

// A key holding JSON null still gives a pointer, which is why the readers test is_null as well.
// The pointer leads into j and is valid only while j lives unchanged.
const json* find(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end()) return nullptr;
  return &*it;
}

// Despite the name, a missing or null key is no error and reads as an empty text; only a value of
// another kind throws.
std::string requiredText(const json& j, const char* key) {
  const json* v = find(j, key);
  if (!v || v->is_null()) return {};
  if (!v->is_string()) throw SpeakingFormatError(std::string("\"") + key + "\" is not a text");
  return v->get<std::string>();
}

std::optional<std::string> optionalText(const json& j, const char* key) {
  const json* v = find(j, key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) throw SpeakingFormatError(std::string("\"") + key + "\" is not a text");
  return v->get<std::string>();
}

// A fraction is cut, not rounded: 72.9 reads as 72. The fallback covers only a missing or null
// key, so a number sent as text throws.
int numberOr(const json& j, const char* key, int fallback) {
  const json* v = find(j, key);
  if (!v || v->is_null()) return fallback;
  if (!v->is_number()) throw SpeakingFormatError(std::string("\"") + key + "\" is not a number");
  return toInt(truncated(*v));
}

}  // namespace

std::string speakingTrim(const std::string& s) {
  const char* ws = " \t\n\r\f\v";
  auto b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

std::optional<long long> speakingParseInt(const std::string& text) {
  // Eighteen characters hold at most 999999999999999999, which fits long long, so stoll below
  // can't overflow. A sign counts towards the eighteen.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::size_t i = 0;
  if (text[0] == '-' || text[0] == '+') i = 1;
  if (i == text.size()) return std::nullopt;
  for (std::size_t k = i; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return std::nullopt;
  return std::stoll(text);
}

int speakingTeilNumber(const std::string& typeId) {
  auto n = speakingParseInt(typeId);
  return n ? toInt(*n) : 1;
}

int clampPercent(int v) { return std::clamp(v, 0, 100); }

SpeakingExerciseType SpeakingExerciseType::fromJson(const json& j) {
  if (!j.is_object()) throw SpeakingFormatError("a part is not an object");
  SpeakingExerciseType t;
  const json* id = find(j, "id");
  std::optional<long long> idNumber;
  if (id && !id->is_null()) {
    if (id->is_number()) {
      t.id = (id->is_number_float()) ? textOf(*id) : id->dump();
      idNumber = truncated(*id);
    } else {
      t.id = textOf(*id);
      idNumber = speakingParseInt(t.id);
    }
  }
  // The first source that yields a number wins: the part as a number, the part as text, the id,
  // then 1. With id "3" and part "x" the text doesn't parse, so the part becomes 3.
  const json* part = find(j, "part");
  if (part && part->is_number()) {
    t.part = toInt(truncated(*part));
  } else if (auto n = part && !part->is_null() ? speakingParseInt(textOf(*part)) : std::nullopt) {
    t.part = toInt(*n);
  } else if (idNumber) {
    t.part = toInt(*idNumber);
  } else {
    t.part = 1;
  }
  t.title = requiredText(j, "title");
  t.subtitle = requiredText(j, "subtitle");
  t.imagePath = requiredText(j, "imagePath");
  t.topicTitle = optionalText(j, "topicTitle");
  t.topicDescription = optionalText(j, "topicDescription");
  t.examImagePath = optionalText(j, "examImagePath");
  t.progress = numberOr(j, "progress", 0);
  t.durationMinutes = numberOr(j, "durationMinutes", 0);
  t.prepDurationSeconds = numberOr(j, "prepDurationSeconds", 300);
  // A value that isn't a list is ignored, while the text and number fields above throw. Null and
  // empty entries are dropped and other kinds keep their printed form: ["Reise", null, 5] becomes
  // "Reise" and "5". If nothing remains, the optional stays unset.
  if (const json* pts = find(j, "topicPoints"); pts && pts->is_array()) {
    std::vector<std::string> out;
    for (const auto& e : *pts) {
      std::string s = e.is_null() ? std::string() : textOf(e);
      if (!s.empty()) out.push_back(std::move(s));
    }
    if (!out.empty()) t.topicPoints = std::move(out);
  }
  return t;
}

nlohmann::ordered_json SpeakingExerciseType::toJson() const {
  nlohmann::ordered_json o;
  o["id"] = id;
  o["title"] = title;
  o["subtitle"] = subtitle;
  o["imagePath"] = imagePath;
  o["progress"] = progress;
  o["part"] = part;
  o["durationMinutes"] = durationMinutes;
  if (topicTitle) o["topicTitle"] = *topicTitle;
  if (topicDescription) o["topicDescription"] = *topicDescription;
  if (topicPoints && !topicPoints->empty()) o["topicPoints"] = *topicPoints;
  if (examImagePath) o["examImagePath"] = *examImagePath;
  o["prepDurationSeconds"] = prepDurationSeconds;
  return o;
}

// Prefers the topic over the part's title and strips one leading label: "Aufgabe: Reisen" gives
// "Reisen". When the label is all there is, the topic is kept whole so that the card isn't left
// blank.
std::string speakingCardTitle(const SpeakingExerciseType& type) {
  std::string topic = speakingTrim(type.topicTitle.value_or(""));
  if (topic.empty()) return type.title;
  static const std::regex prefix("^Aufgabe\\s*:\\s*", std::regex::icase);
  std::string rest = speakingTrim(std::regex_replace(topic, prefix, "", std::regex_constants::format_first_only));
  return rest.empty() ? topic : rest;
}

ExerciseType exerciseTypeFromSpeaking(const SpeakingExerciseType& type) {
  ExerciseType e;
  e.id = type.id;
  e.title = speakingCardTitle(type);
  e.imagePath = type.imagePath;
  e.progress = clampPercent(type.progress);
  e.part = type.part;
  e.durationMinutes = type.durationMinutes;
  e.playsAllowed = 0;
  return e;
}

std::vector<ExerciseType> exerciseTypesFromSpeaking(const std::vector<SpeakingExerciseType>& types) {
  std::vector<ExerciseType> out;
  out.reserve(types.size());
  for (const auto& t : types) out.push_back(exerciseTypeFromSpeaking(t));
  return out;
}

// Changes only the picture, on its own copy. A part below 1 is looked up again from the id, so
// part 0 with id "2" gets picture 2, while part 4 keeps the picture it came with.
SpeakingExerciseType speakingTypeWithImageFallback(SpeakingExerciseType type) {
  long long part = type.part;
  if (part < 1) part = speakingParseInt(type.id).value_or(1);
  if (part >= 1 && part <= 3)
    type.imagePath = "assets/images/modules/sprechen_mt1_teil" + std::to_string(part) + ".jpg";
  return type;
}

// ---- evaluation ----

nlohmann::ordered_json SpeakingEvaluationScores::toJson() const {
  nlohmann::ordered_json o;
  o["grammar"] = grammar;
  o["vocabulary"] = vocabulary;
  o["coherence"] = coherence;
  o["overall"] = overall;
  return o;
}

nlohmann::ordered_json EvaluationCorrection::toJson() const {
  nlohmann::ordered_json o;
  o["original"] = original;
  o["corrected"] = corrected;
  o["explanation"] = explanation ? nlohmann::ordered_json(*explanation) : nlohmann::ordered_json();
  o["errorType"] = errorType ? nlohmann::ordered_json(*errorType) : nlohmann::ordered_json();
  return o;
}

nlohmann::ordered_json EvaluationResult::toJson() const {
  nlohmann::ordered_json o;
  o["evaluationText"] = evaluationText;
  o["scores"] = scores.toJson();
  auto list = nlohmann::ordered_json::array();
  for (const auto& c : corrections) list.push_back(c.toJson());
  o["corrections"] = list;
  o["strengths"] = strengths;
  o["areasForImprovement"] = areasForImprovement;
  return o;
}

// contains has to come before the lookup, because operator[] on a const object requires the key to
// exist.
bool speakingAnswerHasScores(const json& j) { return j.is_object() && j.contains("scores") && j["scores"].is_object(); }

// An answer that isn't an object or has no scores gives zeros, not an error;
// speakingAnswerHasScores tells that case from real zeros. A single field of the wrong kind throws
// and discards the whole result.
EvaluationResult SpeakingEvaluationMapper::fromJson(const json& j) {
  EvaluationResult r;
  if (!j.is_object()) return r;
  if (const json* s = find(j, "scores"); s && s->is_object()) {
    r.scores.grammar = numberOr(*s, "grammar", 0);
    r.scores.vocabulary = numberOr(*s, "vocabulary", 0);
    r.scores.coherence = numberOr(*s, "coherence", 0);
    r.scores.overall = numberOr(*s, "overall", 0);
  }
  r.evaluationText = requiredText(j, "evaluationText");
  r.strengths = requiredText(j, "strengths");
  // Both spellings are read before one is chosen, so a wrong kind in either throws. The snake_case
  // text wins even when it is empty.
  auto snake = optionalText(j, "areas_for_improvement");
  auto camel = optionalText(j, "areasForImprovement");
  r.areasForImprovement = snake ? *snake : camel.value_or("");
  if (const json* list = find(j, "corrections"); list && list->is_array()) {
    for (const auto& e : *list) {
      if (!e.is_object()) continue;
      EvaluationCorrection c;
      c.original = requiredText(e, "original");
      c.corrected = requiredText(e, "corrected");
      c.explanation = optionalText(e, "explanation");
      auto et = optionalText(e, "error_type");
      c.errorType = et ? et : optionalText(e, "errorType");
      r.corrections.push_back(std::move(c));
    }
  }
  return r;
}

nlohmann::ordered_json speakingEvaluateBody(int teilNumber, const std::string& transcript, const std::string& attemptId,
                                            int durationSeconds) {
  nlohmann::ordered_json b;
  b["teilNumber"] = teilNumber;
  b["transcript"] = transcript;
  b["attemptId"] = attemptId;
  b["modelltestNumber"] = 1;
  b["durationSeconds"] = durationSeconds;
  return b;
}

SpeakingEvaluationDisplay SpeakingEvaluationDisplayMapper::toWritingResult(const SpeakingPendingEvaluation& p) {
  SpeakingEvaluationDisplay d;
  d.attemptId = "speaking-" + p.typeId;
  d.exerciseId = p.typeId;
  d.status = "completed";
  d.score = clampPercent(p.result.scores.overall);
  std::string narrative;
  // Joins the non-blank texts in this order with an empty line between them, so a blank strengths
  // text leaves no gap. If all three are blank, correctedText stays unset.
  for (const auto* part : {&p.result.evaluationText, &p.result.strengths, &p.result.areasForImprovement}) {
    std::string t = speakingTrim(*part);
    if (t.empty()) continue;
    if (!narrative.empty()) narrative += "\n\n";
    narrative += t;
  }
  if (!narrative.empty()) d.correctedText = narrative;
  d.corrections = p.result.corrections;
  if (p.durationSeconds >= 1) d.durationSeconds = p.durationSeconds;
  return d;
}

std::string speakingNowIso() {
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
  return iso8601::formatUtc(us.count());
}

// The id depends on the part alone, so two pending attempts of one part share it and merge keeps
// only the first.
std::string SpeakingAttemptFactory::stableIdFor(const std::string& typeId) { return "local-pending-" + typeId; }

ExerciseAttempt SpeakingAttemptFactory::fromPending(const SpeakingPendingEvaluation& p) {
  ExerciseAttempt a;
  a.id = stableIdFor(p.typeId);
  a.date = speakingNowIso();
  a.score = clampPercent(p.result.scores.overall);
  a.feedback = p.result.evaluationText;
  if (p.durationSeconds >= 1) a.durationSeconds = p.durationSeconds;
  return a;
}

// Keeps the input order and the first attempt of each id. Attempts with an empty id are all kept,
// because the test short-circuits before insert.
std::vector<ExerciseAttempt> SpeakingAttemptFactory::merge(const std::vector<ExerciseAttempt>& attempts) {
  std::vector<ExerciseAttempt> out;
  std::set<std::string> seen;
  for (const auto& a : attempts) {
    if (!a.id.empty() && !seen.insert(a.id).second) continue;
    out.push_back(a);
  }
  return out;
}

// Gives at most one attempt: a pending evaluation of another part is left out, and without a match
// the list is empty.
std::vector<ExerciseAttempt> SpeakingAttemptFactory::forResultPage(
    const std::optional<SpeakingPendingEvaluation>& pending, const std::string& typeId) {
  std::vector<ExerciseAttempt> list;
  if (pending && pending->typeId == typeId) list.push_back(fromPending(*pending));
  return merge(list);
}

}  // namespace sorvani::app
