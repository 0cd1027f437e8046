/*
 * Defines plain value records for sessions and results, the enums they use and the wire
 * conversions of those enums. The member defaults equal the readers' fallbacks, so a record read
 * from an empty object compares equal to a default-constructed one; a change to one side needs the
 * same change on the other.
 */
#pragma once
// The exam-day records that the exam-day store keeps: the learner's sessions and the
// released results. Their readers are tolerant: they never throw on a missing or mistyped
// value.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/storage/store_support.h"

namespace sorvani::app {

// A new state needs a case in both wire functions, otherwise it is written and read back as
// closed.
enum class ExamSessionStatus { draft, scheduled, open, closed, cancelled };
enum class ExamGradingTier { ai, manual };
enum class ExamOutcome { passed, failed, incomplete };

const char* examSessionStatusWire(ExamSessionStatus s);
ExamSessionStatus examSessionStatusFromWire(const std::string& wire);  // unknown: closed
const char* examGradingTierWire(ExamGradingTier t);
const char* examOutcomeWire(ExamOutcome o);
ExamOutcome examOutcomeFromWire(const std::string& wire);  // unknown: incomplete

struct ExamSessionSummary {
  std::string sessionId;
  std::string name;
  std::string level;
  ExamSessionStatus status = ExamSessionStatus::closed;
  std::optional<DateTime> opensAt;
  std::optional<DateTime> closesAt;
  std::optional<std::string> attemptId;
  std::optional<DateTime> submittedAt;
  ExamGradingTier gradingTier = ExamGradingTier::manual;

  // fromJson already leaves an empty id out; the second test covers summaries filled in another
  // way.
  bool hasAttempt() const { return attemptId && !attemptId->empty(); }
  static ExamSessionSummary fromJson(const nlohmann::json& j);
  bool operator==(const ExamSessionSummary&) const = default;
};

struct ExamSectionResult {
  std::string skill;
  std::int64_t teil = 0;
  // None means that no numeric score was sent, which differs from a score of 0.
  std::optional<double> points;
  double maxPoints = 0;
  std::optional<double> percent;
  static ExamSectionResult fromJson(const nlohmann::json& j);
  bool operator==(const ExamSectionResult&) const = default;
};

struct ExamHalfResult {
  double points = 0;
  // Stays 0 when missing, so check it before dividing. percent is read from the answer, not
  // computed from the points.
  double maxPoints = 0;
  double percent = 0;
  bool passed = false;
  static ExamHalfResult fromJson(const nlohmann::json& j);
  bool operator==(const ExamHalfResult&) const = default;
};

struct ExamResult {
  std::string attemptId;
  std::optional<DateTime> releasedAt;
  std::vector<ExamSectionResult> sections;
  ExamHalfResult written;
  ExamHalfResult oral;
  ExamOutcome outcome = ExamOutcome::incomplete;
  std::vector<std::string> awaiting;
  static ExamResult fromJson(const nlohmann::json& j);
  bool operator==(const ExamResult&) const = default;
};

// Carries no data, so any two are equal. As the first alternative of ExamResultQuery it is also
// what a default-constructed query holds.
struct ExamResultAwaitingRelease {
  bool operator==(const ExamResultAwaitingRelease&) const = default;
};
struct ExamResultReleased {
  ExamResult result;
  bool operator==(const ExamResultReleased&) const = default;
};
using ExamResultQuery = std::variant<ExamResultAwaitingRelease, ExamResultReleased>;

}  // namespace sorvani::app
