#include "app/features/listening/listening_feature.h"

#include <any>

#include "app/core/router/page_registry.h"
#include "app/features/listening/domain/listening_providers.h"
#include "app/features/listening/presentation/pages/listening_config_page.h"
#include "app/features/listening/presentation/pages/listening_exercise_page.h"
#include "app/features/listening/presentation/pages/listening_exercise_type_page.h"
#include "app/features/listening/presentation/pages/listening_result_page.h"
#include "app/features/listening/presentation/pages/listening_stored_result_page.h"
#include "sorvani/router/router_view.h"

namespace sorvani::app {

void registerListeningFeature(container::Container& container) {
  container.read(listeningSessionEndBinderProvider);
  container.read(listeningTourModeSyncProvider);
  auto* c = &container;
  auto& reg = PageRegistry::instance();
  reg.add(
      "listening",
      PageRegistration{
          [c](const PageArgs&) -> Gtk::Widget* { return Gtk::make_managed<ListeningExerciseTypePage>(*c); }, {}, {}});
  reg.add("listeningConfig", PageRegistration{[c](const PageArgs& a) -> Gtk::Widget* {
                                                return Gtk::make_managed<ListeningConfigPage>(*c, a.text("partId"));
                                              },
                                              {},
                                              {}});
  reg.add("listeningExercise", PageRegistration{[c](const PageArgs& a) -> Gtk::Widget* {
                                                  return Gtk::make_managed<ListeningExercisePage>(*c, a.text("partId"),
                                                                                                  a.flag("timed"));
                                                },
                                                {},
                                                {}});
  reg.add("listeningResult", PageRegistration{[c](const PageArgs& a) -> Gtk::Widget* {
                                                return Gtk::make_managed<ListeningResultPage>(
                                                    *c, std::any_cast<ListeningResultArgs>(a.extra()));
                                              },
                                              [](const std::any& extra) -> std::optional<std::string> {
                                                if (const auto* args = std::any_cast<ListeningResultArgs>(&extra))
                                                  return args->type;
                                                return std::nullopt;
                                              },
                                              {}});
  // The result of a stored attempt, opened from the history or by link.
  reg.add(page_keys::examsListeningResultLoader, PageRegistration{[c](const PageArgs& a) -> Gtk::Widget* {
                                                                    return Gtk::make_managed<ListeningStoredResultPage>(
                                                                        *c, a.text("partId"), a.text("attemptId"),
                                                                        a.text("fallbackRouteName"));
                                                                  },
                                                                  {},
                                                                  {}});
}

}  // namespace sorvani::app
