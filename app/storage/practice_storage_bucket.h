#pragma once
// Which copy of a module's attempt history is used: the practice area's or the exams
// catalogue's.

#include <string>

namespace sorvani::app {

enum class PracticeContext { module, exams };

struct PracticeStorageBucket {
  PracticeContext context = PracticeContext::module;

  static PracticeStorageBucket forModule() { return {PracticeContext::module}; }
  static PracticeStorageBucket forExams() { return {PracticeContext::exams}; }

  std::string prefsKey(const std::string& base) const {
    return context == PracticeContext::module ? base : base + "__account_exams";
  }

  bool operator==(const PracticeStorageBucket&) const = default;
};

}  // namespace sorvani::app
