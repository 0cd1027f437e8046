/*
 * Derives a topic's stars and picture from a hash of its text, so the same title gives the same
 * result each time. The spin list is built once and falls back to a single picture, so callers can
 * index it modulo its size.
 */
#include "app/ui/widgets/speaking_topic_pictures.h"

#include <cstdlib>

#include "app/ui/widgets/ascii_trim.h"
#include "app/foundation/constants/app_assets.h"
#include "app/ui/widgets/module_image_paths.h"

namespace sorvani::app {

std::int32_t speakingTopicTextHash(const std::string& text) {
  std::uint32_t h = 2166136261u;  // FNV-1a over the UTF-8 bytes
  // The unsigned char keeps bytes from 0x80 up from being sign-extended, and unsigned
  // multiplication wraps without undefined behaviour.
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<std::int32_t>(h);
}

namespace {
// Widened before taking the absolute value, since -2147483648 has no positive counterpart in 32
// bits.
long long absHash(const std::string& text) { return std::llabs(static_cast<long long>(speakingTopicTextHash(text))); }
}  // namespace

int speakingTopicStarsForText(const std::string& text) { return static_cast<int>(absHash(text) % 5) + 1; }

const std::vector<std::string>& speakingTopicSpinPictures() {
  static const std::vector<std::string> pictures = [] {
    auto list = AppAssets::sprechenVessaTopicImages();
    if (list.empty()) list.push_back(AppAssets::sprechenHubVessa);
    return list;
  }();
  return pictures;
}

std::string speakingTopicFinalPicture(const std::string& topicId, const std::string& title) {
  std::string id = asciiTrimmed(topicId);
  if (!id.empty()) {
    std::string own = AppAssets::sprechenVessaTopicImage(id);
    if (AppAssets::isBundledModuleImage(own)) return own;
  }
  const auto& topics = AppAssets::sprechenVessaTopicImages();
  if (topics.empty()) return AppAssets::sprechenHubVessa;
  return topics[absHash(title) % static_cast<long long>(topics.size())];
}

}  // namespace sorvani::app
