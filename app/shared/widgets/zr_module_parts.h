#pragma once
// What the two page templates of the practice modules share: the values they show, the
// back bar and the look of an attempt in a history.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/core/theme/color_scheme.h"
#include "app/shared/models/exercise_attempt.h"
#include "app/shared/models/exercise_type.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

using ExerciseTypesValue = container::AsyncValue<std::vector<ExerciseType>>;
using AttemptsValue = container::AsyncValue<std::vector<ExerciseAttempt>>;

// A top bar with a back arrow and an optional title.
Gtk::Widget* buildZrBackTopBar(std::function<void()> onBack, const std::string& title = {});

enum class AttemptTone { muted, primary, tertiary, error };
bool isPendingAttempt(const ExerciseAttempt& a);
AttemptTone attemptTone(const ExerciseAttempt& a);
std::string attemptBadgeText(const ExerciseAttempt& a);
Color attemptToneColor(AttemptTone tone, const ColorScheme& scheme);

}  // namespace sorvani::app
