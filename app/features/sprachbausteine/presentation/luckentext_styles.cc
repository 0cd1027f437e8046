/*
 * Installs the gap-fill stylesheet at most once per process.
 */
#include "app/features/sprachbausteine/presentation/luckentext_styles.h"

#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

void ensureLuckentextStyles() {
  static bool done = false;
  // Without a default screen done stays false, so a later call tries again.
  if (done || !Gdk::Screen::get_default()) return;
  done = true;
  zrInstallStylesheet("luckentext.css", GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 3);
}

}  // namespace sorvani::app
