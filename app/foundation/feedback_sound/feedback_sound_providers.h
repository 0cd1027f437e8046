#pragma once

#include <memory>

#include "app/foundation/feedback_sound/feedback_sound_service.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

// On unless the stored flag says otherwise (absent means on).
class SoundsEnabledNotifier : public container::Notifier<bool> {
 public:
  static constexpr const char* kKey = "zarn_sounds_enabled_v1";
  void setEnabled(bool enabled);

 protected:
  bool build() override;
};

extern const container::NotifierProvider<SoundsEnabledNotifier> soundsEnabledProvider;
// Disposed (with its players) when the provider is.
extern const container::Provider<std::shared_ptr<FeedbackSoundService>> feedbackSoundServiceProvider;

}  // namespace sorvani::app
