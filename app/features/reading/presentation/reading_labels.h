#pragma once
// What the reading views show of an answer: letters, links, verdicts; the state a matching
// pane is shown in, and the module's stylesheet.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/features/reading/domain/reading_exercise_payload.h"

namespace sorvani::app {

using ReadingAnswerMap = std::map<std::string, std::string>;

// Display labels.
std::string readingLesenLetterLabel(int index);  // 0..25 -> "A".."Z", else index + 1
std::string readingLesenTeil1TitleIdToLetter(const std::vector<ReadingTitleItem>& titles, const std::string& id);
std::string readingLesenTeil1TitleRowLabel(const std::vector<ReadingTitleItem>& titles, const ReadingTitleItem& title);
std::string readingLesenTeil3AnnouncementIdToLetter(const std::vector<ReadingAnnouncementItem>& notices,
                                                    const std::string& id);
std::string readingLesenTeil3AnnouncementRowLabel(const std::vector<ReadingAnnouncementItem>& notices,
                                                  const ReadingAnnouncementItem& notice);
std::string readingLesenDisplayInstruction(const std::string& instruction, const std::string& label);

// The links of a right item: left ids whose answer is `rightId`, in the map's order.
std::vector<std::string> readingLinksOf(const ReadingAnswerMap& answers, const std::string& rightId);
// In review: some link's correct match is another item.
bool readingRightItemWrong(const ReadingAnswerMap& answers, const std::map<std::string, std::string>& correctMatches,
                           const std::string& rightId, bool review);

struct ReadingMatchPaneState {
  ReadingAnswerMap answers;
  std::optional<std::string> pendingId;
  bool review = false;
};

void ensureReadingStyles();

}  // namespace sorvani::app
