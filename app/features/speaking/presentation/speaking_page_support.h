#pragma once
// What the speaking pages share: the way between them and the notice of a finished evaluation.

#include <initializer_list>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/speaking/domain/speaking_models.h"
#include "app/ui/widgets/zr_module_parts.h"
#include "sorvani/container/container.h"
#include "sorvani/router/router.h"

namespace sorvani::app {

// A label that starts at the left and wraps between words, or inside a word too long for a line.
Gtk::Label* speakingWrapLabel(const std::string& text, std::initializer_list<const char*> classes = {});

bool speakingUnderExams();
void speakingPushNamed(const std::string& name, router::Params query);
void speakingClosePage();
void speakingOpenTips(const std::string& typeId);

// The part list as the module pages' cards: loading, failed or the cards.
ExerciseTypesValue speakingExerciseTypeCards(const container::AsyncValue<std::vector<SpeakingExerciseType>>& v);

struct SpeakingEvaluationCoordinator {
  // False (and nothing shown) without a root navigator.
  static bool showReadySnackBar(const SpeakingPendingEvaluation& pending);
  static void openResultPage(const std::string& typeId);
};

}  // namespace sorvani::app
