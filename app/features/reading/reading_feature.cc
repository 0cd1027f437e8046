#include "app/features/reading/reading_feature.h"

#include <gtkmm.h>

#include "app/features/reading/data/reading_attempts_local_storage.h"
#include "app/storage/session/session_wipe.h"
#include "app/network/api_client.h"
#include "app/ui/router/page_registry.h"
#include "app/sync/offline_submit_providers.h"
#include "app/features/reading/domain/reading_providers.h"
#include "app/features/reading/presentation/reading_exercise_page.h"
#include "app/features/reading/presentation/reading_pages.h"
#include "app/foundation/providers/practice_context_providers.h"

namespace sorvani::app {

container::Override readingRepositoryOverride() {
  return readingRepositoryProvider.overrideWith([](container::Ref& ref) -> std::shared_ptr<ReadingRepository> {
    auto* c = &ref.container();
    return std::make_shared<ReadingRepositoryImpl>(
        ref.read(apiClientProvider), ref.read(offlineSubmitQueueProvider),
        [c] { return std::make_shared<ReadingAttemptsLocalStorage>(c->read(activePracticeStorageBucketProvider)); },
        [c] { return c->read(accountRemoteSyncEnabledProvider); });
  });
}

void registerReadingFeature(container::Container& container) {
  addSessionWipeShare(container, readingSessionWipeShare());
  auto* c = &container;
  container.read(readingSessionEndBinderProvider);
  auto& reg = PageRegistry::instance();
  reg.add("reading",
          {[c](const PageArgs&) -> Gtk::Widget* { return Gtk::manage(new ReadingExerciseTypePage(*c)); }, {}, {}});
  reg.add("readingConfig",
          {[c](const PageArgs& a) -> Gtk::Widget* { return Gtk::manage(new ReadingConfigPage(*c, a.text("partId"))); },
           {},
           {}});
  reg.add("readingExercise", {[c](const PageArgs& a) -> Gtk::Widget* {
                                return Gtk::manage(new ReadingExercisePage(*c, a.text("partId"), a.flag("timed")));
                              },
                              {},
                              {}});
  reg.add("readingResult", {[c](const PageArgs& a) -> Gtk::Widget* {
                              const auto* args = std::any_cast<ReadingResultArgs>(&a.extra());
                              return Gtk::manage(new ReadingResultPage(*c, args ? *args : ReadingResultArgs{}));
                            },
                            [](const std::any& extra) -> std::optional<std::string> {
                              if (const auto* args = std::any_cast<ReadingResultArgs>(&extra)) return args->type;
                              return std::nullopt;
                            },
                            {}});
  reg.add(page_keys::examsReadingResultLoader,
          {[c](const PageArgs& a) -> Gtk::Widget* {
             return Gtk::manage(
                 new ReadingStoredResultLoader(*c, a.text("partId"), a.text("attemptId"), a.text("fallbackRouteName")));
           },
           {},
           {}});
}

}  // namespace sorvani::app
