#pragma once
// Small rules of the speaking screens: the topic stars and picture, the clock labels, and
// the timeline of the topic draw.

#include <string>
#include <vector>

#include "app/features/speaking/domain/speaking_live.h"

namespace sorvani::app {

struct SpeakingVessaTopicDifficulty {
  // ((len(positionA) + len(positionB)) / 50 + follow-ups + |hash(id)| mod 3) mod 5 + 1,
  // lengths in UTF-16 code units; the hash is the same on every run.
  static int starsFor(const VessaTopic& topic);
};

struct SpeakingVessaTopicImage {
  static std::string forTopicId(const std::string& id);
};

std::size_t speakingUtf16Length(const std::string& utf8);

// mm:ss of whole minutes and seconds; minutes past 59 keep counting ("75:03").
std::string speakingMmSs(int seconds);
// The exercise page's elapsed label: mm:ss, and h:mm:ss from one hour on.
std::string speakingElapsedLabel(int seconds);
// The live page's label: minutes of the hour and seconds ("02:05" after 1 h 2 min 5 s).
std::string speakingLiveElapsedLabel(long long seconds);

// The preparation time of the timed mode: the part's own when at least 60 s, else 300 s.
int speakingPrepSeconds(int prepDurationSeconds);

enum class SpeakingVessaTopicStep { mode, pick, spin };

// The draw: a highlight moving every 150 ms (with more than one topic), landing at 2200 ms
// (or on "Skip") on the drawn topic, and the start 500 ms after landing.
class SpeakingTopicSpin {
 public:
  SpeakingTopicSpin(int count, int drawnIndex) : count_(count), drawn_(drawnIndex < 0 ? 0 : drawnIndex) {}
  bool highlights() const { return count_ > 1; }
  void step() {
    if (!landed_ && count_ > 1) index_ = (index_ + 1) % count_;
  }
  // False when it had already landed.
  bool land() {
    if (landed_) return false;
    landed_ = true;
    index_ = drawn_;
    return true;
  }
  bool landed() const { return landed_; }
  int shownIndex() const { return index_; }

 private:
  int count_;
  int drawn_;
  int index_ = 0;
  bool landed_ = false;
};

}  // namespace sorvani::app
