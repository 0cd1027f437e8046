#include "app/features/sprachbausteine/sprachbausteine_feature.h"

#include <gtkmm.h>

#include "app/features/sprachbausteine/data/sprachbausteine_attempts_local_storage.h"
#include "app/storage/session/session_wipe.h"
#include "app/network/api_client.h"
#include "app/ui/router/page_registry.h"
#include "app/sync/offline_submit_providers.h"
#include "app/features/sprachbausteine/domain/sprachbausteine_providers.h"
#include "app/features/sprachbausteine/presentation/sprachbausteine_exercise_page.h"
#include "app/features/sprachbausteine/presentation/sprachbausteine_pages.h"
#include "app/foundation/providers/practice_context_providers.h"

namespace sorvani::app {

container::Override sprachbausteineRepositoryOverride() {
  return sprachbausteineRepositoryProvider.overrideWith(
      [](container::Ref& ref) -> std::shared_ptr<SprachbausteineRepository> {
        auto* c = &ref.container();
        return std::make_shared<SprachbausteineRepositoryImpl>(
            ref.read(apiClientProvider), ref.read(offlineSubmitQueueProvider),
            [c] {
              return std::make_shared<SprachbausteineAttemptsLocalStorage>(
                  c->read(activePracticeStorageBucketProvider));
            },
            [c] { return c->read(accountRemoteSyncEnabledProvider); });
      });
}

void registerSprachbausteineFeature(container::Container& container) {
  addSessionWipeShare(container, sprachbausteineSessionWipeShare());
  auto* c = &container;
  container.read(sprachbausteineSessionEndBinderProvider);
  auto& reg = PageRegistry::instance();
  reg.add(
      "sprachbausteine",
      {[c](const PageArgs&) -> Gtk::Widget* { return Gtk::manage(new SprachbausteineExerciseTypePage(*c)); }, {}, {}});
  reg.add("sprachbausteineConfig", {[c](const PageArgs& a) -> Gtk::Widget* {
                                      return Gtk::manage(new SprachbausteineConfigPage(*c, a.text("partId")));
                                    },
                                    {},
                                    {}});
  reg.add("sprachbausteineExercise",
          {[c](const PageArgs& a) -> Gtk::Widget* {
             return Gtk::manage(new SprachbausteineExercisePage(*c, a.text("partId"), a.flag("timed")));
           },
           {},
           {}});
  reg.add("sprachbausteineResult",
          {[c](const PageArgs& a) -> Gtk::Widget* {
             const auto* args = std::any_cast<SprachbausteineResultArgs>(&a.extra());
             return Gtk::manage(new SprachbausteineResultPage(*c, args ? *args : SprachbausteineResultArgs{}));
           },
           [](const std::any& extra) -> std::optional<std::string> {
             if (const auto* args = std::any_cast<SprachbausteineResultArgs>(&extra)) return args->type;
             return std::nullopt;
           },
           {}});
  reg.add(page_keys::examsSprachbausteineResultLoader,
          {[c](const PageArgs& a) -> Gtk::Widget* {
             return Gtk::manage(new SprachbausteineStoredResultLoader(*c, a.text("partId"), a.text("attemptId"),
                                                                      a.text("fallbackRouteName")));
           },
           {},
           {}});
}

}  // namespace sorvani::app
