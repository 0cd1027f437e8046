/*
 * Loads the shared styles before listening.css, which sits two steps above the application
 * priority so its rules override application-level ones.
 */
#include "app/features/listening/presentation/listening_styles.h"

#include <gtkmm.h>

#include "app/ui/widgets/zr_stylesheets.h"

namespace sorvani::app {

void ensureListeningStyles() {
  static bool done = false;
  if (done) return;
  done = true;
  ensureZrStyles();
  zrInstallStylesheet("listening.css", GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

}  // namespace sorvani::app
