#include "app/features/listening/data/listening_attempts_local_storage.h"
#include "app/storage/session/session_wipe.h"
#include "app/features/listening/listening_feature.h"

#include <any>
#include <memory>

#include "app/ui/shell/zr_window_commands.h"
#include "app/features/listening/domain/listening_providers.h"
#include "app/features/listening/listening_module.h"
#include "app/features/listening/presentation/pages/listening_exercise_page.h"
#include "app/features/listening/presentation/pages/listening_result_page.h"
#include "app/ui/practice_module/practice_hub_page.h"

namespace sorvani::app {

void registerListeningFeature(container::Container& container) {
  addSessionWipeShare(container, listeningSessionWipeShare());
  // What the pages are given (their own factories are added to the registered copy only).
  auto module = std::make_shared<const PracticeModuleDescriptor>(listeningModuleDescriptor());
  PracticeModuleDescriptor d = *module;
  d.pages.hub = [module](container::Container& c, const PageArgs&) -> Gtk::Widget* {
    auto* hub = Gtk::make_managed<PracticeHubPage>(c, module);
    // Refresh (F5) asks for the week again as the retry does: a new week's parts show.
    zrOnCommand(*hub, ZrCommand::refresh, [c = &c] { refreshListeningWeekAndParts(*c); });
    return hub;
  };
  d.pages.exercise = [module](container::Container& c, const PageArgs& a) -> Gtk::Widget* {
    return Gtk::make_managed<ListeningExercisePage>(c, module, a.text("partId"), a.flag("timed"));
  };
  d.resultPage = [module](container::Container& c, const std::any& args) -> Gtk::Widget* {
    return Gtk::make_managed<ListeningResultPage>(c, module, std::any_cast<ListeningResultArgs>(args));
  };
  registerPracticeModule(container, std::move(d));
}

}  // namespace sorvani::app
