/*
 * Builds the hub once around a shared template widget and then only swaps its list of exercise
 * types. A change in a watched provider runs the watcher's callback, which reads the types again
 * from an idle handler and passes them to the template. Choosing a type pushes its configuration,
 * while retry and the refresh command ask for the week again.
 */
#include "app/features/listening/presentation/pages/listening_exercise_type_page.h"

#include "app/core/router/app_router.h"
#include "app/core/shell/zr_window_commands.h"
#include "app/features/listening/domain/listening_providers.h"
#include "app/features/listening/presentation/listening_page_support.h"
#include "app/shared/widgets/zr_l10n.h"
#include "app/shared/widgets/zr_module_pages.h"
#include "sorvani/router/router.h"

namespace sorvani::app {

ListeningExerciseTypePage::ListeningExerciseTypePage(container::Container& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), watcher_(container, [this] {
        // The token is taken when the change arrives and tested when the idle handler runs, so a
        // page destroyed in between is not touched.
        Glib::signal_idle().connect_once([this, t = alive_.token()] {
          if (t && template_)
            template_->setExerciseTypes(listeningExerciseTypesValue(container_.read(listeningExerciseTypesProvider)));
        });
      }) {
  set_name("listening-hub-page");
  // The value is dropped: the provider is watched for its own effect, as long as the page lives.
  watcher_.watch(listeningRefreshOnReconnectProvider);
  ZrModuleExerciseTypePageProps p;
  p.exerciseTypes = listeningExerciseTypesValue(watcher_.watch(listeningExerciseTypesProvider));
  const auto& l = zrL10n();
  p.data.eyebrow = l.text("listeningHubKicker");
  p.data.title = l.text("listeningHubTitle");
  p.data.subtitle = l.text("listeningHubSubtitle");
  p.data.moduleKey = "horen";
  p.data.partLabelBuilder = [](int n) { return zrL10n().hoerenPart(n); };
  p.data.progressLabel = l.text("listeningProgressLabel");
  p.data.icon = "zr-headphones-symbolic";
  p.data.stateTitle = l.text("listeningHubStateTitle");
  p.data.showProgress = true;
  p.onBack = [] {
    if (auto* r = rootRouter()) r->goNamed("ueben");
  };
  // The callbacks below hold this pointer instead of the page, so the container has to outlive
  // them.
  auto* c = &container_;
  p.onRetry = [c] { refreshListeningWeekAndParts(*c); };
  p.onSelectType = [](const std::string& id) { listeningPushNamed("listeningConfig", {{"type", id}}); };
  template_ = Gtk::make_managed<ZrModuleExerciseTypePage>(std::move(p));
  pack_start(*template_, Gtk::PACK_EXPAND_WIDGET);
  // Refresh (F5) asks for the week again as the retry does: a new week's parts show.
  zrOnCommand(*this, ZrCommand::refresh, [c] { refreshListeningWeekAndParts(*c); });
  show_all();
}

ListeningExerciseTypePage::~ListeningExerciseTypePage() { watcher_.clear(); }

}  // namespace sorvani::app
