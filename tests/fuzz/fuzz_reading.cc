// Reading and Sprachbausteine readers: the model-test payloads, correction rows, submit
// answers and the gap-fill body parser. They may refuse a value (ModelFormatError) but never
// crash, hang or read out of bounds; what a reader accepts is written and read back equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "app/features/reading/data/reading_repository.h"
#include "app/features/reading/domain/reading_corrections.h"
#include "app/features/sprachbausteine/data/sprachbausteine_repository.h"
#include "sorvani/json/bounded.h"

using namespace sorvani;
using namespace sorvani::app;

template <class F>
void guarded(F f) {
  try {
    f();
  } catch (const std::exception&) {
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The body parser takes any text.
  auto pieces = parseLuckentextBody(std::string(text));
  (void)pieces;
  (void)readingShortenPrompt(std::string(text));
  auto j = jsonread::tryParse(text);
  if (!j) return 0;
  guarded([&] {
    auto p = parseReadingExercisePayload(*j);
    if (parseReadingExercisePayload(nlohmann::json::parse(serializeReadingExercisePayload(p).dump())) != p)
      std::abort();
    (void)exerciseTypesFromPayload(p);
  });
  guarded([&] {
    auto p = SprachbausteineExercisePayload::fromJson(*j);
    if (SprachbausteineExercisePayload::fromJson(nlohmann::json::parse(p.toJson().dump())) != p) std::abort();
  });
  guarded([&] { (void)ReadingCorrectionItem::fromJson(*j).toJson(); });
  guarded([&] { (void)SprachbausteineCorrectionItem::fromJson(*j).toJson(); });
  guarded([&] { (void)ReadingSubmitResult::fromJson(*j); });
  guarded([&] { (void)SprachbausteineSubmitResult::fromJson(*j); });
  return 0;
}
