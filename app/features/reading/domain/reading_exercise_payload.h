#pragma once
// A reading model test as the server sends it and the device caches it: an ordered list of
// parts of three kinds. The reader accepts the list form and the older fixed form
// ("teil1".."teil3"); the writer emits both, and what it writes reads back equal.

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/models/exercise_type.h"
#include "app/models/model_json.h"

namespace sorvani::app {

struct ReadingTextItem {
  std::string id, von, an, body, content;
  // `body` as it is when it holds more than blanks, else `content`.
  const std::string& displayBody() const;
  bool operator==(const ReadingTextItem&) const = default;
};

struct ReadingTitleItem {
  std::string id, content;
  bool operator==(const ReadingTitleItem&) const = default;
};

struct ReadingTeil1 {
  std::string label, instruction;
  std::vector<ReadingTextItem> texts;
  std::vector<ReadingTitleItem> titles;
  std::map<std::string, std::string> correctMatches;  // text id -> title id
  bool operator==(const ReadingTeil1&) const = default;
};

struct ReadingMcqOption {
  std::string id, content;
  bool operator==(const ReadingMcqOption&) const = default;
};

struct ReadingMcqQuestion {
  std::string id, content;
  std::vector<ReadingMcqOption> options;
  std::string correctOptionId;
  bool operator==(const ReadingMcqQuestion&) const = default;
};

struct ReadingTeil2 {
  std::string label, instruction, cautionNote, sender, receiver, date, subject, content, quotedThread;
  std::vector<ReadingMcqQuestion> questions;
  // The trimmed body and the trimmed quoted thread, a blank line between when both exist.
  std::string displayEmailBody() const;
  bool operator==(const ReadingTeil2&) const = default;
};

struct ReadingSituationItem {
  std::string id, content;
  bool operator==(const ReadingSituationItem&) const = default;
};

struct ReadingAnnouncementItem {
  std::string id, title, content;
  bool operator==(const ReadingAnnouncementItem&) const = default;
};

struct ReadingTeil3 {
  std::string label, instruction;
  std::vector<ReadingSituationItem> situations;
  std::vector<ReadingAnnouncementItem> announcements;
  std::map<std::string, std::string> correctMatches;  // situation id -> announcement id
  bool operator==(const ReadingTeil3&) const = default;
};

struct ReadingTeilSlotTextTitle {
  std::string id;
  ReadingTeil1 data;
  bool operator==(const ReadingTeilSlotTextTitle&) const = default;
};
struct ReadingTeilSlotEmailMcq {
  std::string id;
  ReadingTeil2 data;
  bool operator==(const ReadingTeilSlotEmailMcq&) const = default;
};
struct ReadingTeilSlotSituationAnnouncement {
  std::string id;
  ReadingTeil3 data;
  bool operator==(const ReadingTeilSlotSituationAnnouncement&) const = default;
};

using ReadingTeilSlot =
    std::variant<ReadingTeilSlotTextTitle, ReadingTeilSlotEmailMcq, ReadingTeilSlotSituationAnnouncement>;

const std::string& readingSlotId(const ReadingTeilSlot& slot);
// The part's label and instruction, whatever its kind.
const std::string& readingSlotLabel(const ReadingTeilSlot& slot);
const std::string& readingSlotInstruction(const ReadingTeilSlot& slot);

struct ReadingExercisePayload {
  std::string contentRevision;
  std::string issuedAt;
  std::vector<ReadingTeilSlot> teile;

  // The first slot whose id equals `teilId` exactly.
  const ReadingTeilSlot* slotById(const std::string& teilId) const;

  static ReadingExercisePayload classic(ReadingTeil1 teil1, ReadingTeil2 teil2, ReadingTeil3 teil3);
  static ReadingExercisePayload fromJson(const nlohmann::json& j);
  nlohmann::ordered_json toJson() const;
  bool operator==(const ReadingExercisePayload&) const = default;
};

// Throws ModelFormatError for a present value of the wrong kind; missing keys never fail.
ReadingExercisePayload parseReadingExercisePayload(const nlohmann::json& j);
nlohmann::ordered_json serializeReadingExercisePayload(const ReadingExercisePayload& payload);

// One exercise type per slot, in slot order; progress by slot id (0 when absent).
std::vector<ExerciseType> exerciseTypesFromPayload(const ReadingExercisePayload& payload,
                                                   const std::map<std::string, int>& progressByTeilId = {});

// Trims ASCII blanks and the other white space that std::isspace knows.
std::string readingTrim(const std::string& s);

}  // namespace sorvani::app
