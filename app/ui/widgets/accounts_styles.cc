/*
 * Installs the accounts stylesheet once per process; without a default screen it returns before
 * setting the flag, so a later call tries again.
 */
#include "app/ui/widgets/accounts_styles.h"

#include <gtkmm.h>

#include "app/ui/widgets/zr_stylesheets.h"

namespace sorvani::app {

void ensureAccountsStyles() {
  static bool done = false;
  if (done) return;
  auto screen = Gdk::Screen::get_default();
  if (!screen) return;
  done = true;
  zrInstallStylesheet("accounts.css", GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 3);
}

}  // namespace sorvani::app
