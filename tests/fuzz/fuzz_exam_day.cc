// Exam day's readers of outside input: every answer of the exam-day back end and the
// device's copy of a block's answers. Bounded parse as the client.

#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "app/features/exam_day/data/exam_answers_local_storage.h"
#include "app/features/exam_day/data/exam_day_models.h"
#include "sorvani/json/bounded.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sorvani::app;
  const std::string text(reinterpret_cast<const char*>(data), size);
  ExamAnswersLocalStorage::decode(text);
  auto parsed = sorvani::jsonread::tryParse<nlohmann::json>(text);
  if (!parsed) return 0;
  const auto& j = *parsed;
  ExamSessionSummary::fromJson(j);
  auto attempt = ExamAttempt::fromJson(j);
  attempt.nextBlock();
  ExamBlockTimer::fromJson(j);
  if (auto c = ExamBlockContent::fromJson(j)) c->listeningTeile();
  ExamBlockSubmitResult::fromJson(j);
  ExamAudioPlay::fromJson(j);
  ExamNotifications::fromJson(j);
  ExamResult::fromJson(j);
  if (j.is_array()) {
    for (const auto& row : j) ExamSessionSummary::fromJson(row);
  }
  return 0;
}
