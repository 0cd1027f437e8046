#pragma once
// Pure functions every listening screen shares: comparing answers with the answer key,
// counting, the percentage, the remark, the default plus/minus options, the part prompt,
// the identity of a loaded exercise and the replay rule of a playable source.

#include <optional>
#include <string>
#include <vector>

#include "app/l10n/app_localizations.h"
#include "app/features/listening/data/listening_exercise_payload.h"
#include "app/features/listening/services/listening_playable_source.h"

namespace sorvani::app {

bool isListeningAnswerCorrect(const std::string& expected, const std::string& given);

// Correct answers among the key's entries. With `questions`, only the entries of those
// questions count, so a key listing extra ids can never push the count above the total.
int listeningCorrectCount(const ListeningAnswers& answerKey, const ListeningAnswers& answers,
                          const std::vector<ListeningQuestion>* questions = nullptr);

int listeningScorePercent(int correct, int total);

std::string listeningSyntheticScoreRemark(const AppLocalizations& l10n, int correct, int total);

ListeningAnswers listeningAnswersForApi(const ListeningAnswers& answers);

std::vector<ListeningAnswerOption> defaultListeningPlusMinusOptions(const std::string& minusLabel,
                                                                    const std::string& plusLabel);

std::optional<std::string> listeningTeilPromptFor(const ListeningExerciseTypesResult& result,
                                                  const std::string& teilId);

std::string listeningExerciseLoadedBodyKey(const std::string& audioId, const std::string& contentRevision, bool live);

// A cached file may always be played again; a streamed address only while its grant holds.
bool listeningSourceAllowsReplayWithoutReissue(const std::optional<ListeningAudioPlay>& grant,
                                               const ListeningPlayableSource& source,
                                               ListeningClock::time_point now = ListeningClock::now());

}  // namespace sorvani::app
