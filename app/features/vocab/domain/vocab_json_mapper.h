#pragma once
// Reads the vocabulary answers into records and normalises every text on the way. Missing
// keys, nulls and values of an unexpected shape give defaults; only a "modelltestNumber"
// or "sortOrder" that is not a number and a "separable" that is not a boolean fail the
// whole answer (VocabFormatError).

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "app/features/vocab/domain/vocab_entities.h"

namespace sorvani::app {

struct VocabFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct VocabJsonMapper {
  static VocabOfTheWeek weekFromJson(const nlohmann::json& json);
  static VocabEntry entryFromJson(const nlohmann::json& json);
  static VocabConjugation conjugationFromJson(const nlohmann::json& json);
  // Person key normalisation of a conjugation table ("er/sie/es" -> "er_sie_es").
  static std::string personKey(std::string_view raw);
};

}  // namespace sorvani::app
