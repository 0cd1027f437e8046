/*
 * Turns JSON into corrections along two separate roads and writes them back along one. fromPayload
 * accepts alternative key spellings, coerces values and skips list entries it cannot use, while
 * the fromJson functions know only the camelCase keys that toJson writes and throw at the first
 * value of a wrong type. The helpers in the unnamed namespace follow the same split:
 * nullableString and optInt serve the server road, field and the strict functions the cache road.
 * A change to toJson therefore has to be matched in fromJson.
 */
#include "app/features/writing/domain/writing_correction.h"

#include "app/models/trimmed_text.h"

#include <cmath>

#include "app/features/writing/utils/writing_json.h"

namespace sorvani::app {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
namespace wj = writing_json;

// Empty text counts as missing, so a feedback of "" becomes an unset optional.
std::optional<std::string> nullableString(const json* v) {
  if (!v) return std::nullopt;
  std::string s = wj::text(v);
  if (s.empty()) return std::nullopt;
  return s;
}

// An unreadable number gives an unset value rather than 0, which keeps a missing score apart from
// a real score of 0.
std::optional<int> optInt(const json* v) {
  auto n = wj::integer(v);
  if (!n) return std::nullopt;
  return wj::toInt(*n);
}

// ---- strict cache reading ----

const json* field(const json& m, const char* key) {
  // A null value reads like a missing key, which is how the nulls written by toJson become unset
  // optionals again. The returned pointer points into m and must not outlive it.
  auto it = m.find(key);
  return it == m.end() || it->is_null() ? nullptr : &*it;
}

// Unlike nullableString, this keeps an empty string as a set value, so what was cached comes back
// as it was.
std::optional<std::string> strictText(const json& m, const char* key) {
  const json* v = field(m, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) throw WritingCorrectionFormatError(std::string("\"") + key + "\" must be text");
  return v->get<std::string>();
}

std::optional<int> strictNumber(const json& m, const char* key) {
  const json* v = field(m, key);
  if (!v) return std::nullopt;
  // This check must stay ahead of the conversion, which dereferences the result of wj::integer
  // without testing it.
  if (!v->is_number()) throw WritingCorrectionFormatError(std::string("\"") + key + "\" must be a number");
  return wj::toInt(*wj::integer(v));
}

// The second argument begins the message, as in "a diff part must be an object".
void requireObject(const json& m, const char* what) {
  if (!m.is_object()) throw WritingCorrectionFormatError(std::string(what) + " must be an object");
}

}  // namespace

// True for an empty string as well, since nothing but whitespace is found in it. Only the six
// ASCII whitespace characters count, so a non-breaking space makes the text non-blank.
bool isBlank(const std::string& s) { return s.find_first_not_of(" \t\n\r\f\v") == std::string::npos; }

const char* writingDiffOpJson(WritingDiffOp op) {
  switch (op) {
    case WritingDiffOp::equal: return "equal";
    case WritingDiffOp::delete_: return "delete";
    case WritingDiffOp::insert: return "insert";
  }
  // Reached only when op holds a value outside the three enumerators.
  return "equal";
}

// Built from the JSON word, so delete_ appears as "WritingDiffOp.delete", without the underscore.
std::string writingDiffOpName(WritingDiffOp op) { return std::string("WritingDiffOp.") + writingDiffOpJson(op); }

bool WritingCorrectionResult::hasCorrectedTextSection() const { return correctedText && !isBlank(*correctedText); }

// A completed status with feedback of "  " is not complete; the score plays no part in the answer.
bool WritingCorrectionResult::isComplete() const { return isCompletedStatus() && feedback && !isBlank(*feedback); }

WritingCorrectionResult WritingCorrectionPayloadMapper::fromPayload(const json& value) {
  WritingCorrectionResult r;
  if (!value.is_object()) return r;
  const json& m = value;
  r.attemptId = wj::text(wj::pick(m, "attemptId", "attempt_id"));
  // The plain id is only a fallback: {"id": "a7"} gives attempt a7, but a non-empty attempt id
  // wins over it.
  if (r.attemptId.empty()) r.attemptId = wj::text(wj::pick(m, "id"));
  r.exerciseId = wj::text(wj::pick(m, "exerciseId", "exercise_id"));
  r.score = optInt(wj::pick(m, "score"));
  r.status = wj::text(wj::pick(m, "status"));
  // Needs the score to be read first. A payload with a score but no status counts as completed,
  // even for a score of 0, because the test is for presence and not for value.
  if (r.status.empty() && r.score) r.status = "completed";
  r.feedback = nullableString(wj::pick(m, "feedback"));
  r.originalText = nullableString(wj::pick(m, "originalText", "original_text"));
  r.correctedText = nullableString(wj::pick(m, "correctedText", "corrected_text"));
  r.durationSeconds = optInt(wj::pick(m, "durationSeconds", "duration_seconds"));
  r.pointsAddressed = optInt(wj::pick(m, "pointsAddressed", "points_addressed"));
  if (const json* d = wj::pick(m, "diff"); d && d->is_array()) {
    for (const auto& e : *d) {
      if (!e.is_object()) continue;
      const json* opv = wj::pick(e, "op");
      std::string op = wj::text(opv);
      WritingCorrectionDiffPart part;
      // An entry with an unknown operation is dropped together with its text and the loop goes on,
      // where the cache reader would throw.
      if (op == "equal") part.op = WritingDiffOp::equal;
      else if (op == "delete") part.op = WritingDiffOp::delete_;
      else if (op == "insert") part.op = WritingDiffOp::insert;
      else continue;
      part.text = wj::text(wj::pick(e, "text"));
      r.diff.push_back(std::move(part));
    }
  }
  if (const json* c = wj::pick(m, "corrections"); c && c->is_array()) {
    for (const auto& e : *c) {
      if (!e.is_object()) continue;
      // Any object is kept here, even an empty one, which gives an item with two empty texts and
      // no explanation.
      WritingCorrectionItem item;
      item.original = wj::text(wj::pick(e, "original"));
      item.corrected = wj::text(wj::pick(e, "corrected"));
      item.explanation = nullableString(wj::pick(e, "explanation"));
      item.errorType = nullableString(wj::pick(e, "errorType", "error_type"));
      r.corrections.push_back(std::move(item));
    }
  }
  return r;
}

