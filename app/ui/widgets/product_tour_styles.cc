/*
 * Installs the tour's stylesheet on the first call; a static flag makes later calls return at
 * once.
 */
#include "app/ui/widgets/product_tour_styles.h"

#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

void ensureProductTourStyles() {
  static bool done = false;
  if (done) return;
  done = true;
  ensureZrStyles();
  zrInstallStylesheet("product-tour.css", GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

}  // namespace sorvani::app
