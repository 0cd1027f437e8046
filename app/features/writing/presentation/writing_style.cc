#include "app/features/writing/presentation/writing_style.h"

#include <gtkmm.h>

#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

void ensureWritingStyles() {
  static bool done = false;
  if (done) return;
  done = true;
  ensureZrStyles();
  zrInstallStylesheet("writing.css", GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

}  // namespace sorvani::app
