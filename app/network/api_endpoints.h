#pragma once
// Builders of parameterised API paths. Each argument becomes exactly one percent-encoded
// path segment, so an id from a link or from the server can never change which path is
// called ("a/../b", "..", "x?y" stay inside their segment). An empty argument would name
// another path and is refused with std::invalid_argument.

#include <string>
#include <string_view>

namespace sorvani::app {

struct ApiEndpoints {
  static std::string examAttempt(std::string_view attempt);
  static std::string examBlock(std::string_view attempt, std::string_view block);
  static std::string examBlockStart(std::string_view attempt, std::string_view block);
  static std::string examBlockAnswers(std::string_view attempt, std::string_view block);
  static std::string examBlockSubmit(std::string_view attempt, std::string_view block);
  static std::string examAudioPlay(std::string_view attempt, std::string_view audio);
  static std::string examSpeaking(std::string_view attempt);
  static std::string examResult(std::string_view attempt);
  static std::string examSessionStart(std::string_view session);
  static std::string meNotificationRead(std::string_view notification);
  static std::string listeningAudioPlay(std::string_view audio);
  static std::string speakingRoom(std::string_view room);
  static std::string speakingRoomByCode(std::string_view code);
  static std::string vocabEntry(std::string_view entry);
  static std::string prepTip(std::string_view key, long long number);

  // One path segment: every byte outside A-Z a-z 0-9 - . _ ~ percent-encoded, and the dot
  // segments "." and ".." encoded too.
  static std::string segment(std::string_view value);
};

}  // namespace sorvani::app
