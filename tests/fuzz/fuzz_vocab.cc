// The vocabulary's readers of outside input: the week, entry and conjugation answers (and
// the cached week, which is read again with the same mapper). Bounded parse as the client.

#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "app/features/vocab/domain/vocab_json_mapper.h"
#include "sorvani/json/bounded.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto parsed = sorvani::jsonread::tryParse<nlohmann::json>(std::string(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  const auto& j = *parsed;
  try {
    sorvani::app::VocabJsonMapper::weekFromJson(j);
    sorvani::app::VocabJsonMapper::entryFromJson(j);
    sorvani::app::VocabJsonMapper::conjugationFromJson(j);
  } catch (const sorvani::app::VocabFormatError&) {
  }
  return 0;
}
