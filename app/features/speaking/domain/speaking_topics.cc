/*
 * Derives a topic's star rating and picture path from its data, and clock labels and a preparation
 * time from counts of seconds.
 */
#include "app/features/speaking/domain/speaking_topics.h"

#include <cstdio>
#include <cstdlib>

#include "app/foundation/constants/app_assets.h"
#include "app/ui/widgets/speaking_topic_pictures.h"

namespace sorvani::app {

// Steps from lead byte to lead byte without checking the bytes between, so the text must be valid
// UTF-8: "ä" is 2 bytes and 1 unit, U+1F600 is 4 bytes and 2 units.
std::size_t speakingUtf16Length(const std::string& s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) i += 1, n += 1;
    else if (c < 0xE0) i += 2, n += 1;
    else if (c < 0xF0) i += 3, n += 1;
    else i += 4, n += 2;  // outside the basic plane: a surrogate pair
  }
  return n;
}

int SpeakingVessaTopicDifficulty::starsFor(const VessaTopic& t) {
  long long a = static_cast<long long>(speakingUtf16Length(t.positionA) + speakingUtf16Length(t.positionB));
  long long f = static_cast<long long>(t.followUpQuestions.size());
  long long h = std::llabs(static_cast<long long>(speakingTopicTextHash(t.id)));
  // The division drops its remainder: 220 units, 3 follow-ups and a hash rest of 2 give 4 + 3 + 2
  // = 9, so 9 mod 5 + 1 = 5 stars; one more follow-up wraps to 1.
  return static_cast<int>(((a / 50) + f + (h % 3)) % 5) + 1;
}

std::string SpeakingVessaTopicImage::forTopicId(const std::string& id) {
  auto path = AppAssets::sprechenVessaTopicImage(id);
  // A topic without a bundled picture of its own gets the hub picture.
  if (AppAssets::isBundledModuleImage(path)) return path;
  return AppAssets::sprechenHubVessa;
}

std::string speakingMmSs(int seconds) {
  if (seconds < 0) seconds = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d", seconds / 60, seconds % 60);
  return buf;
}

std::string speakingElapsedLabel(int seconds) {
  if (seconds < 0) seconds = 0;
  if (seconds < 3600) return speakingMmSs(seconds);
  char buf[40];
  // Only the hour is unpadded: 3725 s gives "1:02:05".
  std::snprintf(buf, sizeof buf, "%d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60);
  return buf;
}

std::string speakingLiveElapsedLabel(long long seconds) {
  if (seconds < 0) seconds = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld", (seconds / 60) % 60, seconds % 60);
  return buf;
}

int speakingPrepSeconds(int prep) { return prep >= 60 ? prep : 300; }

}  // namespace sorvani::app
