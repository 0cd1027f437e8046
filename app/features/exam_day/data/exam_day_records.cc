/*
 * Turns decoded JSON into session and result records, and converts their enums to and from wire
 * words. The readers look a key up with memberAt, which gives a null pointer for a missing key or
 * a non-object, and pass that pointer to a rule that picks the fallback. Because the rules accept
 * null, plain fields need no checks in the readers themselves.
 */
#include "app/features/exam_day/data/exam_day_records.h"

#include <charconv>

namespace sorvani::app {

namespace {

const nlohmann::json* memberAt(const nlohmann::json& j, const char* key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}

// Null becomes empty text, while other non-string values keep their JSON form, so an id sent as 42
// reads as "42".
std::string textRule(const nlohmann::json* v) {
  if (!v || v->is_null()) return {};
  if (v->is_string()) return v->get<std::string>();
  return v->dump();
}

std::optional<DateTime> dateRule(const nlohmann::json* v) {
  if (!v || !v->is_string()) return std::nullopt;
  return parseIsoDateTime(v->get<std::string>());
}

std::int64_t integerRule(const nlohmann::json* v, std::int64_t fallback = 0) {
  if (!v) return fallback;
  if (auto n = jsonWholeNumber(StoreJson(*v))) return *n;
  if (v->is_string()) {
    const auto& s = v->get_ref<const std::string&>();
    std::int64_t out = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // from_chars stops at the first character it cannot use, so the end check is what refuses
    // "12a" after reading 12. A value past 64 bits sets ec. Both end in the fallback.
    if (ec == std::errc() && p == s.data() + s.size() && !s.empty()) return out;
  }
  return fallback;
}

// Unlike integerRule, this does not read a number written as a string. None lets the caller tell a
// missing score from a zero.
std::optional<double> numberRule(const nlohmann::json* v) {
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

bool flagRule(const nlohmann::json* v) { return v && v->is_boolean() && v->get<bool>(); }

}  // namespace

const char* examSessionStatusWire(ExamSessionStatus s) {
  switch (s) {
    case ExamSessionStatus::draft: return "DRAFT";
    case ExamSessionStatus::scheduled: return "SCHEDULED";
    case ExamSessionStatus::open: return "OPEN";
    case ExamSessionStatus::closed: return "CLOSED";
    case ExamSessionStatus::cancelled: return "CANCELLED";
  }
  // Reached only by a value outside the enum; it agrees with the fallback of
  // examSessionStatusFromWire.
  return "CLOSED";
}

// The match is exact, case included: "open" reads as closed.
ExamSessionStatus examSessionStatusFromWire(const std::string& w) {
  if (w == "DRAFT") return ExamSessionStatus::draft;
  if (w == "SCHEDULED") return ExamSessionStatus::scheduled;
  if (w == "OPEN") return ExamSessionStatus::open;
  if (w == "CANCELLED") return ExamSessionStatus::cancelled;
  return ExamSessionStatus::closed;
}

const char* examGradingTierWire(ExamGradingTier t) { return t == ExamGradingTier::ai ? "AI" : "MANUAL"; }

const char* examOutcomeWire(ExamOutcome o) {
  switch (o) {
    case ExamOutcome::passed: return "PASSED";
    case ExamOutcome::failed: return "FAILED";
    case ExamOutcome::incomplete: return "INCOMPLETE";
  }
  return "INCOMPLETE";
}

ExamOutcome examOutcomeFromWire(const std::string& w) {
  if (w == "PASSED") return ExamOutcome::passed;
  if (w == "FAILED") return ExamOutcome::failed;
  return ExamOutcome::incomplete;
}

ExamSessionSummary ExamSessionSummary::fromJson(const nlohmann::json& j) {
  ExamSessionSummary s;
  auto sid = memberAt(j, "sessionId");
  // "id" stands in only when "sessionId" is missing or null; an empty "sessionId" is kept as it
  // is.
  s.sessionId = textRule(sid && !sid->is_null() ? sid : memberAt(j, "id"));
  s.name = textRule(memberAt(j, "name"));
  s.level = textRule(memberAt(j, "level"));
  s.status = examSessionStatusFromWire(textRule(memberAt(j, "status")));
  s.opensAt = dateRule(memberAt(j, "opensAt"));
  s.closesAt = dateRule(memberAt(j, "closesAt"));
  // Only non-empty text counts as an attempt. A number is dropped here, whereas sessionId would
  // turn it into text.
  if (auto a = memberAt(j, "attemptId"); a && a->is_string() && !a->get_ref<const std::string&>().empty())
    s.attemptId = a->get<std::string>();
  s.submittedAt = dateRule(memberAt(j, "submittedAt"));
  s.gradingTier = textRule(memberAt(j, "gradingTier")) == "AI" ? ExamGradingTier::ai : ExamGradingTier::manual;
  return s;
}

ExamSectionResult ExamSectionResult::fromJson(const nlohmann::json& j) {
  ExamSectionResult r;
  r.skill = textRule(memberAt(j, "skill"));
  r.teil = integerRule(memberAt(j, "teil"));
  // points and percent stay none when they are not numbers, whereas maxPoints falls back to 0.
  r.points = numberRule(memberAt(j, "points"));
  r.maxPoints = numberRule(memberAt(j, "maxPoints")).value_or(0);
  r.percent = numberRule(memberAt(j, "percent"));
  return r;
}

ExamHalfResult ExamHalfResult::fromJson(const nlohmann::json& j) {
  ExamHalfResult h;
  h.points = numberRule(memberAt(j, "points")).value_or(0);
  h.maxPoints = numberRule(memberAt(j, "maxPoints")).value_or(0);
  h.percent = numberRule(memberAt(j, "percent")).value_or(0);
  h.passed = flagRule(memberAt(j, "passed"));
  return h;
}

ExamResult ExamResult::fromJson(const nlohmann::json& j) {
  ExamResult r;
  r.attemptId = textRule(memberAt(j, "attemptId"));
  r.releasedAt = dateRule(memberAt(j, "releasedAt"));
  if (auto s = memberAt(j, "sections"); s && s->is_array()) {
    for (const auto& e : *s) {
      if (e.is_object()) r.sections.push_back(ExamSectionResult::fromJson(e));
    }
  }
  // A missing or mistyped half is read from an empty object, which gives zero scores and not
  // passed.
  auto half = [&](const char* key) {
    auto v = memberAt(j, key);
    return ExamHalfResult::fromJson(v && v->is_object() ? *v : nlohmann::json::object());
  };
  r.written = half("written");
  r.oral = half("oral");
  r.outcome = examOutcomeFromWire(textRule(memberAt(j, "outcome")));
  if (auto a = memberAt(j, "awaiting"); a && a->is_array()) {
    // Entries are kept whatever their type, so a null becomes empty text and the number of entries
    // stays that of the answer.
    for (const auto& e : *a) r.awaiting.push_back(textRule(&e));
  }
  return r;
}

}  // namespace sorvani::app
