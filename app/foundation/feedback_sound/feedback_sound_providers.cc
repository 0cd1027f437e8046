#include "app/foundation/feedback_sound/feedback_sound_providers.h"

#include "app/storage/process_stores.h"
#include "sorvani/prefs/preference_store.h"

namespace sorvani::app {

bool SoundsEnabledNotifier::build() {
  // The store is already in memory: reading it here means the first sound after start
  // already respects a switched-off setting (absent means on).
  return appPreferences().getBool(kKey).value_or(true);
}

void SoundsEnabledNotifier::setEnabled(bool enabled) {
  setState(enabled);
  appPreferences().setBool(kKey, enabled);
}

const container::NotifierProvider<SoundsEnabledNotifier> soundsEnabledProvider(container::Options{
    "soundsEnabledProvider"});

const container::Provider<std::shared_ptr<FeedbackSoundService>> feedbackSoundServiceProvider(
    [](container::Ref& ref) {
      container::Container* c = &ref.container();
      auto service = std::make_shared<FeedbackSoundService>(std::make_shared<DeviceFeedbackPlayer>(),
                                                            [c] { return c->read(soundsEnabledProvider); });
      ref.onDispose([service] { service->dispose(); });
      return service;
    },
    container::Options{"feedbackSoundServiceProvider"});

}  // namespace sorvani::app
