#pragma once
// The correction of one writing attempt: read tolerantly from the server (pushed or
// listed), strictly from the device cache, and written in the cache form.

#include "app/models/trimmed_text.h"
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/storage/store_support.h"

namespace sorvani::app {

enum class WritingDiffOp { equal, delete_, insert };

const char* writingDiffOpJson(WritingDiffOp op);
// "WritingDiffOp.insert"
std::string writingDiffOpName(WritingDiffOp op);

// A cached correction of the wrong shape. An unknown diff operation is a
// std::invalid_argument (its message names the value and the three known ones).
struct WritingCorrectionFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct WritingCorrectionDiffPart {
  WritingDiffOp op = WritingDiffOp::equal;
  std::string text;
  static WritingCorrectionDiffPart fromJson(const nlohmann::json& map);
  nlohmann::ordered_json toJson() const;
  bool operator==(const WritingCorrectionDiffPart&) const = default;
};

struct WritingCorrectionItem {
  std::string original;
  std::string corrected;
  std::optional<std::string> explanation;
  std::optional<std::string> errorType;
  static WritingCorrectionItem fromJson(const nlohmann::json& map);
  nlohmann::ordered_json toJson() const;
  bool operator==(const WritingCorrectionItem&) const = default;
};

struct WritingCorrectionResult {
  std::string attemptId;
  std::string exerciseId;
  std::string status;
  std::optional<int> score;
  std::optional<std::string> feedback;
  std::optional<std::string> originalText;
  std::optional<std::string> correctedText;
  std::vector<WritingCorrectionDiffPart> diff;
  std::vector<WritingCorrectionItem> corrections;
  std::optional<int> durationSeconds;
  std::optional<int> pointsAddressed;

  bool isCompletedStatus() const { return status == "completed"; }
  bool hasCorrectionsDetail() const { return !corrections.empty(); }
  bool hasCorrectedTextSection() const;
  bool hasTrackChanges() const { return !diff.empty() && hasCorrectedTextSection(); }
  // Completed with feedback that is not blank: what the repository hands out and caches.
  bool isComplete() const;

  // Strict cache reader: WritingCorrectionFormatError for a wrong type, std::invalid_argument
  // for an unknown diff operation.
  static WritingCorrectionResult fromJson(const nlohmann::json& map);
  nlohmann::ordered_json toJson() const;
  std::string toString() const;
  bool operator==(const WritingCorrectionResult&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const WritingCorrectionResult& r) { return os << r.toString(); }

struct WritingCorrectionPayloadMapper {
  // Any JSON value; never fails.
  static WritingCorrectionResult fromPayload(const nlohmann::json& value);
};

template <>
struct JsonCodec<WritingCorrectionResult> {
  static WritingCorrectionResult read(const nlohmann::json& j) { return WritingCorrectionResult::fromJson(j); }
  static StoreJson write(const WritingCorrectionResult& r) { return r.toJson(); }
};

bool isBlank(const std::string& s);

}  // namespace sorvani::app
