#include "app/features/listening/listening_feature.h"

#include <any>

#include "app/features/listening/data/listening_attempts_local_storage.h"
#include "app/storage/session/session_wipe.h"
#include "app/ui/router/page_registry.h"
#include "app/features/listening/domain/listening_providers.h"
#include "app/features/listening/presentation/listening_pages.h"
#include "sorvani/router/router_view.h"

namespace sorvani::app {

void registerListeningFeature(container::Container& container) {
  addSessionWipeShare(container, listeningSessionWipeShare());
  container.read(listeningSessionEndBinderProvider);
  container.read(listeningTourModeSyncProvider);
  auto& reg = PageRegistry::instance();
  reg.add("listening",
          PageRegistration{
              [](const PageArgs&) -> Gtk::Widget* { return Gtk::manage(new ListeningExerciseTypePage()); }, {}, {}});
  reg.add("listeningConfig", PageRegistration{[](const PageArgs& a) -> Gtk::Widget* {
                                                return Gtk::manage(new ListeningConfigPage(a.text("partId")));
                                              },
                                              {},
                                              {}});
  reg.add("listeningExercise",
          PageRegistration{[](const PageArgs& a) -> Gtk::Widget* {
                             return Gtk::manage(new ListeningExercisePage(a.text("partId"), a.flag("timed")));
                           },
                           {},
                           {}});
  reg.add("listeningResult",
          PageRegistration{[](const PageArgs& a) -> Gtk::Widget* {
                             return Gtk::manage(new ListeningResultPage(std::any_cast<ListeningResultArgs>(a.extra())));
                           },
                           [](const std::any& extra) -> std::optional<std::string> {
                             if (const auto* args = std::any_cast<ListeningResultArgs>(&extra)) return args->type;
                             return std::nullopt;
                           },
                           {}});
  // The result of a stored attempt, opened from the history or by link.
  reg.add(page_keys::examsListeningResultLoader,
          PageRegistration{[](const PageArgs& a) -> Gtk::Widget* {
                             return Gtk::manage(new ListeningStoredResultPage(a.text("partId"), a.text("attemptId"),
                                                                              a.text("fallbackRouteName")));
                           },
                           {},
                           {}});
}

}  // namespace sorvani::app
