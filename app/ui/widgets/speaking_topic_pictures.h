#pragma once
// The pictures and stars of speaking topics, chosen from the topic's title.

#include <cstdint>
#include <string>
#include <vector>

namespace sorvani::app {

// A deterministic hash of a text (the same text always gives the same value).
std::int32_t speakingTopicTextHash(const std::string& text);
int speakingTopicStarsForText(const std::string& text);  // 1..5
// The picture of the drawn topic: its own when the app has it, else one of the 60 topic
// pictures chosen by the title.
std::string speakingTopicFinalPicture(const std::string& topicId, const std::string& title);
const std::vector<std::string>& speakingTopicSpinPictures();

}  // namespace sorvani::app
