#pragma once
// The desktop's light/dark preference, for the "system" theme mode: GtkSettings'
// gtk-application-prefer-dark-theme, or GNOME's color-scheme when that schema exists.

#include "app/foundation/theme/color_scheme.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class PlatformBrightnessNotifier : public container::Notifier<Brightness> {
 protected:
  Brightness build() override;

 private:
  void refresh();
};

extern const container::NotifierProvider<PlatformBrightnessNotifier> platformBrightnessProvider;

Brightness currentPlatformBrightness();

}  // namespace sorvani::app
