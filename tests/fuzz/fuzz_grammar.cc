// The grammar's readers of outside input: the topic, exercises, practice, levels, submit and
// sessions answers, a stored result (the history store reads it again with the same reader),
// and the Markdown of the server's rules and explanations. Bounded parse as the client.

#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "app/features/grammar_daily/data/grammar_wire.h"
#include "app/features/grammar_daily/domain/grammar_rules.h"
#include "app/features/grammar_daily/presentation/grammar_markdown.h"
#include "sorvani/json/bounded.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sorvani::app;
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The same bytes as Markdown of a rule, an explanation and a prompt.
  grammarMarkdownBlocks(text);
  grammarMarkdownBlocks(grammarBackFaceExplanation(text));
  completeGrammarExplanation(text, {text, "## " + text});
  splitGrammarPrompt(text);
  grammarAnswersMatch(text, text);
  auto parsed = sorvani::jsonread::tryParse<nlohmann::ordered_json>(text);
  if (!parsed) return 0;
  const auto& j = *parsed;
  namespace gw = grammar_wire;
  auto guard = [](auto fn) {
    try {
      fn();
    } catch (const GrammarFormatError&) {
    }
  };
  guard([&] { gw::topicFromOfTheDayJson(j); });
  guard([&] { gw::exercisesOfTheDayFromJson(j); });
  guard([&] { gw::practiceExercisesFromJson(j); });
  guard([&] { gw::levelsFromJson(j); });
  guard([&] { gw::submitResultFromJson(j); });
  guard([&] { gw::sessionsFromJson(j, "now"); });
  guard([&] { gw::sessionResultFromJson(j, "a"); });
  guard([&] { GrammarDailyResultArgs::fromJson(j); });
  return 0;
}
