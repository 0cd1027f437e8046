/*
 * Keeps exam answers as JSON text in the preference store, one key for each attempt and block.
 * Writing goes through encode() and reading through decode(), which have to agree on the two-level
 * object.
 */
#include "app/features/exam_day/data/exam_answers_local_storage.h"

#include "sorvani/json/bounded.h"

namespace sorvani::app {

// Attempt "a1" with block "HOEREN" gives "exam_day_answers_a1_HOEREN". The prefix must stay in
// front, because clearAll() finds the entries by it.
std::string ExamAnswersLocalStorage::keyOf(const std::string& attemptId, const std::string& blockWire) {
  return std::string(kPrefix) + attemptId + "_" + blockWire;
}

std::optional<ExamAnswers> ExamAnswersLocalStorage::decode(const std::string& text) {
  if (text.empty()) return std::nullopt;
  auto parsed = jsonread::tryParse(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  ExamAnswers out;
  for (const auto& [part, items] : parsed->items()) {
    // The part is created before its value is checked, so {"p": 3} decodes to a part "p" without
    // items.
    auto& m = out[part];
    if (!items.is_object()) continue;
    for (const auto& [item, value] : items.items()) m[item] = value;
  }
  return out;
}

std::string ExamAnswersLocalStorage::encode(const ExamAnswers& answers) {
  // Starting from an explicit object makes empty answers "{}", which decode() accepts; a default
  // json would be null and be rejected.
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [part, items] : answers) {
    nlohmann::json obj = nlohmann::json::object();
    for (const auto& [item, value] : items) obj[item] = value;
    j[part] = std::move(obj);
  }
  return j.dump();
}

std::optional<ExamAnswers> ExamAnswersLocalStorage::read(const std::string& attemptId, const std::string& blockWire) {
  auto text = handle_.get().getString(keyOf(attemptId, blockWire));
  if (!text) return std::nullopt;
  return decode(*text);
}

async::Task<void> ExamAnswersLocalStorage::write(std::string attemptId, std::string blockWire, ExamAnswers answers) {
  auto& store = handle_.get();
  // The text is encoded before setString() is entered, so an exception from encode() leaves the
  // previous copy in place.
  store.setString(keyOf(attemptId, blockWire), encode(answers));
  co_await store.flush();
}

async::Task<void> ExamAnswersLocalStorage::clear(std::string attemptId, std::string blockWire) {
  auto& store = handle_.get();
  store.remove(keyOf(attemptId, blockWire));
  co_await store.flush();
}

async::Task<void> ExamAnswersLocalStorage::clearAll() { co_await removeStoredKeysWithPrefix(handle_.get(), kPrefix); }

}  // namespace sorvani::app
