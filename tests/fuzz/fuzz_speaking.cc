// Speaking readers: the part list (server and cache), the evaluation answer, the live
// session grant and the topic catalogue. Each either reads or refuses with its own error.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "app/features/speaking/data/speaking_repository.h"
#include "app/features/speaking/domain/speaking_live.h"
#include "app/features/speaking/domain/speaking_models.h"
#include "sorvani/json/bounded.h"

using namespace sorvani;
using namespace sorvani::app;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto j = jsonread::tryParse(text);
  if (!j) return 0;
  try {
    for (const auto& t : speakingTypesFromAnswer(*j)) {
      // What it writes it reads back unchanged.
      auto back = SpeakingExerciseType::fromJson(nlohmann::json::parse(t.toJson().dump()));
      if (!(back == t)) __builtin_trap();
      (void)exerciseTypeFromSpeaking(speakingTypeWithImageFallback(t));
    }
  } catch (const SpeakingFormatError&) {
  }
  try {
    auto r = SpeakingEvaluationMapper::fromJson(*j);
    (void)SpeakingEvaluationDisplayMapper::toWritingResult({"1", r, 3});
  } catch (const SpeakingFormatError&) {
  }
  try {
    (void)speakingLiveSessionFromAnswer(*j).toString();
  } catch (const SpeakingException&) {
  } catch (const SpeakingFormatError&) {
  }
  try {
    (void)vessaTopicsFromAnswer(*j);
  } catch (const SpeakingFormatError&) {
  }
  return 0;
}
