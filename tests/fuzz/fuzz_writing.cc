// Writing readers: the task (server and cache), the pushed or listed correction (tolerant),
// the cached correction (strict, may refuse) and the correction store over a whole stored text.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "app/features/writing/domain/writing_correction.h"
#include "app/features/writing/domain/writing_exercise_payload.h"
#include "sorvani/json/bounded.h"

using namespace sorvani;
using namespace sorvani::app;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto j = jsonread::tryParse(text);
  if (!j) return 0;
  (void)WritingExercisePayloadMapper::fromJson(*j).toJson();
  auto r = WritingCorrectionPayloadMapper::fromPayload(*j);
  (void)WritingCorrectionResult::fromJson(nlohmann::json::parse(r.toJson().dump()));  // what it writes it reads
  try {
    (void)WritingCorrectionResult::fromJson(*j).toJson();
  } catch (const std::exception&) {
  }
  return 0;
}
