/*
 * Builds the hub inside a Consumer whose builder reads the part list through a watcher, so a
 * changed list gives a freshly built page. Everything shown is passed in one props object, and the
 * callbacks lead out again: to the router for back and for a chosen part, to the container for a
 * retry.
 */
#include "app/features/writing/presentation/pages/writing_hub_page.h"

#include "app/core/extensions/context_ext.h"
#include "app/core/router/app_router.h"
#include "app/features/writing/presentation/writing_page_parts.h"
#include "app/features/writing/writing_feature.h"
#include "app/shared/providers/modelltests_providers.h"
#include "app/shared/widgets/zr_module_pages.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

namespace {
const AppLocalizations& L() { return AppScope::instance().l10n(); }
}  // namespace

Gtk::Widget* writingHubPage(container::Container& c) {
  return Gtk::make_managed<container::gtk::Consumer>(c, [&c](container::Watcher& w) -> Gtk::Widget* {
    ZrModuleExerciseTypePageProps p;
    // The result is dropped on purpose: watching is what ties the reload on reconnect to this
    // page.
    w.watch(writingRefreshOnReconnectProvider);
    p.exerciseTypes = w.watch(writingExerciseTypesProvider);
    p.data.title = "Schreiben";
    p.data.subtitle = L().text("writingHubSubtitle");
    p.data.moduleKey = "schreiben";
    p.data.eyebrow = L().text("writingHubEyebrow");
    p.data.partLabelBuilder = [](int n) { return L().schreibenPart(n); };
    p.data.progressLabel = L().text("writingProgress");
    p.data.icon = "document-edit-symbolic";
    p.data.stateTitle = L().text("writingExerciseType");
    p.data.showProgress = true;
    p.onBack = [] {
      // Without a root router the back action does nothing.
      if (auto* r = rootRouter()) r->goNamed("ueben");
    };
    p.onRetry = [&c] {
      auto& container = c;  // Taken out first: the first invalidation may redraw the page and drop this callback.
      retryFailedModelltestOfTheWeek(container);
      // Discards the part list, failed or not, so that it is loaded anew.
      container.invalidate(writingExerciseTypesProvider);
    };
    p.onSelectType = [](const std::string& id) { writingPushNamed("writingConfig", {{"type", id}}); };
    return Gtk::make_managed<ZrModuleExerciseTypePage>(p);
  });
}

}  // namespace sorvani::app
