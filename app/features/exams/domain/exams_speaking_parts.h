#pragma once
// The speaking part list ("/api/speaking/teils") as the catalogue lists it. The catalogue
// reads it itself while the speaking module is not there to hand it over.

#include <vector>

#include <nlohmann/json.hpp>

#include "app/models/exercise_type.h"

namespace sorvani::app {

// A JSON array of part objects (null: no parts) to catalogue parts: the id as text, the
// part number (a number, a numeric text, else the id's number, else 1), the title (the
// topic title without a leading "Aufgabe:", else the part's title), progress clamped to
// 0..100. Throws ModelFormatError for anything else.
std::vector<ExerciseType> examsSpeakingPartsFromJson(const nlohmann::ordered_json& body);

}  // namespace sorvani::app
