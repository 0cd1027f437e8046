#include "app/features/listening/data/listening_attempts_local_storage.h"
#include "app/storage/session/session_wipe.h"
#include "app/features/listening/listening_feature.h"

#include <memory>

#include "app/ui/shell/zr_window_commands.h"
#include "app/features/listening/domain/listening_providers.h"
#include "app/features/listening/listening_module.h"
#include "app/features/listening/presentation/pages/listening_exercise_page.h"
#include "app/features/listening/presentation/pages/listening_result_page.h"

namespace sorvani::app {

void registerListeningFeature(container::Container& container) {
  addSessionWipeShare(container, listeningSessionWipeShare());
  // What the pages are given (the hook and factory below are added to the registered copy only).
  auto module = std::make_shared<const PracticeModuleDescriptor>(listeningModuleDescriptor());
  PracticeModuleDescriptor d = *module;
  // Refresh (F5) asks for the week again as the retry does: a new week's parts show.
  d.onHubBuilt = [](Gtk::Widget& hub, container::Container& c) {
    zrOnCommand(hub, ZrCommand::refresh, [c = &c] { refreshListeningWeekAndParts(*c); });
  };
  d.exercisePage = [module](container::Container& c, const std::string& part, bool timed) -> Gtk::Widget* {
    return Gtk::make_managed<ListeningExercisePage>(c, module, part, timed);
  };
  PracticeResults<ListeningResultArgs> results;
  results.page = [module](container::Container& c, const ListeningResultArgs& args) -> Gtk::Widget* {
    return Gtk::make_managed<ListeningResultPage>(c, module, args);
  };
  results.load = loadListeningStoredResult;
  registerPracticeModule(container, std::move(d), std::move(results));
}

}  // namespace sorvani::app