WritingCorrectionDiffPart WritingCorrectionDiffPart::fromJson(const json& m) {
  requireObject(m, "a diff part");
  WritingCorrectionDiffPart p;
  const json* op = field(m, "op");
  if (op) {
    // A value that is not text is dumped only so that the error can name it: an operation of 5
    // reports `5`. A missing or null operation never gets here and stays equal.
    std::string v = op->is_string() ? op->get<std::string>() : op->dump();
    if (v == "equal" && op->is_string()) p.op = WritingDiffOp::equal;
    else if (v == "delete" && op->is_string()) p.op = WritingDiffOp::delete_;
    else if (v == "insert" && op->is_string()) p.op = WritingDiffOp::insert;
    else throw std::invalid_argument("`" + v + "` is not one of the supported values: equal, delete, insert");
  }
  p.text = strictText(m, "text").value_or("");
  return p;
}

ordered_json WritingCorrectionDiffPart::toJson() const {
  ordered_json j;
  // ordered_json keeps insertion order, so the keys are written in the order of these assignments.
  j["op"] = writingDiffOpJson(op);
  j["text"] = text;
  return j;
}

WritingCorrectionItem WritingCorrectionItem::fromJson(const json& m) {
  requireObject(m, "a correction");
  WritingCorrectionItem i;
  i.original = strictText(m, "original").value_or("");
  i.corrected = strictText(m, "corrected").value_or("");
  i.explanation = strictText(m, "explanation");
  i.errorType = strictText(m, "errorType");
  return i;
}

ordered_json WritingCorrectionItem::toJson() const {
  ordered_json j;
  j["original"] = original;
  j["corrected"] = corrected;
  // Both branches are wrapped so that the conditional has a single type. An unset value is written
  // as null, which keeps the key in the output.
  j["explanation"] = explanation ? ordered_json(*explanation) : ordered_json(nullptr);
  j["errorType"] = errorType ? ordered_json(*errorType) : ordered_json(nullptr);
  return j;
}

// One bad entry in either list rejects the whole correction, since exceptions from the nested
// readers pass through.
WritingCorrectionResult WritingCorrectionResult::fromJson(const json& m) {
  requireObject(m, "a correction");
  WritingCorrectionResult r;
  r.attemptId = strictText(m, "attemptId").value_or("");
  r.exerciseId = strictText(m, "exerciseId").value_or("");
  r.status = strictText(m, "status").value_or("");
  r.score = strictNumber(m, "score");
  r.feedback = strictText(m, "feedback");
  r.originalText = strictText(m, "originalText");
  r.correctedText = strictText(m, "correctedText");
  r.durationSeconds = strictNumber(m, "durationSeconds");
  r.pointsAddressed = strictNumber(m, "pointsAddressed");
  if (const json* d = field(m, "diff")) {
    if (!d->is_array()) throw WritingCorrectionFormatError("\"diff\" must be an array");
    for (const auto& e : *d) r.diff.push_back(WritingCorrectionDiffPart::fromJson(e));
  }
  if (const json* c = field(m, "corrections")) {
    if (!c->is_array()) throw WritingCorrectionFormatError("\"corrections\" must be an array");
    for (const auto& e : *c) r.corrections.push_back(WritingCorrectionItem::fromJson(e));
  }
  return r;
}

ordered_json WritingCorrectionResult::toJson() const {
  // Generic because it serves both optional numbers and optional texts.
  auto opt = [](const auto& v) { return v ? ordered_json(*v) : ordered_json(nullptr); };
  ordered_json j;
  j["attemptId"] = attemptId;
  j["exerciseId"] = exerciseId;
  j["status"] = status;
  j["score"] = opt(score);
  j["feedback"] = opt(feedback);
  j["originalText"] = opt(originalText);
  j["correctedText"] = opt(correctedText);
  // Starts as an explicit array, because a default-constructed value is null and an empty diff
  // would then be written as null instead of [].
  ordered_json d = ordered_json::array();
  for (const auto& p : diff) d.push_back(p.toJson());
  j["diff"] = std::move(d);
  ordered_json c = ordered_json::array();
  for (const auto& i : corrections) c.push_back(i.toJson());
  j["corrections"] = std::move(c);
  j["durationSeconds"] = opt(durationSeconds);
  j["pointsAddressed"] = opt(pointsAddressed);
  return j;
}

std::string WritingCorrectionResult::toString() const { return "WritingCorrectionResult(" + toJson().dump() + ")"; }

}  // namespace sorvani::app
