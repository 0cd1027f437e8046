#pragma once
// The preparation tip sheets of the exam parts: one entry of the list, and one sheet.
// Texts are shown as plain text.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sorvani::app {

struct PrepTipSummary {
  std::string skill;
  int teil = 0;
  std::string title;

  // Missing or null gives "" or 0; a value of the wrong type throws ModelFormatError.
  static PrepTipSummary fromJson(const nlohmann::json& j);
  nlohmann::ordered_json toJson() const;
  bool operator==(const PrepTipSummary&) const = default;
};

struct PrepTip {
  std::string skill;
  int teil = 0;
  std::string title;
  std::string objective;
  std::vector<std::string> strategy;
  std::vector<std::string> traps;
  std::string practiceHint;

  static PrepTip fromJson(const nlohmann::json& j);
  nlohmann::ordered_json toJson() const;
  bool operator==(const PrepTip&) const = default;
};

}  // namespace sorvani::app
