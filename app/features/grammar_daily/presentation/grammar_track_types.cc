/*
 * Builds the fixed entries of the two track pickers through one helper. Texts are looked up on
 * each call, so a caller has to fetch the list again after a change of language.
 */
#include "app/features/grammar_daily/presentation/grammar_track_types.h"

#include <string>

#include "app/foundation/constants/app_assets.h"
#include "app/features/grammar_daily/presentation/grammar_ui.h"

namespace sorvani::app {

namespace {

// Sets the fields both pickers share; progress and playsAllowed are 0 for every track. The two
// integers at the end are part and then minutes, which the compiler cannot tell apart if swapped.
ExerciseType record(std::string id, std::string title, std::string subtitle, std::string prompt, std::string image,
                    int part, int minutes) {
  ExerciseType t;
  t.id = std::move(id);
  t.title = std::move(title);
  t.subtitle = std::move(subtitle);
  t.prompt = std::move(prompt);
  t.imagePath = std::move(image);
  t.progress = 0;
  t.part = part;
  t.durationMinutes = minutes;
  t.playsAllowed = 0;
  return t;
}

}  // namespace

// The part numbers 1 and 2 follow the order of the list.
std::vector<ExerciseType> grammarChoiceTypes() {
  return {record("heute", grammarText("grammarTrackHeuteTitle"), grammarText("grammarTrackHeuteSubtitle"),
                 grammarText("grammarTrackHeutePrompt"), AppAssets::grammarDailyHeute, 1, 10),
          record("qcm", grammarText("grammarTrackQcmTitle"), grammarText("grammarTrackQcmSubtitle"),
                 grammarText("grammarTrackQcmPrompt"), AppAssets::grammarDailyQcm, 2, 15)};
}

std::vector<ExerciseType> enrichHubTypes() {
  return {record("grammar", grammarText("enrichGrammarTitle"), grammarText("enrichGrammarSubtitle"),
                 grammarText("enrichGrammarPrompt"), AppAssets::enrichCardGrammatik, 1, 15),
          record("vocab", grammarText("enrichVocabTitle"), grammarText("enrichVocabSubtitle"),
                 grammarText("enrichVocabPrompt"), AppAssets::enrichCardWortschatz, 2, 10)};
}

}  // namespace sorvani::app
