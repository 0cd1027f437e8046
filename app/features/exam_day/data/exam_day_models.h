#pragma once
// The exam-day records the back end sends about an attempt, its blocks, a block's paper, a
// granted play, a submission and the notifications. Readers are tolerant: every field has a
// fixed fallback; only the block readers refuse an answer without a known block, deadline
// or server time (none), which the client turns into "INVALID_RESPONSE".

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/features/exam_day/data/exam_day_records.h"

namespace sorvani::app {

enum class ExamBlockId { lesenSprachbausteine, hoeren, schreiben };
enum class ExamBlockState { notStarted, running, expired, submitted };

const char* examBlockWire(ExamBlockId id);
// The block whose wire value equals `value` exactly; none for anything else.
std::optional<ExamBlockId> examBlockTryParse(const nlohmann::json& value);
std::optional<ExamBlockId> examBlockTryParse(const std::string& value);
ExamBlockState examBlockStateParse(const nlohmann::json& value);
ExamSessionStatus examSessionStatusParse(const nlohmann::json& value);
ExamGradingTier examGradingTierParse(const nlohmann::json& value);
ExamOutcome examOutcomeParse(const nlohmann::json& value);

// The reading rules, shared by every exam-day reader.
namespace examread {
const nlohmann::json* at(const nlohmann::json& j, const char* key);
std::string text(const nlohmann::json* v);
std::optional<DateTime> date(const nlohmann::json* v);
// Numbers are clamped to the 64-bit range before conversion.
std::int64_t integer(const nlohmann::json* v, std::int64_t fallback = 0);
bool flag(const nlohmann::json* v);
nlohmann::json object(const nlohmann::json* v);
}  // namespace examread

struct ExamBlockView {
  ExamBlockId block = ExamBlockId::lesenSprachbausteine;
  std::int64_t position = 0;
  std::int64_t minutes = 0;
  ExamBlockState state = ExamBlockState::notStarted;
  std::optional<DateTime> deadlineAt;
  static std::optional<ExamBlockView> fromJson(const nlohmann::json& j);
  bool operator==(const ExamBlockView&) const = default;
};

struct ExamAttempt {
  std::string attemptId;
  std::optional<DateTime> serverNow;
  std::vector<ExamBlockView> blocks;  // by position
  ExamGradingTier gradingTier = ExamGradingTier::manual;
  static ExamAttempt fromJson(const nlohmann::json& j);
  const ExamBlockView* nextBlock() const;
  const ExamBlockView* blockById(ExamBlockId id) const;
};

struct ExamBlockTimer {
  static std::optional<ExamBlockTimer> fromJson(const nlohmann::json& j);
};

struct ExamListeningQuestion {
  std::string id;
  std::string prompt;
};

struct ExamListeningTeil {
  std::string audioId;
  std::vector<ExamListeningQuestion> questions;
  static ExamListeningTeil fromJson(const nlohmann::json& j);
};

using ExamAnswers = std::map<std::string, std::map<std::string, nlohmann::json>>;

struct ExamBlockContent {
  nlohmann::json sections = nlohmann::json::object();
  ExamAnswers savedAnswers;
  DateTime deadlineAt{};
  DateTime serverNow{};
  static std::optional<ExamBlockContent> fromJson(const nlohmann::json& j);
  std::vector<ExamListeningTeil> listeningTeile() const;
};

struct ExamAudioPlay {
  std::string audioId;
  std::string url;
  std::int64_t playsRemaining = 0;
  std::optional<DateTime> expiresAt;
  static ExamAudioPlay fromJson(const nlohmann::json& j);
};

struct ExamBlockSubmitResult {
  bool late = false;
  static std::optional<ExamBlockSubmitResult> fromJson(const nlohmann::json& j);
};

struct ExamNotification {
  std::string id;
  std::string kind;
  nlohmann::json payload = nlohmann::json::object();
  std::optional<DateTime> readAt;
  static ExamNotification fromJson(const nlohmann::json& j);
};

struct ExamNotifications {
  std::vector<ExamNotification> items;
  std::int64_t unread = 0;
  static ExamNotifications fromJson(const nlohmann::json& j);
};

// A refusal of the exam-day back end: its business code and HTTP status.
class ExamApiException : public std::runtime_error {
 public:
  ExamApiException(std::string code, std::optional<int> status);
  const std::string& code() const { return code_; }
  const std::optional<int>& status() const { return status_; }
  bool isAlreadySubmitted() const { return code_ == "BLOCK_ALREADY_SUBMITTED"; }
  bool isResultNotReleased() const { return code_ == "RESULT_NOT_RELEASED"; }
  // "ExamApiException(CODE, status: 409)", null when no status.
  std::string toString() const;
  static ExamApiException invalidResponse() { return ExamApiException("INVALID_RESPONSE", std::nullopt); }

 private:
  std::string code_;
  std::optional<int> status_;
};

// Whether an error ends the work of an attempt for good: retrying cannot help (the learner
// is not admitted, signed out, the block is closed or handed in, the sitting cancelled).
bool examErrorIsTerminal(std::exception_ptr error);

}  // namespace sorvani::app
