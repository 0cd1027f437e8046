/*
 * Wraps the generic exercise type page in a Consumer and feeds it the speaking props. The builder
 * watches the exercise types, so a change there runs it again and makes a new page. The callbacks
 * carry control onward: back to the route "ueben", a retry to the provider, a chosen card to its
 * configuration route.
 */
#include "app/features/speaking/presentation/pages/speaking_hub_page.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/router/app_router.h"
#include "app/features/speaking/presentation/speaking_page_support.h"
#include "app/features/speaking/speaking_feature.h"
#include "app/ui/practice_module/zr_module_exercise_type_page.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

namespace {}  // namespace

Gtk::Widget* buildSpeakingHub(container::Container& c) {
  return Gtk::make_managed<container::gtk::Consumer>(c, [&c](container::Watcher& w) -> Gtk::Widget* {
    ZrModuleExerciseTypePageProps p;
    p.exerciseTypes = speakingExerciseTypeCards(w.watch(speakingExerciseTypesProvider));
    p.data.title = "Sprechen";
    p.data.eyebrow = currentL10n().text("speakingHubHeader");
    p.data.subtitle = currentL10n().text("speakingHubSubtitle");
    p.data.moduleKey = "sprechen";
    p.data.icon = "audio-input-microphone-symbolic";
    p.data.partLabelBuilder = [](int n) { return currentL10n().sprechenPart(n); };
    p.data.progressLabel = currentL10n().text("speakingProgress");
    p.data.stateTitle = currentL10n().text("speakingExerciseType");
    p.data.showProgress = true;
    p.onBack = [] {
      if (auto* r = rootRouter()) r->goNamed("ueben");
    };
    // Retry needs no rebuild call, because the builder above watches this provider. The container
    // is held by reference, so it must outlive the page.
    p.onRetry = [&c] { c.invalidate(speakingExerciseTypesProvider); };
    p.onSelectType = [](const std::string& id) { speakingPushNamed("speakingConfig", {{"type", id}}); };
    auto* page = Gtk::make_managed<ZrModuleExerciseTypePage>(p);
    page->set_name("speaking-hub-page");
    return page;
  });
}

}  // namespace sorvani::app
