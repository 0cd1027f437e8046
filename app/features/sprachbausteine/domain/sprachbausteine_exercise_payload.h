#pragma once
// The gap-fill content of one model test: two parts, each a text with numbered gap
// markers ("-3-"), the gaps with their own options or the part's word bank, and the
// answer rules shared by the exercise page, the corrections and exam day.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/models/exercise_type.h"
#include "app/models/model_json.h"

namespace sorvani::app {

struct LuckentextGapOption {
  std::string id, content;
  static LuckentextGapOption fromJson(const nlohmann::json& j);
  nlohmann::ordered_json toJson() const;
  bool operator==(const LuckentextGapOption&) const = default;
};

struct LuckentextWordBankItem {
  std::string id, content;
  static LuckentextWordBankItem fromJson(const nlohmann::json& j);
  nlohmann::ordered_json toJson() const;
  bool operator==(const LuckentextWordBankItem&) const = default;
};

struct LuckentextGap {
  std::string id;
  std::vector<LuckentextGapOption> options;
  std::string correctOptionId;
  std::string correctWordId;
  // correctWordId when not empty, else correctOptionId (which may be empty too).
  const std::string& correctAnswerId() const { return correctWordId.empty() ? correctOptionId : correctWordId; }
  static LuckentextGap fromJson(const nlohmann::json& j);
  nlohmann::ordered_json toJson() const;
  bool operator==(const LuckentextGap&) const = default;
};

struct LuckentextTeil {
  std::string contentRevision, label, instruction, imageUrl;
  int durationMinutes = 0;
  std::string body;
  std::vector<LuckentextGap> gaps;
  std::vector<LuckentextWordBankItem> wordBank;
  static LuckentextTeil fromJson(const nlohmann::json& j);
  nlohmann::ordered_json toJson() const;
  bool operator==(const LuckentextTeil&) const = default;
};

struct SprachbausteineExercisePayload {
  std::string contentRevision, issuedAt;
  LuckentextTeil teil1, teil2;
  // Throws ModelFormatError; "teil1" and "teil2" must both be objects.
  static SprachbausteineExercisePayload fromJson(const nlohmann::json& j);
  nlohmann::ordered_json toJson() const;
  // The fixed sample shown during the product tour.
  static SprachbausteineExercisePayload tourSample();
  bool operator==(const SprachbausteineExercisePayload&) const = default;
};

// Absent or null -> "", a text unchanged, any other value in its text form.
std::string luckentextJsonString(const nlohmann::json* v);

bool isLuckentextGapCorrect(const LuckentextGap& gap, const std::optional<std::string>& chosenId);

// The gap's own options, else the part's word bank taken as options.
std::vector<LuckentextGapOption> luckentextChoicesFor(const LuckentextGap& gap,
                                                      const std::vector<LuckentextWordBankItem>& wordBank);
std::vector<LuckentextGapOption> luckentextWordBankAsOptions(const std::vector<LuckentextWordBankItem>& wordBank);
// First matching choice, else first matching word, else none.
std::optional<std::string> luckentextContentForOptionId(const std::string& id,
                                                        const std::vector<LuckentextGapOption>& choices,
                                                        const std::vector<LuckentextWordBankItem>& wordBank);
std::string luckentextCorrectAnswerText(const LuckentextGap& gap, const std::vector<LuckentextGapOption>& choices,
                                        const std::vector<LuckentextWordBankItem>& wordBank);
std::optional<std::string> luckentextSelectedAnswerText(const std::optional<std::string>& chosenId,
                                                        const std::vector<LuckentextGapOption>& choices,
                                                        const std::vector<LuckentextWordBankItem>& wordBank);
// The first gap of the part with exactly this id.
const LuckentextGap* luckentextGapById(const LuckentextTeil& teil, const std::string& id);

enum class LuckentextBodyPieceKind { text, gap };
struct LuckentextBodyPiece {
  LuckentextBodyPieceKind kind = LuckentextBodyPieceKind::text;
  std::string text;   // a text piece
  std::string gapId;  // a gap piece, digits as written
  bool operator==(const LuckentextBodyPiece&) const = default;
};
// The marker is "-" ASCII digits "-"; the search goes on after each match.
inline constexpr const char* kLuckentextGapPlaceholderPattern = "-(\\d+)-";
std::vector<LuckentextBodyPiece> parseLuckentextBody(const std::string& body);

inline constexpr const char* sprachbausteineModuleImageFallback = "assets/images/modules/sprachbausteine_mt1_teil1.jpg";
std::vector<ExerciseType> exerciseTypesFromPayload(const SprachbausteineExercisePayload& payload, int teil1Progress = 0,
                                                   int teil2Progress = 0);
std::vector<ExerciseType> sprachbausteineExerciseTypesWithModuleImageFallback(std::vector<ExerciseType> types);

}  // namespace sorvani::app
