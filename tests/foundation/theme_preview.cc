// Shows the sample page in the light theme, then dark, then the onboarding variant, two
// seconds each, and quits; for screenshots of the look (`import -window root`).

#include <gtkmm.h>

#include "app/foundation/extensions/context_ext.h"
#include "app/l10n/locale_provider.h"
#include "app/storage/session/app_container.h"
#include "app/foundation/theme/theme_controller.h"
#include "sample_page.h"

using namespace sorvani::app;

int main(int argc, char** argv) {
  // The language is ours; GTK sees no arguments (it would take them for files to open).
  int gtkArgc = 1;
  auto app = Gtk::Application::create(gtkArgc, argv, "app.sorvani.ThemePreview", Gio::APPLICATION_NON_UNIQUE);
  Gtk::Window window;
  window.set_default_size(1024, 640);
  window.move(0, 0);
  window.set_decorated(false);
  appContainer().read(localeProvider.notifier()).changeLocale({argc > 1 ? argv[1] : "de"});
  AppScope::instance().languageMayHaveChanged();
  AppThemeController::instance().apply(AppTheme::light(), false);
  auto* page = preview::buildSamplePage(1);
  window.add(*page);
  window.show_all();
  int step = 0;
  Glib::signal_timeout().connect(
      [&] {
        ++step;
        if (step == 1) AppThemeController::instance().apply(AppTheme::dark(), true);
        if (step == 2) page->get_style_context()->add_class(AppThemeController::kDemarrageClass);
        if (step == 3) window.close();
        return step < 3;
      },
      2000);
  return app->run(window);
}
