// The sounds switch of the settings over the foundation's feedback-sounds preference.

#include "app/foundation/feedback_sound/feedback_sound_providers.h"
#include "app/features/settings/domain/settings_providers.h"

namespace sorvani::app {

bool settingsWatchSoundsEnabled(container::Watcher& w) { return w.watch(soundsEnabledProvider); }

void settingsSetSoundsEnabled(container::Container& c, bool enabled) {
  c.read(soundsEnabledProvider.notifier()).setEnabled(enabled);
}

}  // namespace sorvani::app
