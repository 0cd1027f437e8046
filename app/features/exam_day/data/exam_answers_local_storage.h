#pragma once
// The device's copy of one block's answers, written on every change so that a crash or a
// lost connection loses nothing: "exam_day_answers_" + attempt id + "_" + block wire id,
// the JSON text of {part key: {item id: value}}. Removed when the block is handed in and
// at sign-out (the answers belong to the learner who wrote them).

#include <optional>
#include <string>

#include "app/storage/store_support.h"
#include "app/features/exam_day/data/exam_day_models.h"

namespace sorvani::app {

class ExamAnswersLocalStorage {
 public:
  static constexpr const char* kPrefix = "exam_day_answers_";
  explicit ExamAnswersLocalStorage(prefs::PreferenceStore* store = nullptr) : handle_(store) {}
  virtual ~ExamAnswersLocalStorage() = default;

  static std::string keyOf(const std::string& attemptId, const std::string& blockWire);
  // None when absent, empty, not JSON or not an object.
  virtual std::optional<ExamAnswers> read(const std::string& attemptId, const std::string& blockWire);
  // Replaces the value and waits until it is on disk; a failure reaches the caller.
  virtual async::Task<void> write(std::string attemptId, std::string blockWire, ExamAnswers answers);
  virtual async::Task<void> clear(std::string attemptId, std::string blockWire);
  // Every copy of every attempt (sign-out, another learner).
  async::Task<void> clearAll();

  static std::optional<ExamAnswers> decode(const std::string& text);
  static std::string encode(const ExamAnswers& answers);

 private:
  PreferenceHandle handle_;
};

}  // namespace sorvani::app
